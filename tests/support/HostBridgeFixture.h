#pragma once

// The in-process host with the test plug-in behind EffectMain. The teardown
// check runs after every test.

#include "ExpectThrow.h"
#include "HostCall.h"
#include "TestPlugin.h"

#include <PluginBase/AE/EffectMainAE.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>

#include <gtest/gtest.h>

class HostBridgeTest : public nq::test::HostTest {
public:
    void SetUp() override { testplugin::Reset(); }
    void TearDown() override {
        nq::test::HostTest::TearDown();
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

    nq::host::EffectInstance mEffect{mHost, &EffectMain};
};
