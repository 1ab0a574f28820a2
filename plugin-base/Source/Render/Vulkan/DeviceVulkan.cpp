/*
 * Creates and owns a Vulkan logical device with its pipeline cache, graphics queue and memory
 * allocator, and makes buffers, textures, samplers, timestamp queries and command queues on it.
 * The constructor runs Init, which queries the physical device and lets SelectDeviceFeaturesVulkan
 * decide features and extensions. Init then calls CreateLogicalDevice before creating the objects
 * that need the device. Cleanup releases everything in reverse order and is shared by the
 * destructor and by a failed Init. ComputeMemoryInfoVulkan turns allocator budgets into the memory
 * figures GetMemoryInfo reports.
 */
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>

#include <algorithm>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceSelectionVulkan.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/SamplerVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>
#include <PluginBase/Render/Vulkan/TimestampQueriesVulkan.h>

namespace nq::render {

// Counts only device-local heaps, up to the smaller of the heap count and the budget count. A heap
// with a 6 GiB budget and 2 GiB usage adds 6 GiB to total and 2 GiB to used. A zero budget falls
// back to the heap's full size.
MemoryInfo ComputeMemoryInfoVulkan(const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                   const std::vector<VmaBudget>& budgets) {
    uint64_t total = 0;
    uint64_t used = 0;
    const uint32_t heaps = std::min<uint32_t>(memoryProperties.memoryHeapCount, static_cast<uint32_t>(budgets.size()));
    for (uint32_t heap = 0; heap < heaps; ++heap) {
        if ((memoryProperties.memoryHeaps[heap].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) == 0) {
            continue;
        }
        total += budgets[heap].budget != 0 ? budgets[heap].budget : memoryProperties.memoryHeaps[heap].size;
        used += budgets[heap].usage;
    }
    // When there is no device-local heap, or all sizes are zero, a default MemoryInfo is returned
    // rather than one with a zero total.
    if (total == 0) {
        return MemoryInfo{};
    }
    // The first figure is total minus used, clamped to zero when usage meets or exceeds the
    // budget.
    return MemoryInfo{used < total ? total - used : 0, total, true};
}

DeviceVulkan::DeviceVulkan(std::string_view name, RenderVulkan& render, VkPhysicalDevice physicalDevice,
                           const VkPhysicalDeviceProperties& properties)
    : Device(name, render), mRenderVulkan(&render), mPhysicalDevice(physicalDevice), mProperties(properties) {
    // A throwing constructor never runs the destructor, so whatever Init created before failing is
    // released here and the exception passes on.
    try {
        Init();
    } catch (...) {
        Cleanup();
        throw;
    }
}

DeviceVulkan::~DeviceVulkan() { Cleanup(); }

void DeviceVulkan::Cleanup() noexcept {
    // The contexts' queues wait for their work; their heaps and caches hold
    // objects of this device.
    DestroyThreadContexts();
    // Waits for all queued work so the allocator, cache and device are not destroyed while the GPU
    // still uses them.
    if (mDevice != VK_NULL_HANDLE) {
        vkDeviceWaitIdle(mDevice);
    }
    // The allocator and the pipeline cache belong to the device, so both are released before it.
    // Each handle is reset after release, so its guard skips it on any later call.
    if (mAllocator != nullptr) {
        vmaDestroyAllocator(mAllocator);
        mAllocator = nullptr;
    }
    if (mPipelineCache != VK_NULL_HANDLE) {
        vkDestroyPipelineCache(mDevice, mPipelineCache, nullptr);
        mPipelineCache = VK_NULL_HANDLE;
    }
    if (mDevice != VK_NULL_HANDLE) {
        vkDestroyDevice(mDevice, nullptr);
        mDevice = VK_NULL_HANDLE;
    }
}

void DeviceVulkan::Init() {
    vkGetPhysicalDeviceFeatures(mPhysicalDevice, &mSupportedFeatures);
    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(mPhysicalDevice, &familyCount, nullptr);
    mQueueFamilies.resize(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(mPhysicalDevice, &familyCount, mQueueFamilies.data());
    vkGetPhysicalDeviceMemoryProperties(mPhysicalDevice, &mMemoryProperties);

    // Uses the two-call pattern: the first call gets the count and the second fills the array.
    // With no extensions, the second call is skipped.
    uint32_t extCount = 0;
    NQ_VK_CHECK(vkEnumerateDeviceExtensionProperties(mPhysicalDevice, nullptr, &extCount, nullptr),
                "vkEnumerateDeviceExtensionProperties( mPhysicalDevice, nullptr, &extCount, nullptr)");
    std::vector<VkExtensionProperties> extensions(extCount);
    if (extCount > 0) {
        NQ_VK_CHECK(vkEnumerateDeviceExtensionProperties(mPhysicalDevice, nullptr, &extCount, &extensions.front()),
                    "vkEnumerateDeviceExtensionProperties( mPhysicalDevice, nullptr, &extCount, &extensions.front())");
    }
    for (uint32_t i = 0; i < extCount; ++i) {
        mExtensionNames.emplace_back(extensions[i].extensionName);
    }

    // What the device offers of the optional features.
    VkPhysicalDeviceExtendedDynamicStateFeaturesEXT dynamicStateSupport{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT};
    VkPhysicalDeviceTimelineSemaphoreFeatures timelineSupport{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TIMELINE_SEMAPHORE_FEATURES};
    // The dynamic-state struct is chained only when the extension is listed. Otherwise it stays
    // zeroed and reads as unsupported.
    timelineSupport.pNext = IsExtensionSupported(kExtendedDynamicStateExtensionVulkan) ? &dynamicStateSupport : nullptr;
    VkPhysicalDeviceFeatures2 supported2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    supported2.pNext = &timelineSupport;
    vkGetPhysicalDeviceFeatures2(mPhysicalDevice, &supported2);

    DeviceSupportVulkan support;
    support.features = mSupportedFeatures;
    support.apiVersion = mProperties.apiVersion;
    support.timelineSemaphore = timelineSupport.timelineSemaphore == VK_TRUE;
    support.extendedDynamicState = dynamicStateSupport.extendedDynamicState == VK_TRUE;
    support.extensions = mExtensionNames;
    const DeviceFeatureSelectionVulkan selection = SelectDeviceFeaturesVulkan(support, GetName());

    // These structs are separate from the ones used in the query: they form the enable chain given
    // to vkCreateDevice. Timeline semaphores are always on, and dynamic state is linked only if
    // selected.
    VkPhysicalDeviceExtendedDynamicStateFeaturesEXT dynamicState{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTENDED_DYNAMIC_STATE_FEATURES_EXT};
    dynamicState.extendedDynamicState = VK_TRUE;
    VkPhysicalDeviceTimelineSemaphoreFeatures timeline{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_TIMELINE_SEMAPHORE_FEATURES};
    timeline.timelineSemaphore = VK_TRUE;
    timeline.pNext = selection.extendedDynamicState ? &dynamicState : nullptr;
    mExtendedDynamicState = selection.extendedDynamicState;

    // This call also sets mGraphicsQueueFamilyIndex, which vkGetDeviceQueue below depends on.
    CreateLogicalDevice(selection.features, selection.extensions, &timeline, false);

    // The KHR entry points are used when the feature came from the extension, the core ones
    // otherwise. A null pointer in either slot makes the device be refused.
    if (selection.timelineSemaphoreFromExtension) {
        mWaitSemaphores = vkWaitSemaphoresKHR;
        mGetSemaphoreCounterValue = vkGetSemaphoreCounterValueKHR;
    } else {
        mWaitSemaphores = vkWaitSemaphores;
        mGetSemaphoreCounterValue = vkGetSemaphoreCounterValue;
    }
    if (mWaitSemaphores == nullptr || mGetSemaphoreCounterValue == nullptr) {
        NQ_THROW("The Vulkan device \"{}\" does not support timeline semaphores", GetName());
    }

    VkPipelineCacheCreateInfo pipelineCacheCreateInfo{VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    NQ_VK_CHECK(vkCreatePipelineCache(mDevice, &pipelineCacheCreateInfo, nullptr, &mPipelineCache),
                "vkCreatePipelineCache( mDevice, &pipelineCacheCreateInfo, nullptr, &mPipelineCache)");

    vkGetDeviceQueue(mDevice, mGraphicsQueueFamilyIndex, 0, &mQueue);

    VmaVulkanFunctions functions;
    functions.vkGetInstanceProcAddr = vkGetInstanceProcAddr;
    functions.vkGetDeviceProcAddr = vkGetDeviceProcAddr;
    VmaAllocatorCreateInfo allocatorInfo;
    allocatorInfo.physicalDevice = mPhysicalDevice;
    allocatorInfo.device = mDevice;
    allocatorInfo.instance = mRenderVulkan->GetInstance();
    allocatorInfo.pVulkanFunctions = &functions;
    NQ_VK_CHECK(vmaCreateAllocator(&allocatorInfo, &mAllocator), "vmaCreateAllocator(&allocatorInfo, &mAllocator)");

    // The largest width or height a 2D texture may have on this device.
    SetMaxTextureSize(mProperties.limits.maxImageDimension2D);
    // Storage buffers are the largest buffers the effect binds; their range
    // limit (128 MiB on lavapipe) is the budget of every buffer.
    SetMaxBufferSize(mProperties.limits.maxStorageBufferRange);

    VkPhysicalDeviceSubgroupProperties subgroup{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES};
    VkPhysicalDeviceProperties2 properties2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    properties2.pNext = &subgroup;
    vkGetPhysicalDeviceProperties2(mPhysicalDevice, &properties2);
    // Wave operations count as supported when the subgroup basic operations are.
    SetWaveOperationsSupported((subgroup.supportedOperations & VK_SUBGROUP_FEATURE_BASIC_BIT) != 0);
}

// Creates the device with one queue from the first queue family that has graphics; if no family
// has graphics, it throws.
void DeviceVulkan::CreateLogicalDevice(const VkPhysicalDeviceFeatures& features,
                                       const std::vector<std::string>& extensions, void* featureChain,
                                       bool swapChain) {
    const auto graphics = std::find_if(mQueueFamilies.begin(), mQueueFamilies.end(), [](const auto& family) {
        return (family.queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0;
    });
    if (graphics == mQueueFamilies.end()) {
        NQ_THROW("Failed to find a graphics queue family");
    }
    mGraphicsQueueFamilyIndex = static_cast<uint32_t>(graphics - mQueueFamilies.begin());
    const float priority = 0.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = mGraphicsQueueFamilyIndex;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;

    mEnabledExtensions = extensions;
    // The swap chain extension is added when the caller asks for it, or in render mode 1 when the
    // device offers it. It is never added twice.
    const bool wantSwapChain = swapChain || (GetRender().GetMode() == 1 && IsExtensionSupported("VK_KHR_swapchain"));
    if (wantSwapChain &&
        std::find(mEnabledExtensions.begin(), mEnabledExtensions.end(), "VK_KHR_swapchain") == mEnabledExtensions.end()) {
        mEnabledExtensions.emplace_back("VK_KHR_swapchain");
    }
    // The pointers refer into mEnabledExtensions, which must not change until vkCreateDevice
    // returns. A requested extension the device does not list throws before any device is created.
    std::vector<const char*> extensionNames;
    for (const std::string& name : mEnabledExtensions) {
        if (!IsExtensionSupported(name)) {
            NQ_THROW("Enabled device extension \"{}\" is not present at device level", name);
        }
        extensionNames.push_back(name.c_str());
    }

    VkPhysicalDeviceFeatures2 features2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    VkDeviceCreateInfo deviceCreateInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceCreateInfo.queueCreateInfoCount = 1;
    deviceCreateInfo.pQueueCreateInfos = &queueInfo;
    deviceCreateInfo.enabledExtensionCount = static_cast<uint32_t>(extensionNames.size());
    deviceCreateInfo.ppEnabledExtensionNames = extensionNames.data();
    // With a feature chain, the core features travel in VkPhysicalDeviceFeatures2 inside pNext and
    // pEnabledFeatures stays null, since Vulkan forbids setting both.
    if (featureChain != nullptr) {
        features2.features = features;
        features2.pNext = featureChain;
        deviceCreateInfo.pNext = &features2;
    } else {
        deviceCreateInfo.pEnabledFeatures = &features;
    }
    mEnabledFeatures = features;
    NQ_VK_CHECK(vkCreateDevice(mPhysicalDevice, &deviceCreateInfo, nullptr, &mDevice),
                "vkCreateDevice(mPhysicalDevice, &deviceCreateInfo, nullptr, &mDevice)");
}

bool DeviceVulkan::IsExtensionSupported(std::string_view name) const {
    return std::find(mExtensionNames.begin(), mExtensionNames.end(), name) != mExtensionNames.end();
}

UniquePtr<Buffer> DeviceVulkan::CreateBuffer(std::string_view name, uint64_t size, HeapType heapType,
                                             const BufferUsages& usages, BufferState initialState, BufferFlags flags) {
    // Sizes above INT64_MAX are clamped to it, so the signed check sees a huge positive size
    // instead of a wrapped negative one.
    ValidateBufferSizeOrThrow(name, size > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(size));
    return MakeUnique<Buffer, BufferVulkan>(*this, name, size, heapType, usages, initialState, flags);
}

UniquePtr<Texture> DeviceVulkan::CreateTexture(std::string_view name, const TextureDescription& description,
                                               HeapType heapType, TextureState initialState) {
    return MakeUnique<Texture, TextureVulkan>(*this, name, description, heapType, initialState);
}

UniquePtr<Sampler> DeviceVulkan::CreateSampler(std::string_view name, const SamplerDescription& description) {
    return MakeUnique<Sampler, SamplerVulkan>(*this, name, description);
}

bool DeviceVulkan::AreTimestampsSupported() const {
    // Needs both a nonzero count of valid timestamp bits and a positive tick period for ticks to
    // become time.
    return GetTimestampValidBits() != 0 && mProperties.limits.timestampPeriod > 0.0f;
}

UniquePtr<TimestampQueries> DeviceVulkan::CreateTimestampQueries(std::string_view name, uint32_t count) {
    return MakeUnique<TimestampQueries, TimestampQueriesVulkan>(*this, name, count);
}

UniquePtr<CommandQueue> DeviceVulkan::CreateCommandQueue(std::string_view name) {
    // Every command queue made here wraps the same native graphics queue and shares mSubmitMutex.
    return MakeUnique<CommandQueue, CommandQueueVulkan>(*this, name, mGraphicsQueueFamilyIndex, mQueue,
                                                        mSubmitMutex);
}

MemoryInfo DeviceVulkan::GetMemoryInfo() {
    // Before the allocator exists, or after Cleanup, a default MemoryInfo is reported.
    if (mAllocator == nullptr) {
        return MemoryInfo{};
    }
    // One budget entry per memory heap, filled by the allocator and then reduced to device-local
    // totals.
    std::vector<VmaBudget> budgets(mMemoryProperties.memoryHeapCount);
    vmaGetHeapBudgets(mAllocator, budgets.data());
    return ComputeMemoryInfoVulkan(mMemoryProperties, budgets);
}

// No frame-capture tool is loaded in this build.
bool DeviceVulkan::IsFrameCaptureAvailable() { return mRenderVulkan->HasFrameCaptureTool(); }

void DeviceVulkan::BeginFrameCapture() {}

void DeviceVulkan::EndFrameCapture() {}

}  // namespace nq::render
