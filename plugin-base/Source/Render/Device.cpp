/*
 * Base device keeping a pool of per-thread contexts, each holding a command queue and one
 * descriptor heap per type. A context is bound to a thread id while in use and sits in a free list
 * otherwise; both containers are guarded by mMutex. CurrentThreadContextGuard brackets that use:
 * its constructor binds a context and its destructor returns it, but only if that guard did the
 * binding. The device also supplies default behaviour for memory information and timestamps, a
 * text description and a buffer-size check.
 */
#include <PluginBase/Render/Device.h>

#include <fmt/format.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/ThreadResourcesCache.h>

namespace nq::render {

ThreadContext::ThreadContext() = default;

ThreadContext::~ThreadContext() = default;

DescriptorHeap& ThreadContext::GetDescriptorHeap(DescriptorHeapType type) const {
    // The heap type is the index; an out-of-range type or an uncreated heap throws.
    const auto index = static_cast<size_t>(type);
    if (index >= mDescriptorHeaps.size() || !mDescriptorHeaps[index]) {
        NQ_THROW("Failed to get the descriptor heap of type {}", static_cast<int32_t>(type));
    }
    return *mDescriptorHeaps[index];
}

Device::Device(std::string_view name, Render& render)
    : ObjectWithName(name), mRender(&render), mDescriptorHeapSizes(render.mDescriptorHeapSizes) {
    mFontManager = UniquePtr<FontManager>(new FontManager(), [](FontManager* manager) {
        manager->Cleanup();
        delete manager;
    });
}

Device::~Device() { DestroyThreadContexts(); }

void Device::DestroyThreadContexts() noexcept {
    // Contexts are moved out under the lock and destroyed after it is released, so their
    // destructors never run while mMutex is held. Contexts still bound to threads are destroyed
    // too.
    std::list<std::unique_ptr<ThreadContext>> freeContexts;
    std::unordered_map<std::thread::id, std::unique_ptr<ThreadContext>> boundContexts;
    {
        std::lock_guard lock(mMutex);
        freeContexts.swap(mFreeContexts);
        boundContexts.swap(mBoundContexts);
    }
    freeContexts.clear();
    boundContexts.clear();
}

UniquePtr<RenderPass> Device::CreateRenderPass(std::string_view name, const RenderPassDescription& description) {
    return MakeUnique<RenderPass>(name, description);
}

// Returns a default MemoryInfo; GetDescription adds the memory line only when the info is valid
// with a nonzero total.
MemoryInfo Device::GetMemoryInfo() { return MemoryInfo{}; }

UniquePtr<TimestampQueries> Device::CreateTimestampQueries(std::string_view name, uint32_t /*count*/) {
    // Always throws with code 512; the requested count is ignored.
    NQ_THROW_CODE(512, "The device \"{}\" cannot write GPU timestamps (asked for \"{}\")", GetName(), name);
}

std::string Device::GetDescription() {
    const size_t contexts = GetThreadContextCount();
    const MemoryInfo memory = GetMemoryInfo();
    std::string memoryText;
    if (memory.valid && memory.total != 0) {
        // For example, a total of 8589934592 bytes prints as 8.0Gb, and a max buffer size of
        // 2147483648 is shifted right by 20 to print 2048Mb.
        constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
        memoryText = fmt::format("\n  Available Video Memory: {:.1f}Gb/{:.1f}Gb",
                                 static_cast<double>(memory.available) / kGiB,
                                 static_cast<double>(memory.total) / kGiB);
    }
    return fmt::format("{}:\n  Max Texture Size: {}\n  Max Buffer Size: {}Mb\n  Features: {}\n  Thread Contexts Count: {}{}",
                       GetName(), mMaxTextureSize, mMaxBufferSize / (uint64_t{1} << 20),
                       mWaveOperations ? "+WaveOps" : "-WaveOps", contexts, memoryText);
}

size_t Device::GetThreadContextCount() const {
    std::lock_guard lock(mMutex);
    return mFreeContexts.size() + mBoundContexts.size();
}

bool Device::BeginUsingContextByCurrentThread() {
    const auto threadId = std::this_thread::get_id();
    std::lock_guard lock(mMutex);
    // Returning false tells the guard the thread was already bound, so it must not unbind on exit.
    if (mBoundContexts.count(threadId) != 0) {
        return false;
    }
    // The most recently freed context is reused first.
    if (!mFreeContexts.empty()) {
        mBoundContexts.emplace(threadId, std::move(mFreeContexts.back()));
        mFreeContexts.pop_back();
        return true;
    }
    // A new context; nothing is entered in the map until it is complete, so a
    // failure leaves the thread unbound.
    const size_t number = mBoundContexts.size();
    auto context = std::make_unique<ThreadContext>();
    context->mCommandQueue = CreateCommandQueue(fmt::format("Context {}", number));
    for (int32_t type = 0; type < kDescriptorHeapTypeCount; ++type) {
        context->mDescriptorHeaps[static_cast<size_t>(type)] =
            CreateDescriptorHeap(kThreadContextHeapNames[static_cast<size_t>(type)],
                                 static_cast<DescriptorHeapType>(type),
                                 static_cast<int32_t>(mDescriptorHeapSizes[static_cast<size_t>(type)]));
    }
    mBoundContexts.emplace(threadId, std::move(context));
    return true;
}

void Device::EndUsingContextByCurrentThread() {
    const auto threadId = std::this_thread::get_id();
    std::lock_guard lock(mMutex);
    const auto found = mBoundContexts.find(threadId);
    if (found == mBoundContexts.end()) {
        NQ_THROW("Failed to find a context by the current thread id");
    }
    // The context keeps its queue, heaps and cache in the free list for the next thread.
    mFreeContexts.push_back(std::move(found->second));
    mBoundContexts.erase(found);
}

ThreadContext& Device::GetCurrentThreadContext() {
    const auto threadId = std::this_thread::get_id();
    std::lock_guard lock(mMutex);
    const auto found = mBoundContexts.find(threadId);
    if (found == mBoundContexts.end()) {
        NQ_THROW("Failed to get a context by the current thread id. Missing CurrentThreadContextGuard?");
    }
    // The reference stays usable after the lock drops because the context is heap-owned and stays
    // bound to this thread until EndUsingContextByCurrentThread.
    return *found->second;
}

ThreadResourcesCache& Device::GetThreadResourcesCache() {
    ThreadContext& context = GetCurrentThreadContext();
    // The cache is created on first use and stays with the context when it returns to the pool, so
    // a thread that reuses the context gets the same cache.
    if (!context.mThreadResourcesCache) {
        context.mThreadResourcesCache = MakeUnique<ThreadResourcesCache>();
    }
    return *context.mThreadResourcesCache;
}

void Device::ValidateBufferSizeOrThrow(std::string_view name, int64_t size) const {
    // The size must be positive; a zero mMaxBufferSize means no upper limit.
    if (size <= 0) {
        NQ_THROW("Failed to create buffer \"{}\" with size {}.", name, size);
    }
    if (mMaxBufferSize != 0 && static_cast<uint64_t>(size) > mMaxBufferSize) {
        NQ_THROW("Failed to create buffer \"{}\" with size {}. Max supported buffer size is {}.", name, size,
                 mMaxBufferSize);
    }
}

CurrentThreadContextGuard::CurrentThreadContextGuard(Device& device)
    : mDevice(&device), mAlreadyBound(!device.BeginUsingContextByCurrentThread()) {}

CurrentThreadContextGuard::~CurrentThreadContextGuard() {
    if (mAlreadyBound) {
        return;
    }
    try {
        mDevice->EndUsingContextByCurrentThread();
    } catch (...) {
        // The guard's own constructor bound the context, so ending it cannot
        // miss; a destructor never throws.
    }
}

}  // namespace nq::render
