#pragma once

// One Vulkan physical device as a render device: one logical device with one
// graphics queue, one pipeline cache and one memory allocator. It creates
// every other Vulkan object of the backend, each of which keeps a plain
// pointer to it, so everything a device made is destroyed before it.
//
// Threads: the create operations may be called from any rendering thread;
// the allocator guards itself, and every submission to the one VkQueue goes
// through GetSubmitMutex().

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <NqMemoryAllocator.h>
#include <volk.h>

#include <PluginBase/Render/Device.h>

namespace nq::render {

class RenderVulkan;

// Device memory from the allocator's heap budgets: over the device-local
// heaps, the budget (or the heap's size when the budget is 0) and the usage.
MemoryInfo ComputeMemoryInfoVulkan(const VkPhysicalDeviceMemoryProperties& memoryProperties,
                                   const std::vector<VmaBudget>& budgets);

class DeviceVulkan : public Device {
public:
    static constexpr std::string_view kTypeName = "DeviceVulkan";

    DeviceVulkan(std::string_view name, RenderVulkan& render, VkPhysicalDevice physicalDevice,
                 const VkPhysicalDeviceProperties& properties);
    ~DeviceVulkan() override;

    UniquePtr<RootSignature> CreateRootSignature(std::string_view name) override;
    UniquePtr<Buffer> CreateBuffer(std::string_view name, uint64_t size, HeapType heapType,
                                   const BufferUsages& usages, BufferState initialState,
                                   BufferFlags flags) override;
    UniquePtr<Texture> CreateTexture(std::string_view name, const TextureDescription& description, HeapType heapType,
                                     TextureState initialState) override;
    UniquePtr<Sampler> CreateSampler(std::string_view name, const SamplerDescription& description) override;
    UniquePtr<ShaderLibrary> CreateShaderLibraryFromSource(std::string_view name, const std::string& sourceName,
                                                           const ShaderCompileOptionsMap& options) override;
    UniquePtr<ShaderLibrary> CreateShaderLibraryFromEmbeddedData(std::string_view name,
                                                                 const DefineSet& defines) override;
    UniquePtr<DescriptorHeap> CreateDescriptorHeap(std::string_view name, DescriptorHeapType type,
                                                   int32_t count) override;
    void CreateConstantBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer, int32_t offset,
                                  int32_t size) override;
    void CreateShaderResourceBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                        int32_t firstElement, int32_t elementCount, int32_t stride) override;
    void CreateUnorderedAccessBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                         int32_t firstElement, int32_t elementCount, int32_t stride) override;
    void CreateTextureView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) override;
    void CreateUnorderedAccessTextureView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) override;
    void CreateSamplerView(DescriptorRange& descriptorRange, int32_t index, Sampler& sampler) override;
    void CreateRenderTargetView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) override;
    void CreateDepthStencilView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) override;
    UniquePtr<RenderPass> CreateRenderPass(std::string_view name, const RenderPassDescription& description) override;
    UniquePtr<GraphicsPipelineState> CreateGraphicsPipelineState(
        std::string_view name, const GraphicsPipelineStateDescription& description) override;
    UniquePtr<ComputePipelineState> CreateComputePipelineState(
        std::string_view name, const ComputePipelineStateDescription& description) override;
    MemoryInfo GetMemoryInfo() override;
    bool IsFrameCaptureAvailable() override;
    void BeginFrameCapture() override;
    void EndFrameCapture() override;
    UniquePtr<CommandQueue> CreateCommandQueue(std::string_view name) override;
    // True when the graphics queue's timestamps carry valid bits and the
    // device reports a timestamp period.
    bool AreTimestampsSupported() const override;
    UniquePtr<TimestampQueries> CreateTimestampQueries(std::string_view name, uint32_t count) override;

    // Exact, case-sensitive match among the extensions the device offers.
    bool IsExtensionSupported(std::string_view name) const;

    RenderVulkan& GetRenderVulkan() const noexcept { return *mRenderVulkan; }
    VkPhysicalDevice GetPhysicalDevice() const noexcept { return mPhysicalDevice; }
    const VkPhysicalDeviceProperties& GetProperties() const noexcept { return mProperties; }
    VkDevice GetNativeDevice() const noexcept { return mDevice; }
    VkPipelineCache GetPipelineCache() const noexcept { return mPipelineCache; }
    VmaAllocator GetAllocator() const noexcept { return mAllocator; }
    uint32_t GetGraphicsQueueFamilyIndex() const noexcept { return mGraphicsQueueFamilyIndex; }
    // Valid bits of the graphics queue's timestamps; 0 without timestamps.
    uint32_t GetTimestampValidBits() const noexcept {
        return mGraphicsQueueFamilyIndex < mQueueFamilies.size()
                   ? mQueueFamilies[mGraphicsQueueFamilyIndex].timestampValidBits
                   : 0;
    }
    VkQueue GetQueue() const noexcept { return mQueue; }
    // Held around every vkQueueSubmit and vkQueuePresentKHR of the device.
    std::mutex& GetSubmitMutex() noexcept { return mSubmitMutex; }
    const VkPhysicalDeviceFeatures& GetSupportedFeatures() const noexcept { return mSupportedFeatures; }
    const VkPhysicalDeviceFeatures& GetEnabledFeatures() const noexcept { return mEnabledFeatures; }
    bool IsFillModeNonSolidEnabled() const noexcept { return mEnabledFeatures.fillModeNonSolid == VK_TRUE; }
    bool IsExtendedDynamicStateEnabled() const noexcept { return mExtendedDynamicState; }
    const std::vector<std::string>& GetEnabledExtensions() const noexcept { return mEnabledExtensions; }

    // The timeline-semaphore entry points: core on Vulkan 1.2 devices, the
    // KHR extension's before.
    PFN_vkWaitSemaphores GetWaitSemaphores() const noexcept { return mWaitSemaphores; }
    PFN_vkGetSemaphoreCounterValue GetSemaphoreCounterValue() const noexcept { return mGetSemaphoreCounterValue; }

private:
    void Init();
    void CreateLogicalDevice(const VkPhysicalDeviceFeatures& features, const std::vector<std::string>& extensions,
                             void* featureChain, bool swapChain);
    void Cleanup() noexcept;

    RenderVulkan* mRenderVulkan;
    VkPhysicalDevice mPhysicalDevice;
    VkPhysicalDeviceProperties mProperties;
    VkDevice mDevice = VK_NULL_HANDLE;
    VkPhysicalDeviceFeatures mSupportedFeatures{};
    VkPhysicalDeviceFeatures mEnabledFeatures{};
    VkPhysicalDeviceMemoryProperties mMemoryProperties{};
    std::vector<VkQueueFamilyProperties> mQueueFamilies;
    uint32_t mGraphicsQueueFamilyIndex = 0;
    VkQueue mQueue = VK_NULL_HANDLE;
    std::mutex mSubmitMutex;
    std::vector<std::string> mExtensionNames;
    std::vector<std::string> mEnabledExtensions;
    bool mExtendedDynamicState = false;
    VkPipelineCache mPipelineCache = VK_NULL_HANDLE;
    VmaAllocator mAllocator = nullptr;
    PFN_vkWaitSemaphores mWaitSemaphores = nullptr;
    PFN_vkGetSemaphoreCounterValue mGetSemaphoreCounterValue = nullptr;
};

}  // namespace nq::render
