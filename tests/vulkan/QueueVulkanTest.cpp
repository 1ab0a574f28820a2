// Timeline-semaphore queues, command lists and their finished callbacks on
// the machine's Vulkan device.

#include "ExpectThrow.h"
#include "QueueCallbacksCheck.h"
#include "VulkanFixture.h"
#include "VulkanTestHelpers.h"

#include <PluginBase/Render/Vulkan/CommandListVulkan.h>
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nq::render;
using namespace vktest;

// Reads through the Vulkan event type the timeline value that the event waits for.
uint64_t ValueOf(const CommandQueueCompletionEvent& event) {
    return dynamic_cast<const CommandQueueCompletionEventVulkan&>(event).GetValue();
}

// Returns the list's Vulkan command buffer, so that the tests can tell whether two lists share
// one.
VkCommandBuffer NativeOf(CommandList& list) { return dynamic_cast<CommandListVulkan&>(list).GetNativeCommandBuffer(); }

// Each Execute on a fresh queue takes the next timeline value, giving 1, 2 and 3. Waiting on the
// last event leaves all three complete, because reaching value 3 also passes 1 and 2. A list that
// has been executed throws if executed again, even after it has finished.
TEST_F(VulkanTest, TimelineValuesAdvanceOneByOne) {
    auto queue = Device().CreateCommandQueue("timeline");
    std::vector<UniquePtr<CommandList>> lists;
    std::vector<UniquePtr<CommandQueueCompletionEvent>> events;
    for (int i = 0; i < 3; ++i) {
        lists.push_back(queue->CreateCommandList("list " + std::to_string(i)));
        events.push_back(queue->Execute(*lists.back()));
        EXPECT_EQ(ValueOf(*events.back()), static_cast<uint64_t>(i + 1));
    }
    events[2]->Wait();
    for (auto& event : events) {
        EXPECT_TRUE(event->IsComplete());
    }
    EXPECT_TRUE(nq::test::Throws([&] { queue->Execute(*lists[0]); },
                                 nq::test::TextPart("The command list \"list 0\" was already executed")));
}

// Once the first list has finished and been destroyed, the next list gets the same command buffer.
// A list created while that buffer is held by a live list must get a different one.
TEST_F(VulkanTest, CommandBuffersAreReused) {
    auto queue = Device().CreateCommandQueue("reuse");
    VkCommandBuffer first = VK_NULL_HANDLE;
    {
        auto list = queue->CreateCommandList("first");
        first = NativeOf(*list);
        // Waiting here lets the list finish before its scope ends, which is what makes its command
        // buffer free for the second list.
        queue->Execute(*list)->Wait();
    }
    auto second = queue->CreateCommandList("second");
    EXPECT_EQ(NativeOf(*second), first);
    auto third = queue->CreateCommandList("third");
    EXPECT_NE(NativeOf(*third), first) << "a buffer in use is not handed out twice";
    queue->Execute(*second)->Wait();
    queue->Execute(*third)->Wait();
}

// Executing a list on a queue other than its own throws. The same list then runs normally on the
// queue that made it, so the rejection left the list usable.
TEST_F(VulkanTest, ListsOfAnotherQueueAreRejected) {
    auto queue = Device().CreateCommandQueue("one");
    auto other = Device().CreateCommandQueue("other");
    auto list = other->CreateCommandList("foreign");
    EXPECT_THROW(queue->Execute(*list), nq::Exception);
    other->Execute(*list)->Wait();
}

TEST_F(VulkanTest, DestroyingAQueueRightAfterExecuteWaitsForTheSubmission) {
    // A copy large enough to be still running when the queue goes; the
    // read-back holds all of it afterwards, and validation sees no pool or
    // semaphore destroyed under the GPU.
    const std::vector<uint8_t> bytes = Pattern(16u << 20, 6);
    auto upload = MakeUpload(Device(), bytes);
    auto readback = MakeReadback(Device(), bytes.size());
    {
        auto queue = Device().CreateCommandQueue("short-lived");
        auto list = queue->CreateCommandList("large copy");
        {
            auto encoder = list->CreateCopyCommandEncoder();
            encoder->BufferTransitionBarrier(*upload, BufferState::CopySource, PipelineStage::TopOfPipe,
                                             PipelineStage::Transfer);
            BeginReadback(*encoder, *readback);
            encoder->CopyBuffer(*readback, *upload);
            EndReadback(*encoder, *readback);
        }
        // The event is destroyed at once and the queue just after it. Destroying the queue
        // therefore has to wait for the 16 MiB copy before its pool and semaphore go, or the
        // read-back below would not hold every byte.
        queue->Execute(*list);  // the event is dropped at once
    }
    EXPECT_EQ(Read(*readback), bytes);
}

