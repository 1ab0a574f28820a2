/*
 * Creates the Vulkan instance for the render layer and one DeviceVulkan for each chosen physical
 * device. Init loads the loader through volk and gathers instance extensions: surface ones when
 * the mode is 1, debug and validation ones when validation is requested. It then creates the
 * instance (plus a debug messenger under validation), enumerates the GPUs, lets
 * ChoosePhysicalDevicesVulkan pick among them by type, and registers each pick with AddDevice
 * keyed by its deviceID. Cleanup undoes this in reverse order and is shared by the destructor and
 * the constructor's failure path.
 */
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <algorithm>
#include <cstring>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/NoDeviceException.h>
#include <PluginBase/Render/Vulkan/DeviceSelectionVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/SurfaceVulkan.h>

// The effect's name, given to Vulkan as the application name. Bound weakly:
// a program of the framework without an effect (a tool, a test) has none and
// the engine name stands in.
const char* GetPluginName() __attribute__((weak));

namespace nq::render {

namespace {

// Vulkan packs a version with major in bits 22 and up, minor in bits 12 to 21 and patch in the low
// 12 bits, so 1 << 22 alone is 1.0.0.
constexpr uint32_t kPluginVersion = (1u << 22) | (0u << 12) | 0u;  // 1.0.0
constexpr uint32_t kEngineVersion = 0x400000;                      // 1.0.0
constexpr uint32_t kApiVersion = 0x403000;                         // 1.3.0
constexpr const char* kEngineName = "quorvane Framework";

// Uses the two-call pattern: first the count, then the array. A null layer lists the extensions of
// the implementation and implicit layers; a layer name lists that layer's own. Any call that does
// not return VK_SUCCESS, VK_INCOMPLETE included, gives an empty list rather than an error.
std::vector<std::string> GetInstanceExtensionNames(const char* layer) {
    uint32_t count = 0;
    if (vkEnumerateInstanceExtensionProperties(layer, &count, nullptr) != VK_SUCCESS) {
        return {};
    }
    std::vector<VkExtensionProperties> properties(count);
    if (vkEnumerateInstanceExtensionProperties(layer, &count, properties.data()) != VK_SUCCESS) {
        return {};
    }
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        names.emplace_back(properties[i].extensionName);
    }
    return names;
}

bool Contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Two-call enumeration of the installed layers, compared by exact name; if either call fails, the
// layer counts as absent.
bool IsLayerInstalled(const char* name) {
    uint32_t count = 0;
    if (vkEnumerateInstanceLayerProperties(&count, nullptr) != VK_SUCCESS) {
        return false;
    }
    std::vector<VkLayerProperties> layers(count);
    if (vkEnumerateInstanceLayerProperties(&count, layers.data()) != VK_SUCCESS) {
        return false;
    }
    return std::any_of(layers.begin(), layers.end(),
                       [name](const VkLayerProperties& layer) { return std::strcmp(layer.layerName, name) == 0; });
}

}  // namespace

// Cleanup runs on any exception because a constructor that throws never reaches the destructor, so
// a partly built instance, messenger or device list would otherwise be left behind.
RenderVulkan::RenderVulkan(int32_t /*vulkanArgument*/, int32_t mode) : Render(mode) {
    try {
        Init();
    } catch (...) {
        Cleanup();
        throw;
    }
}

RenderVulkan::~RenderVulkan() { Cleanup(); }

// Each handle is reset after it is destroyed, so a second call finds nothing to free.
void RenderVulkan::Cleanup() noexcept {
    // Devices first: they and their objects need the instance.
    ClearDevices();
    if (mMessenger != VK_NULL_HANDLE) {
        vkDestroyDebugUtilsMessengerEXT(mInstance, mMessenger, nullptr);
        mMessenger = VK_NULL_HANDLE;
    }
    if (mInstance != VK_NULL_HANDLE) {
        vkDestroyInstance(mInstance, nullptr);
        mInstance = VK_NULL_HANDLE;
    }
}

std::vector<std::string> RenderVulkan::GetDefines() const {
    std::vector<std::string> defines = Render::GetDefines();
    defines.emplace_back("NQ_GAPI_VULKAN");
    return defines;
}

