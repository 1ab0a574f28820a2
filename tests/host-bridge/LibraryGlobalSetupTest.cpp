// Global setup and setdown through the loaded plug-in library. The effect's
// setup makes its render on the machine's Vulkan device, so this runs only
// where one exists.

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/PluginLibrary.h>

#include <gtest/gtest.h>

#include <string>

namespace {

bool MissesAVulkanDevice(const std::string& message) {
    for (const char* text : {"volkInitialize()", "No suitable render device was found.", "VK_ERROR_INCOMPATIBLE_DRIVER"}) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(MirvoLibrary, GlobalSetupAndSetdownThroughTheLoadedLibrary) {
    nq::host::Host host;
    nq::host::PluginLibrary library(NQ_MIRVO_LIBRARY);
    {
        nq::host::EffectInstance effect(host, library.GetEntryPoint());
        const auto setup = effect.Call(PF_Cmd_GLOBAL_SETUP);
        if (setup.err != PF_Err_NONE && MissesAVulkanDevice(setup.message)) {
            GTEST_SKIP() << "No Vulkan device: " << setup.message;
        }
        EXPECT_EQ(setup.err, PF_Err_NONE) << setup.message;
        EXPECT_NE(effect.GetGlobalData(), nullptr);
        EXPECT_EQ(effect.Call(PF_Cmd_RENDER).err, PF_Err_NONE);
        const auto setdown = effect.Call(PF_Cmd_GLOBAL_SETDOWN);
        EXPECT_EQ(setdown.err, PF_Err_NONE) << setdown.message;
    }
    NQ_EXPECT_HOST_CLEAN(host);
}

}  // namespace
