// Global setup and setdown through the loaded plug-in library. The effect's
// setup makes its render on the machine's Vulkan device, so this runs only
// where one exists.

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/PluginLibrary.h>

#include <gtest/gtest.h>

#include "VulkanFixture.h"

#include <string>

namespace {

// The library's render reports through its own copy of the framework, so its
// validation messages reach the test only through the validation policy's
// file; a missing device is found out here, before the library tries.
TEST(MirvoLibrary, GlobalSetupAndSetdownThroughTheLoadedLibrary) {
    if (const auto missing = nq::test::MissingVulkanDevice()) {
        GTEST_SKIP() << "No Vulkan device: " << *missing;
    }
    nq::host::Host host;
    nq::host::PluginLibrary library(NQ_MIRVO_LIBRARY);
    {
        nq::host::EffectInstance effect(host, library.GetEntryPoint());
        const auto setup = effect.Call(PF_Cmd_GLOBAL_SETUP);
        EXPECT_EQ(setup.err, PF_Err_NONE) << setup.message;
        EXPECT_NE(effect.GetGlobalData(), nullptr);
        EXPECT_EQ(effect.Call(PF_Cmd_RENDER).err, PF_Err_NONE);
        const auto setdown = effect.Call(PF_Cmd_GLOBAL_SETDOWN);
        EXPECT_EQ(setdown.err, PF_Err_NONE) << setdown.message;
    }
    NQ_EXPECT_HOST_CLEAN(host);
}

}  // namespace
