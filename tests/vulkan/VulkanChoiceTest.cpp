// Choices of the Vulkan backend that need no device: result texts, which
// physical devices become render devices, which features are enabled.

#include "ExpectThrow.h"
#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/DeviceSelectionVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nq::render::ChoosePhysicalDevicesVulkan;
using nq::render::DeviceSupportVulkan;
using nq::render::SelectDeviceFeaturesVulkan;

// Each pair is a raw VkResult value and the exact text GetVkResultText must return for it. Most
// known codes give the name, a colon and a description, and -1000069000 gives its name alone.
// Values the function does not know, whether negative or positive, give "Unknown VkResult code: "
// followed by the decimal value.
TEST(VulkanResultText, NamesAndDescribesResults) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "VK_SUCCESS: Command successfully completed"},
        {5, "VK_INCOMPLETE: A return array was too small for the result"},
        {-3, "VK_ERROR_INITIALIZATION_FAILED: Initialization of an object could not be completed"},
        {-9, "VK_ERROR_INCOMPATIBLE_DRIVER: The requested version of Vulkan is not supported by the driver"},
        {-13, "VK_ERROR_UNKNOWN: An unknown error has occurred"},
        {-1000069000, "VK_ERROR_OUT_OF_POOL_MEMORY"},
        {-1000001004, "Unknown VkResult code: -1000001004"},
        {1000001003, "Unknown VkResult code: 1000001003"},
    };
    for (const auto& [result, text] : cases) {
        // The cast lets values with no enumerator of their own reach the function.
        EXPECT_EQ(nq::render::GetVkResultText(static_cast<VkResult>(result)), text);
    }
}

TEST(VulkanResultText, FailedCallThrowsRenderExceptionWithTheWrittenCall) {
    // NQ_VK_CHECK takes a result and the text of the call. On a failing result the RenderException
    // message is the fixed prefix, then the result text in parentheses, then a colon and the call
    // text unchanged.
    const auto fail = [] { NQ_VK_CHECK(VK_ERROR_DEVICE_LOST, "vkQueueSubmit(mQueue, 1, &submitInfo, VK_NULL_HANDLE)"); };
    EXPECT_TRUE(nq::test::Throws<nq::RenderException>(
        fail, "Failed to call Vulkan function (VK_ERROR_DEVICE_LOST: The logical or physical device has been lost): "
              "vkQueueSubmit(mQueue, 1, &submitInfo, VK_NULL_HANDLE)"));
    // A success result must return without throwing.
    EXPECT_NO_THROW(NQ_VK_CHECK(VK_SUCCESS, "vkDeviceWaitIdle(mDevice)"));
}

// One row of the device choice table. The what field labels a failing row, types lists device
// types in enumeration order, and expected holds the indices into types that must come back, in
// ascending order.
struct ChoiceCase {
    const char* what;
    std::vector<VkPhysicalDeviceType> types;
    bool preferIntegrated;
    std::vector<size_t> expected;
};

// The rows cover the ranking step by step: discrete over integrated and CPU, integrated over CPU,
// virtual over CPU, a lone CPU device accepted, and OTHER never used. With preferIntegrated an
// integrated device wins, and without one the discrete device is taken. Every device of the
// winning type is returned, so {D, I, D} gives {0, 2}.
TEST(VulkanDeviceChoice, PrefersRealGpusAndAcceptsACpuDevice) {
    constexpr auto D = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    constexpr auto I = VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU;
    constexpr auto V = VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU;
    constexpr auto C = VK_PHYSICAL_DEVICE_TYPE_CPU;
    constexpr auto O = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    const std::vector<ChoiceCase> cases = {
        {"discrete beats integrated and CPU", {C, I, D}, false, {2}},
        {"prefer-integrated picks the integrated one", {C, I, D}, true, {1}},
        {"prefer-integrated without one takes the discrete one", {C, D}, true, {1}},
        {"every device of the chosen type, in order", {D, I, D}, false, {0, 2}},
        {"integrated without discrete", {C, I}, false, {1}},
        {"virtual GPU beats a CPU device", {C, V}, false, {1}},
        {"a CPU device alone (lavapipe)", {C}, false, {0}},
        {"other devices are never used", {O}, false, {}},
        {"no device", {}, false, {}},
    };
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(ChoosePhysicalDevicesVulkan(c.types, c.preferIntegrated), c.expected) << c.what;
    }
}

