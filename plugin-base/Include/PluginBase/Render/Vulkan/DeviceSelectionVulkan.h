#pragma once

// Which physical devices become render devices, and which features and
// extensions a logical device enables. Pure functions over what the
// physical devices report, so the choices can be checked without a GPU.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <volk.h>

namespace nq::render {

// Indices, in enumeration order, of every device of the most wanted type
// present: discrete, then integrated (the two swapped when preferIntegrated
// is set), then virtual GPUs, then CPU devices, so a machine without a GPU
// still renders on a software device. Devices of type "other" are never
// used. Empty when nothing qualifies.
std::vector<size_t> ChoosePhysicalDevicesVulkan(const std::vector<VkPhysicalDeviceType>& types,
                                                bool preferIntegrated);

// What a physical device offers, as far as the backend asks.
struct DeviceSupportVulkan {
    VkPhysicalDeviceFeatures features{};
    uint32_t apiVersion = 0;
    bool timelineSemaphore = false;     // VkPhysicalDeviceTimelineSemaphoreFeatures
    bool extendedDynamicState = false;  // VkPhysicalDeviceExtendedDynamicStateFeaturesEXT
    std::vector<std::string> extensions;
};

// What the logical device enables.
struct DeviceFeatureSelectionVulkan {
    // Core features: all off except those below, each only where offered.
    VkPhysicalDeviceFeatures features{};
    // Extensions to enable beyond the swap chain.
    std::vector<std::string> extensions;
    // Timeline semaphores come from VK_KHR_timeline_semaphore (a device
    // before Vulkan 1.2): the KHR entry points are used.
    bool timelineSemaphoreFromExtension = false;
    bool extendedDynamicState = false;
};

inline constexpr std::string_view kTimelineSemaphoreExtensionVulkan = "VK_KHR_timeline_semaphore";
inline constexpr std::string_view kExtendedDynamicStateExtensionVulkan = "VK_EXT_extended_dynamic_state";

// Throws nq::Exception "The Vulkan device \"{}\" does not support timeline
// semaphores" when neither Vulkan 1.2 nor the extension offers them: every
// queue waits on one.
DeviceFeatureSelectionVulkan SelectDeviceFeaturesVulkan(const DeviceSupportVulkan& support,
                                                        std::string_view deviceName);

}  // namespace nq::render
