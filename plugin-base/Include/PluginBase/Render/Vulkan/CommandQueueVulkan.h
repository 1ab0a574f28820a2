#pragma once

// A command queue of one rendering thread over the device's one VkQueue. Each
// queue has its own command pool, its own cache of command buffers (reused
// last in, first out) and its own timeline semaphore: the n-th Execute
// signals value n, and a completion event is that (semaphore, value) pair.
// No fences; submissions of different queues never wait for each other.
// Every vkQueueSubmit of the device happens under the device's submit mutex.
//
// A queue and its lists belong to one thread at a time and take no lock of
// their own. Destroying a queue waits for its last submission.

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include <volk.h>

#include <PluginBase/Render/CommandQueue.h>

namespace nq::render {

class DeviceVulkan;
class SwapChainVulkan;

// The pair (the queue's timeline semaphore, the value its submission
// signals) and nothing else: it does not refer to the command list, so it
// may be waited on after the list is gone. The queue outlives it.
class CommandQueueCompletionEventVulkan : public CommandQueueCompletionEvent {
public:
    CommandQueueCompletionEventVulkan(DeviceVulkan& device, VkSemaphore semaphore, uint64_t value);

    bool IsComplete() override;
    // Blocks until the semaphore reaches the value; runs no callbacks.
    void Wait() override;

    uint64_t GetValue() const noexcept { return mValue; }

private:
    DeviceVulkan& mDevice;
    VkSemaphore mSemaphore;
    uint64_t mValue;
};

class CommandQueueVulkan : public CommandQueue {
public:
    static constexpr std::string_view kTypeName = "CommandQueueVulkan";

    CommandQueueVulkan(DeviceVulkan& device, std::string_view name, uint32_t queueFamilyIndex, VkQueue queue,
                       std::mutex& submitMutex);
    ~CommandQueueVulkan() override;

    UniquePtr<CommandList> CreateCommandList(std::string_view name) override;
    // Makes a SwapChainVulkan presenting on this queue; a queue owns at most
    // one at a time. Throws nq::Exception "Only one swap chain can be owned
    // by a command queue." while another is alive.
    UniquePtr<SwapChain> CreateSwapChain(const SwapChainDescription& description) override;

    // The next submission also waits, at the colour-attachment-output stage,
    // on this binary semaphore (a swap-chain image becoming available).
    void SetNextSubmitWaitSemaphore(VkSemaphore semaphore) noexcept { mNextSubmitWait = semaphore; }
    // True, and forgotten, when `semaphore` is still waiting for a submission
    // to wait on it; false when one already did (or it was never set).
    bool TakeNextSubmitWaitSemaphore(VkSemaphore semaphore) noexcept;

    // Submits no commands: waits on `waitSemaphore` (when not null) at the
    // colour-attachment-output stage, signals the queue's timeline and the
    // binary `signalSemaphore` (when not null), and returns the timeline
    // value. The caller holds the device's submit mutex (a present follows
    // under the same lock).
    uint64_t SubmitSemaphoresLocked(VkSemaphore waitSemaphore, VkSemaphore signalSemaphore);

    // The swap chain presenting on this queue, or null. Kept by the swap
    // chain itself, which clears it when it is destroyed.
    SwapChainVulkan* GetSwapChain() const noexcept { return mSwapChain; }
    void SetSwapChain(SwapChainVulkan* swapChain) noexcept { mSwapChain = swapChain; }
    VkQueue GetNativeQueue() const noexcept { return mQueue; }

    // Used by CommandListVulkan only.
    VkCommandBuffer GetCommandBufferFromCache();
    void ReturnCommandBufferToCache(VkCommandBuffer commandBuffer);

    DeviceVulkan& GetDevice() const noexcept { return mDevice; }
    VkSemaphore GetSemaphore() const noexcept { return mSemaphore; }
    // The value the last Execute signals; 0 before the first.
    uint64_t GetLastSubmittedValue() const noexcept { return mNextValue - 1; }
    // Blocks until the semaphore has reached `value`.
    void WaitForValue(uint64_t value) const;

protected:
    // Ends the list's recording and submits it; a list is executed once.
    UniquePtr<CommandQueueCompletionEvent> DoExecute(CommandList& commandList) override;

private:
    void Cleanup() noexcept;

    DeviceVulkan& mDevice;
    uint32_t mQueueFamilyIndex;
    VkQueue mQueue;
    std::mutex* mSubmitMutex;
    VkCommandPool mCommandPool = VK_NULL_HANDLE;
    std::vector<VkCommandBuffer> mCommandBufferCache;
    VkSemaphore mSemaphore = VK_NULL_HANDLE;
    uint64_t mNextValue = 1;
    VkSemaphore mNextSubmitWait = VK_NULL_HANDLE;
    SwapChainVulkan* mSwapChain = nullptr;
};

}  // namespace nq::render
