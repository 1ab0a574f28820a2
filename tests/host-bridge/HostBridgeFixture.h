#pragma once

// The in-process host with the test plug-in behind EffectMain, and a scope
// that stands for one running host call (for code that needs the thread
// context without a command). The teardown check runs after every test.

#include "TestPlugin.h"

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/ThreadContextAE.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>

#include <gtest/gtest.h>

#include <optional>

class HostCallScope {
public:
    explicit HostCallScope(nq::host::Host& host, PF_Cmd cmd = PF_Cmd_ABOUT, void* extra = nullptr) {
        mIn.pica_basicP = host.GetBasicSuite();
        mIn.utils = host.GetUtilCallbacks();
        mIn.downsample_x = {1, 1};
        mIn.downsample_y = {1, 1};
        mContext.emplace(cmd, &mIn, &mOut, nullptr, extra);
    }
    // Ends the call (releasing its suites) before the scope goes.
    void End() { mContext.reset(); }

    PF_InData& In() { return mIn; }
    PF_OutData& Out() { return mOut; }

private:
    PF_InData mIn{};
    PF_OutData mOut{};
    std::optional<nq::ThreadContextAE> mContext;
};

class HostBridgeTest : public ::testing::Test {
public:
    void SetUp() override { testplugin::Reset(); }
    void TearDown() override {
        NQ_EXPECT_HOST_CLEAN(mHost);
        testplugin::Reset();
    }

    // Global setup with the test plug-in; fails the test if it fails.
    void SetUpGlobal() {
        const auto result = mEffect.Call(PF_Cmd_GLOBAL_SETUP);
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    }
    void SetDownGlobal() {
        const auto result = mEffect.Call(PF_Cmd_GLOBAL_SETDOWN);
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
    }

    nq::host::Host mHost;
    nq::host::EffectInstance mEffect{mHost, &EffectMain};
};
