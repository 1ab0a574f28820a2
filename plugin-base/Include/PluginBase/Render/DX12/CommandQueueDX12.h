#pragma once

// The Direct3D 12 command queue of one render context: a direct queue and
// one fence. Execute closes a list, submits it and signals the next fence
// value; the completion event waits for that value. The queue lends command
// allocators to its lists and takes them back with the fence value of their
// last submission, lending an allocator again only once the GPU has passed
// that value. Win32 events for waits are cached too.
//
// One thread executes on a queue at a time (each render context has its own);
// waits and list destruction may come from any thread: the caches are
// guarded by their own mutexes.

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string_view>

#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/DX12/NativeDX12.h>

namespace nq::render {

class DeviceDX12;

class CommandQueueDX12 : public CommandQueue {
public:
    static constexpr std::string_view kTypeName = "CommandQueueDX12";

    CommandQueueDX12(DeviceDX12& device, std::string_view name);
    // Waits for all submitted work; failures are reported, never thrown.
    ~CommandQueueDX12() override;

    UniquePtr<CommandList> CreateCommandList(std::string_view name) override;
    UniquePtr<SwapChain> CreateSwapChain(const SwapChainDescription& description) override;

    ID3D12CommandQueue* GetNativeQueue() const noexcept { return mCommandQueue.Get(); }
    DeviceDX12& GetDevice() const noexcept { return *mDevice; }

    // The highest value the GPU has passed; a removed device throws.
    uint64_t GetCompletedFenceValue() const;
    // The value the next Execute signals.
    uint64_t GetNextFenceValue() const noexcept { return mNextFenceValue; }
    // Blocks until the GPU has passed `value` (at once when it has already).
    // Never signals: the fence only moves forward, by Execute.
    void WaitForFenceValue(uint64_t value);

    // An allocator no submitted work still uses.
    ComPtr<ID3D12CommandAllocator> GetAllocatorFromCache();
    // Takes an allocator back; it is lent again once the GPU has passed
    // `busyUntil` (0 when its list was never submitted).
    void ReturnAllocatorToCache(ComPtr<ID3D12CommandAllocator> allocator, uint64_t busyUntil);
    size_t GetCachedAllocatorCount() const;

protected:
    // Fails for a list of another queue or one submitted already.
    UniquePtr<CommandQueueCompletionEvent> DoExecute(CommandList& commandList) override;

private:
    // Closes its handle when destroyed.
    struct EventHandle {
        explicit EventHandle(HANDLE handle) : mHandle(handle) {}
        ~EventHandle();
        EventHandle(EventHandle&& other) noexcept : mHandle(other.mHandle) { other.mHandle = nullptr; }
        EventHandle(const EventHandle&) = delete;
        EventHandle& operator=(const EventHandle&) = delete;
        EventHandle& operator=(EventHandle&&) = delete;
        HANDLE Get() const noexcept { return mHandle; }
        HANDLE mHandle;
    };
    struct CachedAllocator {
        ComPtr<ID3D12CommandAllocator> allocator;
        uint64_t busyUntil = 0;
    };

    void Init();
    void Cleanup() noexcept;
    EventHandle GetEventFromCache();
    void ReturnEventToCache(EventHandle event);

    DeviceDX12* mDevice;
    ComPtr<ID3D12CommandQueue> mCommandQueue;
    mutable std::mutex mAllocatorMutex;
    std::list<CachedAllocator> mAllocators;
    int32_t mAllocatorCounter = 0;
    std::mutex mEventMutex;
    std::list<EventHandle> mEvents;
    ComPtr<ID3D12Fence> mFence;
    std::atomic<uint64_t> mNextFenceValue{0};
};

// The pair (queue, fence value) and nothing else: it does not refer to the
// command list, so it may be waited on after the list is gone. The queue
// outlives it.
class CommandQueueCompletionEventDX12 : public CommandQueueCompletionEvent {
public:
    CommandQueueCompletionEventDX12(CommandQueueDX12& queue, uint64_t fenceValue)
        : mCommandQueue(&queue), mFenceValue(fenceValue) {}

    bool IsComplete() override;
    // Waits for the submission's fence value (without signalling anything);
    // runs no callbacks.
    void Wait() override;

    uint64_t GetFenceValue() const noexcept { return mFenceValue; }

private:
    CommandQueueDX12* mCommandQueue;
    uint64_t mFenceValue;
};

}  // namespace nq::render
