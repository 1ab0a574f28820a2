#pragma once

// A plug-in for the in-process host whose only job is the arbitrary-data
// callback, and a fixture that runs it through global setup and setdown
// and checks that nothing was left behind.

#include <NqHost/ArbCallbacks.h>
#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Parameters/AE/ArbHandlerAE.h>

#include <gtest/gtest.h>

#include <optional>

namespace nq::testing {

class ArbHostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mInstance.emplace(mHost, &EffectMain);
        const host::CallResult setup = mInstance->Call(PF_Cmd_GLOBAL_SETUP);
        ASSERT_EQ(setup.err, PF_Err_NONE) << setup.message;
    }

    void TearDown() override {
        mHost.Calls().ClearAll();
        const host::CallResult setdown = mInstance->Call(PF_Cmd_GLOBAL_SETDOWN);
        EXPECT_EQ(setdown.err, PF_Err_NONE) << setdown.message;
        mInstance.reset();
        NQ_EXPECT_HOST_CLEAN(mHost);
    }

    template <typename T>
    host::ArbCallbacks CallbacksFor(PF_ParamIndex index = 1) {
        return host::ArbCallbacks(*mInstance, index, static_cast<ArbHandlerBaseAE*>(&ArbHandlerAE<T>::Get()));
    }

    size_t LiveHandles() { return mHost.Handles().LiveCount(); }

    host::Host mHost;
    std::optional<host::EffectInstance> mInstance;
};

}  // namespace nq::testing
