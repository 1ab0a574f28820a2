#pragma once

// One running host call on the calling thread, for framework code that
// reaches the host through the thread context without a command of
// EffectMain; and the in-process host fixture whose teardown checks that
// nothing the plug-in borrowed is left.

#include <optional>

#include <AE_Effect.h>
#include <gtest/gtest.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <PluginBase/AE/ThreadContextAE.h>

namespace nq::test {

class HostCall {
public:
    // A call outside any effect instance, at full resolution.
    explicit HostCall(nq::host::Host& host, PF_Cmd cmd = PF_Cmd_ABOUT, void* extra = nullptr)
        : HostCall(host, cmd, FullResolution(), extra) {}

    // A call with the caller's in_data; the host's suites are filled in.
    HostCall(nq::host::Host& host, PF_Cmd cmd, const PF_InData& in, void* extra = nullptr) : mIn(in) {
        mIn.pica_basicP = host.GetBasicSuite();
        mIn.utils = host.GetUtilCallbacks();
        mContext.emplace(cmd, &mIn, &mOut, nullptr, extra);
    }

    HostCall(const HostCall&) = delete;
    HostCall& operator=(const HostCall&) = delete;

    // The in_data of a call of `effect`: its reference and global data, time
    // in 1/25 s steps, full resolution; `in` gives the rest.
    static PF_InData EffectIn(nq::host::EffectInstance& effect, PF_InData in = FullResolution()) {
        in.effect_ref = effect.GetEffectRef();
        in.global_data = effect.GetGlobalData();
        in.time_step = 1;
        in.time_scale = 25;
        return in;
    }

    // Ends the call (releasing its suites) before the scope goes.
    void End() { mContext.reset(); }

    PF_InData& In() { return mIn; }
    PF_OutData& Out() { return mOut; }

private:
    static PF_InData FullResolution() {
        PF_InData in{};
        in.downsample_x = {1, 1};
        in.downsample_y = {1, 1};
        return in;
    }

    PF_InData mIn{};
    PF_OutData mOut{};
    std::optional<nq::ThreadContextAE> mContext;
};

// The in-process host; after every test nothing may be left borrowed.
class HostTest : public ::testing::Test {
public:
    void TearDown() override { NQ_EXPECT_HOST_CLEAN(mHost); }

    nq::host::Host mHost;
};

}  // namespace nq::test
