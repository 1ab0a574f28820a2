#pragma once

// The device-neutral interface of one GPU. It creates every GPU object and
// keeps, for each host thread that renders, a private render context: a
// command queue, four descriptor heaps and two per-thread caches. A thread
// binds a context for the duration of a render with CurrentThreadContextGuard;
// rendering code below reaches it through GetCurrentThreadContext. Contexts
// are not destroyed when a render ends: they go to a free list and are handed
// to the next thread that needs one (last released, first reused).
//
// The bound-context map and the free list are guarded by the device mutex; a
// context record and everything in it belong to the one thread that has bound
// it and are used without a lock.
//
// A backend sets the limits in its constructor and calls
// DestroyThreadContexts first thing in its destructor, before it releases its
// own API objects.

#include <array>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/DeviceCache.h>
#include <PluginBase/Render/EmbeddedShaderData.h>
#include <PluginBase/Render/FontManager.h>
#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/PipelineState.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Sampler.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/TimestampQueries.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

class Render;
class ThreadResourcesCache;

// Names of a context's four heaps, in DescriptorHeapType order.
inline constexpr std::array<std::string_view, kDescriptorHeapTypeCount> kThreadContextHeapNames = {
    "PluginBase_CB_SR_UA_Heap", "PluginBaseRenderTargetHeap", "PluginBaseDepthStencilHeap",
    "PluginBaseSamplerHeap"};

// One per thread that renders at a given moment. Members are destroyed in
// reverse order: framework cache (whose descriptor ranges return to their
// heaps first), device cache, the four heaps, then the queue, whose
// destruction waits for its GPU work.
struct ThreadContext {
    ThreadContext();
    ~ThreadContext();

    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    DescriptorHeap& GetDescriptorHeap(DescriptorHeapType type) const;

    // Named "Context {}" with the context's number on its device.
    UniquePtr<CommandQueue> mCommandQueue;
    // In DescriptorHeapType order, sized by the device's heap sizes.
    std::array<UniquePtr<DescriptorHeap>, kDescriptorHeapTypeCount> mDescriptorHeaps;
    // The user's per-thread cache, empty until the user fills it.
    UniquePtr<DeviceCache> mDeviceCache;
    // The framework's per-thread cache, made on first use.
    UniquePtr<ThreadResourcesCache> mThreadResourcesCache;
};

