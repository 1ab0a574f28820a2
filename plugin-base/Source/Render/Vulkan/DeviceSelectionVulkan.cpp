/*
 * Picks physical devices, and the features and extensions a logical device enables, as pure
 * functions over data already queried. ChoosePhysicalDevicesVulkan ranks device types and returns
 * every index of the best type present. SelectDeviceFeaturesVulkan copies the optional features
 * the device reports and requires timeline semaphores. It also adds the extension that supplies
 * timeline semaphores when needed, and the one for extended dynamic state.
 */
#include <PluginBase/Render/Vulkan/DeviceSelectionVulkan.h>

#include <algorithm>
#include <array>

#include <PluginBase/Exception.h>

namespace nq::render {

namespace {

bool Offers(const std::vector<std::string>& extensions, std::string_view name) {
    return std::find(extensions.begin(), extensions.end(), name) != extensions.end();
}

}  // namespace

// With preferIntegrated false and types {integrated, discrete, discrete}, discrete ranks first and
// the result is {1, 2}. Types outside the four listed are never chosen, and no match gives an
// empty list.
std::vector<size_t> ChoosePhysicalDevicesVulkan(const std::vector<VkPhysicalDeviceType>& types,
                                                bool preferIntegrated) {
    const std::array<VkPhysicalDeviceType, 4> order =
        preferIntegrated ? std::array{VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU,
                                      VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU, VK_PHYSICAL_DEVICE_TYPE_CPU}
                         : std::array{VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU,
                                      VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU, VK_PHYSICAL_DEVICE_TYPE_CPU};
    for (const VkPhysicalDeviceType wanted : order) {
        std::vector<size_t> chosen;
        for (size_t index = 0; index < types.size(); ++index) {
            if (types[index] == wanted) {
                chosen.push_back(index);
            }
        }
        if (!chosen.empty()) {
            return chosen;
        }
    }
    return {};
}

DeviceFeatureSelectionVulkan SelectDeviceFeaturesVulkan(const DeviceSupportVulkan& support,
                                                        std::string_view deviceName) {
    DeviceFeatureSelectionVulkan selection;
    // Storage images of a format the shader does not name: reading needs the
    // feature, which some devices (lavapipe) lack; shaders that read such
    // images declare their format instead.
    selection.features.shaderStorageImageReadWithoutFormat = support.features.shaderStorageImageReadWithoutFormat;
    selection.features.shaderStorageImageWriteWithoutFormat = support.features.shaderStorageImageWriteWithoutFormat;
    selection.features.fillModeNonSolid = support.features.fillModeNonSolid;
    // Samplers ask for anisotropic filtering; without the feature they filter
    // without it.
    selection.features.samplerAnisotropy = support.features.samplerAnisotropy;

    // Timeline semaphores are required: missing support throws before any extension is looked at.
    if (!support.timelineSemaphore) {
        NQ_THROW("The Vulkan device \"{}\" does not support timeline semaphores", deviceName);
    }
    // Before Vulkan 1.2, timeline semaphores come only through the extension, which must then be
    // offered and enabled. The flag tells the device to load the KHR entry points.
    if (support.apiVersion < VK_API_VERSION_1_2) {
        if (!Offers(support.extensions, kTimelineSemaphoreExtensionVulkan)) {
            NQ_THROW("The Vulkan device \"{}\" does not support timeline semaphores", deviceName);
        }
        selection.timelineSemaphoreFromExtension = true;
        selection.extensions.emplace_back(kTimelineSemaphoreExtensionVulkan);
    }
    // Extended dynamic state is optional. It is enabled only when both the feature and the
    // extension are reported; otherwise it stays off without error.
    if (support.extendedDynamicState && Offers(support.extensions, kExtendedDynamicStateExtensionVulkan)) {
        selection.extendedDynamicState = true;
        selection.extensions.emplace_back(kExtendedDynamicStateExtensionVulkan);
    }
    return selection;
}

}  // namespace nq::render