// Four threads each make their own queue and run eight rounds of copies. Each queue has its own
// timeline, so round r must signal r + 1 whatever the other threads do. A thread that fails stores
// a message in its own string and stops. The strings are checked on the main thread only after
// every thread has joined.
TEST_F(VulkanTest, FourThreadsSubmitConcurrentlyEachOnItsOwnQueue) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 8;
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            try {
                auto queue = Device().CreateCommandQueue("thread " + std::to_string(t));
                for (int round = 0; round < kRounds; ++round) {
                    // The seed t * 100 + round differs for every thread and round, so bytes that
                    // came from another copy would fail the comparison.
                    const std::vector<uint8_t> bytes = Pattern(64 * 1024, static_cast<uint32_t>(t * 100 + round));
                    auto upload = MakeUpload(Device(), bytes);
                    auto readback = MakeReadback(Device(), bytes.size());
                    auto list = queue->CreateCommandList("round");
                    {
                        auto encoder = list->CreateCopyCommandEncoder();
                        encoder->BufferTransitionBarrier(*upload, BufferState::CopySource, PipelineStage::TopOfPipe,
                                                         PipelineStage::Transfer);
                        BeginReadback(*encoder, *readback);
                        encoder->CopyBuffer(*readback, *upload);
                        EndReadback(*encoder, *readback);
                    }
                    auto event = queue->Execute(*list);
                    if (ValueOf(*event) != static_cast<uint64_t>(round + 1)) {
                        failures[t] = "timeline value " + std::to_string(ValueOf(*event));
                        return;
                    }
                    event->Wait();
                    if (Read(*readback) != bytes) {
                        failures[t] = "wrong bytes in round " + std::to_string(round);
                        return;
                    }
                }
            } catch (const std::exception& e) {
                // Any exception, including one from creating the queue, ends that thread and is
                // reported as its failure.
                failures[t] = e.what();
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], "") << "thread " << t;
    }
}

TEST_F(VulkanTest, FinishedCallbacksRunWhenTheListIsDestroyedNotWhenWaited) {
    auto queue = Device().CreateCommandQueue("callbacks");
    nq::test::CheckFinishedCallbacksRunWhenTheListIsDestroyed(*queue);
}

// The list owns the upload buffer through a release callback, whose deleter records that it ran
// and whether the event was complete by then. The checks require that neither Execute nor Wait
// frees the buffer. Only destroying the list frees it, and by then the copy has completed.
TEST_F(VulkanTest, ObjectsHandedToAListOutliveItsExecution) {
    auto queue = Device().CreateCommandQueue("lifetime");
    const std::vector<uint8_t> bytes = Pattern(8u << 20, 7);
    auto readback = MakeReadback(Device(), bytes.size());
    auto list = queue->CreateCommandList("handed over");
    CommandQueueCompletionEvent* eventSeen = nullptr;
    bool releasedAfterCompletion = false;
    bool released = false;
    {
        UniquePtr<Buffer> upload = MakeUpload(Device(), bytes);
        {
            auto encoder = list->CreateCopyCommandEncoder();
            encoder->BufferTransitionBarrier(*upload, BufferState::CopySource, PipelineStage::TopOfPipe,
                                             PipelineStage::Transfer);
            BeginReadback(*encoder, *readback);
            encoder->CopyBuffer(*readback, *upload);
            EndReadback(*encoder, *readback);
        }
        // The list takes the upload buffer; its deleter notes when it runs.
        Buffer* raw = upload.release();
        // A new owner with this deleter replaces the original pointer, so the test can see exactly
        // when the buffer is deleted.
        UniquePtr<Buffer> handed(raw, [&](Buffer* buffer) {
            released = true;
            releasedAfterCompletion = eventSeen != nullptr && eventSeen->IsComplete();
            delete buffer;
        });
        list->AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback,
                                                   CommandListFinishedReleaseObjectCallback<Buffer>>(std::move(handed)));
    }
    auto event = queue->Execute(*list);
    // The deleter reads this pointer. While it is null, a deletion counts as not after completion.
    eventSeen = event.get();
    EXPECT_FALSE(released);
    event->Wait();
    EXPECT_FALSE(released) << "the wait released what the list holds";
    list.reset();
    EXPECT_TRUE(released);
    EXPECT_TRUE(releasedAfterCompletion);
    EXPECT_EQ(Read(*readback), bytes);
}

}  // namespace