class Device : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "Device";

    // Limits start at 0 and wave operations off; the backend sets them. Makes
    // the font manager, which may throw.
    Device(std::string_view name, Render& render);
    ~Device() override;

    virtual UniquePtr<RootSignature> CreateRootSignature(std::string_view name) = 0;
    // Every implementation calls ValidateBufferSizeOrThrow first.
    virtual UniquePtr<Buffer> CreateBuffer(std::string_view name, uint64_t size, HeapType heapType,
                                           const BufferUsages& usages, BufferState initialState,
                                           BufferFlags flags) = 0;
    virtual UniquePtr<Texture> CreateTexture(std::string_view name, const TextureDescription& description,
                                             HeapType heapType, TextureState initialState) = 0;
    virtual UniquePtr<Sampler> CreateSampler(std::string_view name, const SamplerDescription& description) = 0;
    // `options` must outlive the library.
    virtual UniquePtr<ShaderLibrary> CreateShaderLibraryFromSource(std::string_view name,
                                                                   const std::string& sourceName,
                                                                   const ShaderCompileOptionsMap& options) = 0;
    // The registered variant of shader `name` with exactly these defines
    // (Render::GetEmbeddedShaderData).
    virtual UniquePtr<ShaderLibrary> CreateShaderLibraryFromEmbeddedData(std::string_view name,
                                                                         const DefineSet& defines) = 0;
    virtual UniquePtr<DescriptorHeap> CreateDescriptorHeap(std::string_view name, DescriptorHeapType type,
                                                           int32_t count) = 0;
    // Size 0 covers the buffer from the offset to its end.
    virtual void CreateConstantBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer, int32_t offset,
                                          int32_t size) = 0;
    // A stride of 0 makes a raw view counted in 32-bit words.
    virtual void CreateShaderResourceBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                                int32_t firstElement, int32_t elementCount, int32_t stride) = 0;
    virtual void CreateUnorderedAccessBufferView(DescriptorRange& dstRange, int32_t index, Buffer& buffer,
                                                 int32_t firstElement, int32_t elementCount, int32_t stride) = 0;
    virtual void CreateTextureView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) = 0;
    virtual void CreateUnorderedAccessTextureView(DescriptorRange& descriptorRange, int32_t index,
                                                  Texture& texture) = 0;
    virtual void CreateSamplerView(DescriptorRange& descriptorRange, int32_t index, Sampler& sampler) = 0;
    virtual void CreateRenderTargetView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) = 0;
    virtual void CreateDepthStencilView(DescriptorRange& descriptorRange, int32_t index, Texture& texture) = 0;
    // Base: a RenderPass with the name and a copy of the description.
    virtual UniquePtr<RenderPass> CreateRenderPass(std::string_view name, const RenderPassDescription& description);
    virtual UniquePtr<GraphicsPipelineState> CreateGraphicsPipelineState(
        std::string_view name, const GraphicsPipelineStateDescription& description) = 0;
    virtual UniquePtr<ComputePipelineState> CreateComputePipelineState(
        std::string_view name, const ComputePipelineStateDescription& description) = 0;
    // Base: not valid, sizes 0.
    virtual MemoryInfo GetMemoryInfo();
    // Name, limits, features, context count and, when known, video memory.
    virtual std::string GetDescription();
    virtual bool IsFrameCaptureAvailable() = 0;
    virtual void BeginFrameCapture() = 0;
    virtual void EndFrameCapture() = 0;
    virtual UniquePtr<CommandQueue> CreateCommandQueue(std::string_view name) = 0;
    // Whether command lists can write GPU timestamps. Base: false.
    virtual bool AreTimestampsSupported() const { return false; }
    // A set of `count` timestamp slots (count at least 1). Base: throws
    // nq::Exception (512) naming the device, as every device without
    // timestamps does.
    virtual UniquePtr<TimestampQueries> CreateTimestampQueries(std::string_view name, uint32_t count);

    // Binds a context to the calling thread: true when it bound one, false
    // when the thread had one already. A failure to create the context's queue
    // or heaps leaves the thread unbound.
    bool BeginUsingContextByCurrentThread();
    // Releases the calling thread's context to the free list.
    void EndUsingContextByCurrentThread();
    // The calling thread's context; valid until that thread ends its use.
    ThreadContext& GetCurrentThreadContext();
    // The calling thread's framework cache, made on first use.
    ThreadResourcesCache& GetThreadResourcesCache();

    // Fails for a size of 0 or less, and above the maximum buffer size when
    // one is set.
    void ValidateBufferSizeOrThrow(std::string_view name, int64_t size) const;

    Render& GetRender() const noexcept { return *mRender; }
    uint32_t GetMaxTextureSize() const noexcept { return mMaxTextureSize; }
    // Lowers the texture size that the framework cuts images to (never
    // raises it above the device's), so that small images take several tiles.
    void LimitMaxTextureSize(uint32_t size) noexcept {
        if (size < mMaxTextureSize) {
            mMaxTextureSize = size;
        }
    }
    uint64_t GetMaxBufferSize() const noexcept { return mMaxBufferSize; }
    // Lowers the buffer size limit (never raises it above the device's), so
    // that small images reach it.
    void LimitMaxBufferSize(uint64_t size) noexcept {
        if (mMaxBufferSize == 0 || size < mMaxBufferSize) {
            mMaxBufferSize = size;
        }
    }
    bool GetWaveOperationsSupported() const noexcept { return mWaveOperations; }
    const std::array<uint32_t, kDescriptorHeapTypeCount>& GetDescriptorHeapSizes() const noexcept {
        return mDescriptorHeapSizes;
    }
    void SetDescriptorHeapSizes(const std::array<uint32_t, kDescriptorHeapTypeCount>& sizes) noexcept {
        mDescriptorHeapSizes = sizes;
    }
    // Number of contexts, bound and free.
    size_t GetThreadContextCount() const;

protected:
    // Destroys every context, the free ones first, then the bound ones. Runs
    // the contexts' destructors, which wait for their queues' GPU work.
    void DestroyThreadContexts() noexcept;

    void SetMaxTextureSize(uint32_t size) noexcept { mMaxTextureSize = size; }
    void SetMaxBufferSize(uint64_t size) noexcept { mMaxBufferSize = size; }
    void SetWaveOperationsSupported(bool supported) noexcept { mWaveOperations = supported; }

private:
    Render* mRender;
    mutable std::mutex mMutex;
    // The back is the most recently released.
    std::list<std::unique_ptr<ThreadContext>> mFreeContexts;
    std::unordered_map<std::thread::id, std::unique_ptr<ThreadContext>> mBoundContexts;
    UniquePtr<FontManager> mFontManager;
    uint32_t mMaxTextureSize = 0;
    // 0 means no limit.
    uint64_t mMaxBufferSize = 0;
    bool mWaveOperations = false;
    std::array<uint32_t, kDescriptorHeapTypeCount> mDescriptorHeapSizes = {0, 0, 0, 0};
};

// Binds a context to the calling thread for its lifetime. A guard made while
// the thread already holds a context (a render nested in another on the same
// thread) neither binds nor, at its end, releases anything. Never throws from
// its destructor.
class CurrentThreadContextGuard {
public:
    explicit CurrentThreadContextGuard(Device& device);
    ~CurrentThreadContextGuard();

    CurrentThreadContextGuard(const CurrentThreadContextGuard&) = delete;
    CurrentThreadContextGuard& operator=(const CurrentThreadContextGuard&) = delete;

private:
    Device* mDevice;
    bool mAlreadyBound;
};

}  // namespace nq::render