void RenderVulkan::Init() {
    // Without a loader, or without a driver that takes the instance, the
    // machine has no Vulkan device for us.
    if (const VkResult result = volkInitialize(); result != VK_SUCCESS) {
        NQ_THROW_TYPE(NoDeviceException, kErrInternalStructDamaged, "{}",
                      FormatVulkanCallError(GetVkResultText(result), "volkInitialize()"));
    }

    VkApplicationInfo applicationInfo{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    applicationInfo.pApplicationName = GetPluginName != nullptr ? GetPluginName() : kEngineName;
    applicationInfo.applicationVersion = kPluginVersion;
    applicationInfo.pEngineName = kEngineName;
    applicationInfo.engineVersion = kEngineVersion;
    applicationInfo.apiVersion = kApiVersion;

    const std::vector<std::string> available = GetInstanceExtensionNames(nullptr);
    // Surface extensions are added only when the loader lists them. A missing one is left out
    // without error, and surface creation later fails when its entry point cannot be found.
    if (GetMode() == 1) {
        for (const char* name : {kSurfaceExtensionVulkan, kPlatformSurfaceExtensionVulkan}) {
            if (Contains(available, name)) {
                mInstanceExtensions.emplace_back(name);
            }
        }
    }

    std::vector<const char*> layers;
    VkValidationFeatureEnableEXT validationEnables[] = {VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
    VkValidationFeaturesEXT validationFeatures{VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT};
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    const bool validation = IsValidationRequestedVulkan();
    if (validation) {
        if (!IsLayerInstalled(kValidationLayerVulkan)) {
            NQ_THROW("Vulkan validation was requested (NQ_VULKAN_VALIDATION=1) but the layer {} is not installed",
                     kValidationLayerVulkan);
        }
        // An extension may come from the validation layer itself rather than the implementation,
        // so both lists are searched before failing.
        const std::vector<std::string> layerExtensions = GetInstanceExtensionNames(kValidationLayerVulkan);
        for (const char* name : {"VK_EXT_debug_utils", "VK_EXT_validation_features"}) {
            if (!Contains(available, name) && !Contains(layerExtensions, name)) {
                NQ_THROW("Vulkan validation was requested (NQ_VULKAN_VALIDATION=1) but the instance extension {} "
                         "is not available",
                         name);
            }
            mInstanceExtensions.emplace_back(name);
        }
        layers.push_back(kValidationLayerVulkan);
        mValidationLog = std::make_shared<ValidationLogVulkan>();
        messengerInfo = MakeValidationMessengerInfoVulkan(mValidationLog.get());
        validationFeatures.enabledValidationFeatureCount = 1;
        validationFeatures.pEnabledValidationFeatures = validationEnables;
        // The chain runs from createInfo to validationFeatures to messengerInfo. Having the
        // messenger info in the instance chain lets messages raised during vkCreateInstance reach
        // the log as well. validationEnables and messengerInfo are locals that must outlive
        // vkCreateInstance.
        validationFeatures.pNext = &messengerInfo;
    }

    // These pointers borrow the strings held in mInstanceExtensions, so that vector must not
    // change while extensionNames is in use.
    std::vector<const char*> extensionNames;
    for (const std::string& name : mInstanceExtensions) {
        extensionNames.push_back(name.c_str());
    }
    VkInstanceCreateInfo createInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    createInfo.pNext = validation ? &validationFeatures : nullptr;
    createInfo.pApplicationInfo = &applicationInfo;
    createInfo.enabledLayerCount = static_cast<uint32_t>(layers.size());
    createInfo.ppEnabledLayerNames = layers.data();
    createInfo.enabledExtensionCount = static_cast<uint32_t>(extensionNames.size());
    createInfo.ppEnabledExtensionNames = extensionNames.data();
    if (const VkResult result = vkCreateInstance(&createInfo, nullptr, &mInstance); result != VK_SUCCESS) {
        const std::string text =
            FormatVulkanCallError(GetVkResultText(result), "vkCreateInstance(&createInfo, nullptr, &mInstance)");
        // A driver that rejects the instance means no usable device, so it is reported as
        // NoDeviceException like a missing loader; every other failure is a general render error.
        if (result == VK_ERROR_INCOMPATIBLE_DRIVER) {
            NQ_THROW_TYPE(NoDeviceException, kErrInternalStructDamaged, "{}", text);
        }
        NQ_THROW_TYPE(RenderException, kErrInternalStructDamaged, "{}", text);
    }
    // Loads the instance-level entry points through volk; the messenger and physical-device calls
    // below go through them.
    volkLoadInstance(mInstance);

    if (validation) {
        NQ_VK_CHECK(vkCreateDebugUtilsMessengerEXT(mInstance, &messengerInfo, nullptr, &mMessenger),
                    "vkCreateDebugUtilsMessengerEXT(mInstance, &messengerInfo, nullptr, &mMessenger)");
    }

    uint32_t deviceCount = 0;
    NQ_VK_CHECK(vkEnumeratePhysicalDevices(mInstance, &deviceCount, nullptr),
                "vkEnumeratePhysicalDevices(mInstance, &deviceCount, nullptr)");
    std::vector<VkPhysicalDevice> physicalDevices(deviceCount);
    NQ_VK_CHECK(vkEnumeratePhysicalDevices(mInstance, &deviceCount, physicalDevices.data()),
                "vkEnumeratePhysicalDevices( mInstance, &deviceCount, physicalDevices.data())");
    // The second call may report fewer devices than the first, so the vector is trimmed to the
    // count actually written.
    physicalDevices.resize(deviceCount);

    std::vector<VkPhysicalDeviceProperties> properties(deviceCount);
    std::vector<VkPhysicalDeviceType> types;
    for (uint32_t i = 0; i < deviceCount; ++i) {
        vkGetPhysicalDeviceProperties(physicalDevices[i], &properties[i]);
        types.push_back(properties[i].deviceType);
    }
    // The result holds indices into physicalDevices and properties, which stay parallel to types;
    // for example, a result of {1} creates only the device at index 1.
    const std::vector<size_t> chosen = ChoosePhysicalDevicesVulkan(types, mPreferIntegratedGpu);
    if (chosen.empty()) {
        NQ_THROW_TYPE(NoDeviceException, kErrInternalStructDamaged, "No suitable render device was found.");
    }
    for (const size_t index : chosen) {
        auto device = MakeUnique<Device, DeviceVulkan>(properties[index].deviceName, *this, physicalDevices[index],
                                                       properties[index]);
        device->SetDescriptorHeapSizes(mDescriptorHeapSizes);
        AddDevice(properties[index].deviceID, std::move(device));
    }
}

}  // namespace nq::render