// Builds device support at API 1.3 with core timeline semaphores, extended dynamic state,
// write-only unformatted storage access and geometry shaders. Each test copies it and changes only
// the fields it exercises.
DeviceSupportVulkan Lavapipe() {
    DeviceSupportVulkan support;
    support.apiVersion = VK_API_VERSION_1_3;
    support.features.shaderStorageImageReadWithoutFormat = VK_FALSE;
    support.features.shaderStorageImageWriteWithoutFormat = VK_TRUE;
    support.features.fillModeNonSolid = VK_TRUE;
    support.features.samplerAnisotropy = VK_TRUE;
    support.features.geometryShader = VK_TRUE;
    support.timelineSemaphore = true;
    support.extendedDynamicState = true;
    support.extensions = {"VK_KHR_swapchain", "VK_EXT_extended_dynamic_state", "VK_KHR_timeline_semaphore"};
    return support;
}

TEST(VulkanDeviceFeatures, EnablesOptionalFeaturesOnlyWhereOffered) {
    // The second argument is the device name, which appears in the timeline semaphore error below.
    // Of the three offered extensions only VK_EXT_extended_dynamic_state comes back, and
    // timelineSemaphoreFromExtension stays false at API 1.3.
    const auto selection = SelectDeviceFeaturesVulkan(Lavapipe(), "llvmpipe");
    EXPECT_EQ(selection.features.shaderStorageImageReadWithoutFormat, VK_FALSE);
    EXPECT_EQ(selection.features.shaderStorageImageWriteWithoutFormat, VK_TRUE);
    EXPECT_EQ(selection.features.fillModeNonSolid, VK_TRUE);
    EXPECT_EQ(selection.features.samplerAnisotropy, VK_TRUE);
    EXPECT_EQ(selection.features.geometryShader, VK_FALSE) << "features the backend does not use stay off";
    EXPECT_FALSE(selection.timelineSemaphoreFromExtension);
    EXPECT_TRUE(selection.extendedDynamicState);
    EXPECT_EQ(selection.extensions, std::vector<std::string>{"VK_EXT_extended_dynamic_state"});

    DeviceSupportVulkan full = Lavapipe();
    // Flipping each of the four optional features shows the selection follows the device in both
    // directions rather than enabling a fixed set.
    full.features.shaderStorageImageReadWithoutFormat = VK_TRUE;
    full.features.shaderStorageImageWriteWithoutFormat = VK_FALSE;
    full.features.fillModeNonSolid = VK_FALSE;
    full.features.samplerAnisotropy = VK_FALSE;
    const auto other = SelectDeviceFeaturesVulkan(full, "gpu");
    EXPECT_EQ(other.features.shaderStorageImageReadWithoutFormat, VK_TRUE);
    EXPECT_EQ(other.features.shaderStorageImageWriteWithoutFormat, VK_FALSE);
    EXPECT_EQ(other.features.fillModeNonSolid, VK_FALSE);
    EXPECT_EQ(other.features.samplerAnisotropy, VK_FALSE);
}

TEST(VulkanDeviceFeatures, ExtendedDynamicStateNeedsItsExtension) {
    DeviceSupportVulkan support = Lavapipe();
    // support.extendedDynamicState stays true, yet without the extension in the list the selection
    // turns the feature off and enables no extension.
    support.extensions = {"VK_KHR_swapchain"};
    const auto selection = SelectDeviceFeaturesVulkan(support, "gpu");
    EXPECT_FALSE(selection.extendedDynamicState);
    EXPECT_TRUE(selection.extensions.empty());
}

TEST(VulkanDeviceFeatures, TimelineSemaphoresFromCoreOrExtension) {
    DeviceSupportVulkan old = Lavapipe();
    // At API 1.1 timeline semaphores come from the extension, which is listed first, ahead of the
    // dynamic state extension.
    old.apiVersion = VK_API_VERSION_1_1;
    const auto selection = SelectDeviceFeaturesVulkan(old, "old gpu");
    EXPECT_TRUE(selection.timelineSemaphoreFromExtension);
    EXPECT_EQ(selection.extensions,
              (std::vector<std::string>{"VK_KHR_timeline_semaphore", "VK_EXT_extended_dynamic_state"}));

    // old stays at API 1.1 but loses the timeline extension, while none stays at 1.3 but reports
    // no timeline semaphores. Both must throw, with the device name in quotes.
    old.extensions = {"VK_EXT_extended_dynamic_state"};
    DeviceSupportVulkan none = Lavapipe();
    none.timelineSemaphore = false;
    for (const DeviceSupportVulkan& support : {old, none}) {
        EXPECT_TRUE(nq::test::Throws([&] { SelectDeviceFeaturesVulkan(support, "old gpu"); },
                                     "The Vulkan device \"old gpu\" does not support timeline semaphores"));
    }
}

}  // namespace
