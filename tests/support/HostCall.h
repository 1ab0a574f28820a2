#pragma once

// One running host call on the calling thread, for framework code that
// reaches the host through the thread context; and the teardown check of
// the in-process host.

#include <optional>

#include <AE_Effect.h>
#include <gtest/gtest.h>

#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <PluginBase/AE/ThreadContextAE.h>

class HostCall {
public:
    explicit HostCall(nq::host::Host& host, PF_Cmd cmd = PF_Cmd_ABOUT, void* extra = nullptr) {
        mIn.pica_basicP = host.GetBasicSuite();
        mIn.utils = host.GetUtilCallbacks();
        mIn.downsample_x = {1, 1};
        mIn.downsample_y = {1, 1};
        mContext.emplace(cmd, &mIn, &mOut, nullptr, extra);
    }

    PF_InData& In() { return mIn; }
    PF_OutData& Out() { return mOut; }

private:
    PF_InData mIn{};
    PF_OutData mOut{};
    std::optional<nq::ThreadContextAE> mContext;
};

class HostTest : public testing::Test {
protected:
    void TearDown() override { NQ_EXPECT_HOST_CLEAN(mHost); }

    nq::host::Host mHost;
};