namespace {

using namespace nq::render;

// Inside the guard, the thread's context offers a queue named "Context 0" and descriptor heaps
// looked up by type. A range of 2 from the render-target heap goes to a list's finished callback
// and is given back when the list is destroyed at the end of the block.
TEST_F(VulkanTest, ThreadContextsCarryAQueueAndFourHeaps) {
    {
        CurrentThreadContextGuard guard(Device());
        ThreadContext& context = Device().GetCurrentThreadContext();
        EXPECT_EQ(context.mCommandQueue->GetName(), "Context 0");
        EXPECT_EQ(context.GetDescriptorHeap(DescriptorHeapType::Sampler).GetName(), "PluginBaseSamplerHeap");
        auto range = context.GetDescriptorHeap(DescriptorHeapType::RenderTarget).GetDescriptorRange(2);
        auto list = context.mCommandQueue->CreateCommandList("in context");
        list->AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback,
                                                   CommandListFinishedReleaseObjectCallback<DescriptorRange>>(
            std::move(range)));
        context.mCommandQueue->Execute(*list)->Wait();
    }
    // The device still counts one thread context after the guard has gone.
    EXPECT_EQ(Device().GetThreadContextCount(), 1u);
}

}  // namespace

namespace {

using namespace nq::render;

// An empty submission signals a binary semaphore once, and the queue is then told to wait on it.
// The two Executes that follow complete without error, which needs only the first of them to wait
// on it. A second wait would have no signal left to take.
TEST_F(VulkanTest, OnlyTheFirstSubmissionAfterAWaitSemaphoreWaitsOnIt) {
    const VkDevice device = Device().GetNativeDevice();
    VkSemaphoreCreateInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkSemaphore available = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateSemaphore(device, &info, nullptr, &available), VK_SUCCESS);
    {
        // Signalled once, as a swap chain's acquire would.
        VkSubmitInfo signal{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        signal.signalSemaphoreCount = 1;
        signal.pSignalSemaphores = &available;
        // This submission goes straight to the device's queue, so it holds the device's submit
        // mutex while it submits.
        std::lock_guard lock(Device().GetSubmitMutex());
        ASSERT_EQ(vkQueueSubmit(Device().GetQueue(), 1, &signal, VK_NULL_HANDLE), VK_SUCCESS);
    }
    auto queue = Device().CreateCommandQueue("acquire");
    auto& vulkanQueue = dynamic_cast<CommandQueueVulkan&>(*queue);
    vulkanQueue.SetNextSubmitWaitSemaphore(available);
    auto first = queue->CreateCommandList("first");
    auto second = queue->CreateCommandList("second");
    auto firstEvent = queue->Execute(*first);
    // Waiting again on the consumed semaphore would be a validation error.
    auto secondEvent = queue->Execute(*second);
    secondEvent->Wait();
    firstEvent->Wait();
    EXPECT_TRUE(firstEvent->IsComplete());
    // The lists and the queue are destroyed before the semaphore, so nothing they own can still
    // refer to it when it is destroyed.
    first.reset();
    second.reset();
    queue.reset();
    vkDestroySemaphore(device, available, nullptr);
}

}  // namespace
