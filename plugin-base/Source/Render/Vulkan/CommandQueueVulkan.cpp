/*
 * Implements a Vulkan command queue that submits command lists and tracks their completion on one
 * timeline semaphore owned by the queue. Each submission signals the next timeline value, and the
 * completion events and WaitForValue compare against or wait on that value. A single binary
 * semaphore can be queued as a wait for the next submission, and TakeNextSubmitWaitSemaphore lets
 * a caller claim it so DoExecute does not wait on it. The queue also owns the command pool that
 * backs its command lists and keeps ended buffers in a cache for reuse. Submission through
 * DoExecute holds the submit mutex shared with the device.
 */
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>

#include <array>
#include <memory>

#include <PluginBase/ErrorReport.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/SwapChain.h>
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/SwapChainVulkan.h>

namespace nq::render {

CommandQueueCompletionEventVulkan::CommandQueueCompletionEventVulkan(DeviceVulkan& device, VkSemaphore semaphore,
                                                                     uint64_t value)
    : mDevice(device), mSemaphore(semaphore), mValue(value) {}

// Polls without blocking: the event is done once the queue's timeline counter has reached the
// value its submission signals, so value 3 with a counter of 2 is still pending.
bool CommandQueueCompletionEventVulkan::IsComplete() {
    uint64_t counter = 0;
    // A failed read leaves the counter at 0: not complete.
    mDevice.GetSemaphoreCounterValue()(mDevice.GetNativeDevice(), mSemaphore, &counter);
    return counter >= mValue;
}

// Blocks the calling thread until the timeline reaches mValue; the UINT64_MAX timeout means there
// is no time limit.
void CommandQueueCompletionEventVulkan::Wait() {
    VkSemaphoreWaitInfo waitInfo{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    waitInfo.semaphoreCount = 1;
    waitInfo.pSemaphores = &mSemaphore;
    waitInfo.pValues = &mValue;
    const VkDevice device = mDevice.GetNativeDevice();
    NQ_VK_CHECK(mDevice.GetWaitSemaphores()(device, &waitInfo, UINT64_MAX),
                "vkWaitSemaphores(mDevice, &waitInfo, UINT64_MAX)");
}

CommandQueueVulkan::CommandQueueVulkan(DeviceVulkan& device, std::string_view name, uint32_t queueFamilyIndex,
                                       VkQueue queue, std::mutex& submitMutex)
    : CommandQueue(name), mDevice(device), mQueueFamilyIndex(queueFamilyIndex), mQueue(queue),
      mSubmitMutex(&submitMutex) {
    // The destructor does not run when a constructor throws, so the catch below releases whatever
    // was created before the failure and then rethrows.
    try {
        const VkDevice vkDevice = mDevice.GetNativeDevice();
        VkCommandPoolCreateInfo cmdPoolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        // Lets each cached command buffer be reset and recorded again on its own, without
        // resetting the whole pool.
        cmdPoolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        cmdPoolInfo.queueFamilyIndex = mQueueFamilyIndex;
        NQ_VK_CHECK(vkCreateCommandPool(vkDevice, &cmdPoolInfo, nullptr, &mCommandPool),
                    "vkCreateCommandPool(device, &cmdPoolInfo, nullptr, &mCommandPool)");

        VkSemaphoreTypeCreateInfo typeInfo{VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO};
        typeInfo.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
        typeInfo.initialValue = 0;
        VkSemaphoreCreateInfo semaphoreCreateInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
        semaphoreCreateInfo.pNext = &typeInfo;
        NQ_VK_CHECK(vkCreateSemaphore(vkDevice, &semaphoreCreateInfo, nullptr, &mSemaphore),
                    "vkCreateSemaphore(device, &semaphoreCreateInfo, nullptr, &mSemaphore)");
        // The timeline starts at 0, so the first submission signals 1 and a counter of 0 means
        // nothing has finished yet.
        mNextValue = 1;
    } catch (...) {
        Cleanup();
        throw;
    }
}

CommandQueueVulkan::~CommandQueueVulkan() { Cleanup(); }

void CommandQueueVulkan::Cleanup() noexcept {
    const VkDevice vkDevice = mDevice.GetNativeDevice();
    // ReportExceptions keeps a failed wait from leaving this noexcept method; the semaphore and
    // pool are destroyed below either way.
    ReportExceptions([&] {
        if (mSemaphore != VK_NULL_HANDLE) {
            // The last submission may still run and signal the semaphore.
            const uint64_t lastValue = mNextValue - 1;
            VkSemaphoreWaitInfo waitInfo{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
            waitInfo.semaphoreCount = 1;
            waitInfo.pSemaphores = &mSemaphore;
            waitInfo.pValues = &lastValue;
            NQ_VK_CHECK(mDevice.GetWaitSemaphores()(vkDevice, &waitInfo, UINT64_MAX),
                        "vkWaitSemaphores(device, &waitInfo, UINT64_MAX)");
        }
    });
    if (mSemaphore != VK_NULL_HANDLE) {
        vkDestroySemaphore(vkDevice, mSemaphore, nullptr);
        mSemaphore = VK_NULL_HANDLE;
    }
    if (mCommandPool != VK_NULL_HANDLE) {
        // Frees every command buffer of the pool, cached or not.
        vkDestroyCommandPool(vkDevice, mCommandPool, nullptr);
        mCommandPool = VK_NULL_HANDLE;
    }
    // The cached handles belonged to the destroyed pool and would be dangling.
    mCommandBufferCache.clear();
}

UniquePtr<CommandList> CommandQueueVulkan::CreateCommandList(std::string_view name) {
    return MakeUnique<CommandList, CommandListVulkan>(mDevice, *this, name);
}

UniquePtr<SwapChain> CommandQueueVulkan::CreateSwapChain(const SwapChainDescription& description) {
    // Checked before the new one is made: a second surface and swap chain on
    // a window that already has one would be refused by the driver anyway.
    if (mSwapChain != nullptr) {
        NQ_THROW("Only one swap chain can be owned by a command queue.");
    }
    auto swapChain = std::make_unique<SwapChainVulkan>(mDevice, *this, description);
    // The queue keeps a raw pointer while ownership moves to the caller through the returned
    // UniquePtr.
    mSwapChain = swapChain.get();
    return UniquePtr<SwapChain>(swapChain.release(), [](SwapChain* object) { delete object; });
}

// Returns true and clears the pending wait only when the given semaphore is the one queued for the
// next submission; a null handle or any other semaphore leaves it in place and returns false.
bool CommandQueueVulkan::TakeNextSubmitWaitSemaphore(VkSemaphore semaphore) noexcept {
    if (semaphore == VK_NULL_HANDLE || mNextSubmitWait != semaphore) {
        return false;
    }
    mNextSubmitWait = VK_NULL_HANDLE;
    return true;
}

// Submits no command buffers, only semaphore operations: it may wait on a binary semaphore and
// signals the timeline at the next value, plus an optional binary semaphore. Unlike DoExecute it
// does not lock mSubmitMutex itself.
uint64_t CommandQueueVulkan::SubmitSemaphoresLocked(VkSemaphore waitSemaphore, VkSemaphore signalSemaphore) {
    const uint64_t value = mNextValue;
    const uint64_t waitValue = 0;  // ignored for binary semaphores
    // The timeline first; the binary semaphore, when there is one, after it.
    const std::array<uint64_t, 2> signalValues = {value, 0};
    const std::array<VkSemaphore, 2> signalSemaphores = {mSemaphore, signalSemaphore};
    // With no binary semaphore only the first array entry, the timeline, is passed.
    const uint32_t signalCount = signalSemaphore != VK_NULL_HANDLE ? 2u : 1u;
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;

    VkTimelineSemaphoreSubmitInfo timelineInfo{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
    timelineInfo.signalSemaphoreValueCount = signalCount;
    timelineInfo.pSignalSemaphoreValues = signalValues.data();
    VkSubmitInfo signalSubmit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    signalSubmit.pNext = &timelineInfo;
    if (waitSemaphore != VK_NULL_HANDLE) {
        timelineInfo.waitSemaphoreValueCount = 1;
        timelineInfo.pWaitSemaphoreValues = &waitValue;
        signalSubmit.waitSemaphoreCount = 1;
        signalSubmit.pWaitSemaphores = &waitSemaphore;
        signalSubmit.pWaitDstStageMask = &waitStage;
    }
    signalSubmit.signalSemaphoreCount = signalCount;
    signalSubmit.pSignalSemaphores = signalSemaphores.data();
    const VkQueue presentQueue = mQueue;
    NQ_VK_CHECK(vkQueueSubmit(presentQueue, 1, &signalSubmit, VK_NULL_HANDLE),
                "vkQueueSubmit(presentQueue, 1, &signalSubmit, VK_NULL_HANDLE)");
    // Advanced only after the submit call returns, so the returned value matches what was
    // signalled.
    ++mNextValue;
    return value;
}

// Ends recording of the list, submits it with the pending binary wait if any, signals the next
// timeline value and returns an event for that value.
UniquePtr<CommandQueueCompletionEvent> CommandQueueVulkan::DoExecute(CommandList& commandList) {
    auto& list = NQ_CHECKED_CAST(CommandListVulkan, commandList);
    // Lists from another queue carry command buffers from another pool and timeline, so they are
    // refused.
    if (&list.GetQueue() != this) {
        NQ_THROW("The command list \"{}\" was created by another command queue than \"{}\"", list.GetName(),
                 GetName());
    }
    // Checked before vkEndCommandBuffer so a list is never ended twice.
    if (list.IsSubmitted()) {
        NQ_THROW("The command list \"{}\" was already executed", list.GetName());
    }
    const VkCommandBuffer commandBuffer = list.GetNativeCommandBuffer();
    NQ_VK_CHECK(vkEndCommandBuffer(commandBuffer), "vkEndCommandBuffer(commandBuffer)");

    const uint64_t value = mNextValue;
    const uint64_t waitValue = 0;  // ignored for the binary semaphore
    // The submission may start early and only holds the colour attachment output stage until the
    // binary semaphore is signalled.
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    const VkSemaphore waitSemaphore = mNextSubmitWait;

    VkTimelineSemaphoreSubmitInfo timelineInfo{VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO};
    timelineInfo.signalSemaphoreValueCount = 1;
    timelineInfo.pSignalSemaphoreValues = &value;
    VkSubmitInfo submitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submitInfo.pNext = &timelineInfo;
    if (waitSemaphore != VK_NULL_HANDLE) {
        timelineInfo.waitSemaphoreValueCount = 1;
        timelineInfo.pWaitSemaphoreValues = &waitValue;
        submitInfo.waitSemaphoreCount = 1;
        submitInfo.pWaitSemaphores = &waitSemaphore;
        submitInfo.pWaitDstStageMask = &waitStage;
    }
    submitInfo.commandBufferCount = 1;
    submitInfo.pCommandBuffers = &commandBuffer;
    submitInfo.signalSemaphoreCount = 1;
    submitInfo.pSignalSemaphores = &mSemaphore;
    {
        std::lock_guard lock(*mSubmitMutex);
        NQ_VK_CHECK(vkQueueSubmit(mQueue, 1, &submitInfo, VK_NULL_HANDLE),
                    "vkQueueSubmit(mQueue, 1, &submitInfo, VK_NULL_HANDLE)");
    }
    // Only a submission that happened advances the timeline: a failed one
    // leaves nothing to wait for.
    ++mNextValue;
    // The pending wait is consumed by this submission, so the next one does not wait on it again.
    mNextSubmitWait = VK_NULL_HANDLE;
    list.MarkSubmitted(value);
    return MakeUnique<CommandQueueCompletionEvent, CommandQueueCompletionEventVulkan>(mDevice, mSemaphore, value);
}

// Hands out the most recently returned buffer first; only when the cache is empty does it allocate
// one new primary buffer from the queue's pool.
VkCommandBuffer CommandQueueVulkan::GetCommandBufferFromCache() {
    if (!mCommandBufferCache.empty()) {
        const VkCommandBuffer commandBuffer = mCommandBufferCache.back();
        mCommandBufferCache.pop_back();
        return commandBuffer;
    }
    VkCommandBufferAllocateInfo info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    info.commandPool = mCommandPool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    const VkDevice device = mDevice.GetNativeDevice();
    NQ_VK_CHECK(vkAllocateCommandBuffers(device, &info, &commandBuffer),
                "vkAllocateCommandBuffers(device, &info, &commandBuffer)");
    return commandBuffer;
}

void CommandQueueVulkan::ReturnCommandBufferToCache(VkCommandBuffer commandBuffer) {
    mCommandBufferCache.push_back(commandBuffer);
}

// Blocks without time limit until the timeline reaches value; a value already reached, such as 0,
// returns at once.
void CommandQueueVulkan::WaitForValue(uint64_t value) const {
    VkSemaphoreWaitInfo waitInfo{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    waitInfo.semaphoreCount = 1;
    waitInfo.pSemaphores = &mSemaphore;
    waitInfo.pValues = &value;
    const VkDevice device = mDevice.GetNativeDevice();
    NQ_VK_CHECK(mDevice.GetWaitSemaphores()(device, &waitInfo, UINT64_MAX),
                "vkWaitSemaphores(device, &waitInfo, UINT64_MAX)");
}

}  // namespace nq::render
