/*
 * Owns a direct D3D12 command queue, one fence that numbers its submissions, and two caches: Win32
 * events for blocking on the fence, and command allocators handed back by command lists. Each
 * DoExecute closes one list, runs it and signals the next fence value. The list records that
 * value, and the returned completion event polls or waits on it. Allocators come back tagged with
 * the value their work reaches and are handed out again only once the fence has completed it. Each
 * cache has its own mutex.
 */
#include <PluginBase/Render/DX12/CommandQueueDX12.h>

#include <limits>

#include <fmt/format.h>

#include <PluginBase/ErrorReport.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/CommandListDX12.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/DX12/SwapChainDX12.h>

namespace nq::render {

namespace {

// Auto-reset, unsignalled; the access a fence wait needs.
constexpr DWORD kEventAccess = SYNCHRONIZE | EVENT_MODIFY_STATE;

}  // namespace

CommandQueueDX12::EventHandle::~EventHandle() {
    if (mHandle != nullptr) {
        CloseHandle(mHandle);
    }
}

CommandQueueDX12::CommandQueueDX12(DeviceDX12& device, std::string_view name) : CommandQueue(name), mDevice(&device) {
    Init();
}

CommandQueueDX12::~CommandQueueDX12() { Cleanup(); }

void CommandQueueDX12::Init() {
    D3D12_COMMAND_QUEUE_DESC queueDesc{};
    queueDesc.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    queueDesc.Priority = 0;
    queueDesc.Flags = D3D12_COMMAND_QUEUE_FLAG_NONE;
    queueDesc.NodeMask = 0;
    NQ_DX12_DEVICE_CHECK(*mDevice,
                         mDevice->GetNativeDevice()->CreateCommandQueue(
                             &queueDesc, IID_PPV_ARGS(mCommandQueue.ReleaseAndGetAddressOf())),
                         "mDevice.GetNativeDevice()->CreateCommandQueue( &queueDesc, "
                         "IID_PPV_ARGS(mCommandQueue.ReleaseAndGetAddressOf()))");
    SetDebugNameDX12(mCommandQueue.Get(), GetName());
    // The fence starts at the current mNextFenceValue and the increment after it makes the first
    // submission signal one higher, so the starting value counts as complete from the outset and a
    // submitted list never holds 0.
    NQ_DX12_DEVICE_CHECK(*mDevice,
                         mDevice->GetNativeDevice()->CreateFence(mNextFenceValue, D3D12_FENCE_FLAG_NONE,
                                                                 IID_PPV_ARGS(mFence.ReleaseAndGetAddressOf())),
                         "mDevice.GetNativeDevice()->CreateFence( mNextFenceValue, D3D12_FENCE_FLAG_NONE, "
                         "IID_PPV_ARGS(mFence.ReleaseAndGetAddressOf()))");
    ++mNextFenceValue;
    SetDebugNameDX12(mFence.Get(), GetName());
}

void CommandQueueDX12::Cleanup() noexcept {
    // Everything submitted is finished before anything is released.
    ReportExceptions([this] {
        if (!mFence || !mCommandQueue) {
            return;
        }
        // The queue runs work in order, so once this fresh value past every submission is reached,
        // all earlier lists have finished.
        const uint64_t fence = mNextFenceValue;
        NQ_DX12_DEVICE_CHECK(*mDevice, mCommandQueue->Signal(mFence.Get(), fence),
                             "mCommandQueue->Signal(mFence.Get(), fence)");
        ++mNextFenceValue;
        WaitForFenceValue(fence);
    });
    // Released only after the wait, because pending work still uses the allocators and a wait may
    // still hold an event.
    mFence.Reset();
    mEvents.clear();
    mAllocators.clear();
    mCommandQueue.Reset();
}

UniquePtr<CommandList> CommandQueueDX12::CreateCommandList(std::string_view name) {
    return MakeUnique<CommandList, CommandListDX12>(*mDevice, *this, name);
}

UniquePtr<SwapChain> CommandQueueDX12::CreateSwapChain(const SwapChainDescription& description) {
    return MakeUnique<SwapChain, SwapChainDX12>(*mDevice, *this, description);
}

UniquePtr<CommandQueueCompletionEvent> CommandQueueDX12::DoExecute(CommandList& commandList) {
    auto& commandListDX12 = NQ_CHECKED_CAST(CommandListDX12, commandList);
    // The list's allocator came from its own queue's cache and its fence value belongs to that
    // queue's fence, so running it on another queue would tie it to the wrong fence.
    if (&commandListDX12.GetQueue() != this) {
        NQ_THROW("Command list \"{}\" belongs to queue \"{}\" and cannot be executed on \"{}\"",
                 commandListDX12.GetName(), commandListDX12.GetQueue().GetName(), GetName());
    }
    // A nonzero value means the list was already closed and given a fence value, so it cannot be
    // closed and run again.
    if (commandListDX12.GetSubmittedFenceValue() != 0) {
        NQ_THROW("Command list \"{}\" was submitted already", commandListDX12.GetName());
    }
    NQ_DX12_DEVICE_CHECK(*mDevice, commandListDX12.GetNativeCommandList()->Close(), "commandListDX12.Close()");
    ID3D12CommandList* lists[] = {commandListDX12.GetNativeCommandList()};
    mCommandQueue->ExecuteCommandLists(1, lists);
    // Example: with mNextFenceValue at 5, the queue signals 5, the list records 5 and the counter
    // moves to 6; the returned event reports completion once the fence reads 5 or more.
    const uint64_t fenceValue = mNextFenceValue;
    NQ_DX12_DEVICE_CHECK(*mDevice, mCommandQueue->Signal(mFence.Get(), fenceValue),
                         "mCommandQueue->Signal(mFence.Get(), fenceValue)");
    ++mNextFenceValue;
    commandListDX12.MarkSubmitted(fenceValue);
    return MakeUnique<CommandQueueCompletionEvent, CommandQueueCompletionEventDX12>(*this, fenceValue);
}

uint64_t CommandQueueDX12::GetCompletedFenceValue() const {
    const uint64_t completed = mFence->GetCompletedValue();
    // A removed device reports every bit set: that is no completion.
    if (completed == std::numeric_limits<uint64_t>::max()) {
        NQ_THROW_TYPE(RenderException, kErrInternalStructDamaged, "{}",
                      FormatDX12CallError(GetDeviceErrorText(*mDevice, DXGI_ERROR_DEVICE_REMOVED),
                                          "mFence->GetCompletedValue()"));
    }
    return completed;
}

void CommandQueueDX12::WaitForFenceValue(uint64_t value) {
    // Fast path: if the value is already reached, no event is taken or armed.
    if (GetCompletedFenceValue() >= value) {
        return;
    }
    EventHandle fenceEvent = GetEventFromCache();
    // The event is signalled when the fence reaches the value, or right away if it already has in
    // the meantime.
    NQ_DX12_DEVICE_CHECK(*mDevice, mFence->SetEventOnCompletion(value, fenceEvent.Get()),
                         "mCommandQueue.mFence->SetEventOnCompletion(mFenceValue, fenceEvent.Get())");
    if (const DWORD waited = WaitForSingleObjectEx(fenceEvent.Get(), INFINITE, FALSE); waited != WAIT_OBJECT_0) {
        // The event is closed, not cached: its state is unknown.
        NQ_THROW("Failed to wait for fence value {} of queue \"{}\": the wait returned {}", value, GetName(),
                 waited);
    }
    // The event is cached only after a successful wait; on a throw, the EventHandle destructor
    // closes it instead.
    ReturnEventToCache(std::move(fenceEvent));
    // The GPU reached the value; a removed device is reported here too.
    GetCompletedFenceValue();
}

CommandQueueDX12::EventHandle CommandQueueDX12::GetEventFromCache() {
    {
        std::lock_guard lock(mEventMutex);
        // Taken last-in-first-out under the lock; creating a new event happens outside the lock so
        // other threads are not blocked.
        if (!mEvents.empty()) {
            EventHandle event(std::move(mEvents.back()));
            mEvents.pop_back();
            return event;
        }
    }
    HANDLE handle = CreateEventExA(nullptr, nullptr, 0, kEventAccess);
    if (handle == nullptr) {
        NQ_THROW("Failed to create an event for queue \"{}\"", GetName());
    }
    return EventHandle(handle);
}

void CommandQueueDX12::ReturnEventToCache(EventHandle event) {
    std::lock_guard lock(mEventMutex);
    mEvents.push_back(std::move(event));
}

ComPtr<ID3D12CommandAllocator> CommandQueueDX12::GetAllocatorFromCache() {
    // The completed value is read before locking, so allocators that finish meanwhile are simply
    // picked up on a later call.
    const uint64_t completed = GetCompletedFenceValue();
    std::lock_guard lock(mAllocatorMutex);
    // The most recently returned allocator whose work is done.
    for (auto it = mAllocators.rbegin(); it != mAllocators.rend(); ++it) {
        if (it->busyUntil <= completed) {
            ComPtr<ID3D12CommandAllocator> allocator = std::move(it->allocator);
            // std::next(it).base() turns the reverse iterator into the forward iterator of the
            // same element. Example: busyUntil values [3, 7, 2] with completed 5 take the 2; with
            // [3, 7], the 7 is skipped and the 3 is taken.
            mAllocators.erase(std::next(it).base());
            return allocator;
        }
    }
    ComPtr<ID3D12CommandAllocator> commandAllocator;
    NQ_DX12_DEVICE_CHECK(*mDevice,
                         mDevice->GetNativeDevice()->CreateCommandAllocator(
                             D3D12_COMMAND_LIST_TYPE_DIRECT, IID_PPV_ARGS(commandAllocator.ReleaseAndGetAddressOf())),
                         "mDevice.GetNativeDevice()->CreateCommandAllocator( D3D12_COMMAND_LIST_TYPE_DIRECT, "
                         "IID_PPV_ARGS(commandAllocator.ReleaseAndGetAddressOf()))");
    // Allocators are named "<queue name>: 0", "<queue name>: 1" and so on; the counter counts only
    // newly created allocators, not reused ones.
    SetDebugNameDX12(commandAllocator.Get(), fmt::format("{}: {}", GetName(), mAllocatorCounter));
    ++mAllocatorCounter;
    return commandAllocator;
}

void CommandQueueDX12::ReturnAllocatorToCache(ComPtr<ID3D12CommandAllocator> allocator, uint64_t busyUntil) {
    std::lock_guard lock(mAllocatorMutex);
    mAllocators.push_back({std::move(allocator), busyUntil});
}

size_t CommandQueueDX12::GetCachedAllocatorCount() const {
    std::lock_guard lock(mAllocatorMutex);
    return mAllocators.size();
}

bool CommandQueueCompletionEventDX12::IsComplete() {
    // Does not block, but throws like GetCompletedFenceValue when the device has been removed.
    return mCommandQueue->GetCompletedFenceValue() >= mFenceValue;
}

void CommandQueueCompletionEventDX12::Wait() { mCommandQueue->WaitForFenceValue(mFenceValue); }

}  // namespace nq::render
