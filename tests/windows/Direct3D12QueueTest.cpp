// The command queue and command lists against Wine's real queue and fence:
// fence values, completion events waited in any order and from another
// thread, allocators lent again only after their work, finished callbacks
// run once and in order, and a list destroyed while the GPU still runs it.
//
// Submissions that must stay in flight wait on the GPU for a fence that the
// test signals from the CPU when it chooses, so nothing here depends on
// timing.

#include "Direct3D12Fixture.h"
#include "ExpectThrow.h"
#include "WaitUntil.h"

#include <PluginBase/Render/DX12/CommandListDX12.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>

#include <d3d12.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <future>
#include <tuple>

namespace {

using namespace d3d12test;
using Microsoft::WRL::ComPtr;

class Direct3D12QueueTest : public Direct3D12Fixture {
protected:
    void SetUp() override {
        Direct3D12Fixture::SetUp();
        mQueue = Device().CreateCommandQueue("queue");
        mQueueDX12 = dynamic_cast<CommandQueueDX12*>(mQueue.get());
        ASSERT_NE(mQueueDX12, nullptr);
        ASSERT_HRESULT_SUCCEEDED(Native()->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_PPV_ARGS(&mGate)));
    }
    void TearDown() override {
        // Whatever a failed check left waiting on the gate may go on.
        if (mGate) {
            mGate->Signal(1);
        }
        mQueue.reset();
        Direct3D12Fixture::TearDown();
    }

    // Makes the queue's later submissions wait on the GPU until OpenGate.
    void CloseGate() { ASSERT_HRESULT_SUCCEEDED(mQueueDX12->GetNativeQueue()->Wait(mGate.Get(), 1)); }
    void OpenGate() { ASSERT_HRESULT_SUCCEEDED(mGate->Signal(1)); }

    // A list copying `bytes` into a new read-back buffer.
    struct Copy {
        std::vector<uint8_t> bytes;
        UniquePtr<Buffer> upload;
        UniquePtr<Buffer> readback;
        UniquePtr<CommandList> list;
    };
    Copy RecordCopy(size_t size, uint32_t seed) {
        Copy copy;
        copy.bytes = Pattern(size, seed);
        copy.upload = MakeUpload(Device(), copy.bytes);
        copy.readback = MakeReadback(Device(), size);
        copy.list = mQueue->CreateCommandList("copy");
        auto encoder = copy.list->CreateCopyCommandEncoder();
        encoder->CopyBuffer(*copy.readback, *copy.upload);
        encoder->EndEncoding();
        return copy;
    }

    UniquePtr<CommandQueue> mQueue;
    CommandQueueDX12* mQueueDX12 = nullptr;
    ComPtr<ID3D12Fence> mGate;
};

TEST_F(Direct3D12QueueTest, EventsCompleteWithTheirSubmissionAndMayBeWaitedInAnyOrder) {
    EXPECT_EQ(mQueueDX12->GetNextFenceValue(), 1u);
    EXPECT_EQ(mQueueDX12->GetCompletedFenceValue(), 0u);
    std::vector<Copy> copies;
    std::vector<UniquePtr<CommandQueueCompletionEvent>> events;
    CloseGate();
    for (uint32_t i = 0; i < 3; ++i) {
        copies.push_back(RecordCopy(1024 * (i + 1), 20 + i));
        events.push_back(mQueue->Execute(*copies.back().list));
        EXPECT_EQ(dynamic_cast<CommandQueueCompletionEventDX12&>(*events.back()).GetFenceValue(), i + 1);
    }
    EXPECT_EQ(mQueueDX12->GetNextFenceValue(), 4u);
    for (auto& event : events) {
        EXPECT_FALSE(event->IsComplete()) << "the GPU waits at the gate";
    }
    OpenGate();
    events[2]->Wait();
    EXPECT_TRUE(events[2]->IsComplete());
    // A later submission done means the earlier ones on the queue are too.
    EXPECT_TRUE(events[0]->IsComplete());
    EXPECT_TRUE(events[1]->IsComplete());
    events[0]->Wait();
    events[1]->Wait();
    events[1]->Wait();
    EXPECT_EQ(mQueueDX12->GetCompletedFenceValue(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Read(*copies[i].readback), copies[i].bytes) << i;
    }
    EXPECT_TRUE(nq::test::Throws([&] { mQueue->Execute(*copies[0].list); },
                                 "Command list \"copy\" was submitted already"));
}

TEST_F(Direct3D12QueueTest, AWaiterThreadReturnsOnceTheGpuHasPassedTheSubmission) {
    Copy copy = RecordCopy(4096, 9);
    CloseGate();
    auto event = mQueue->Execute(*copy.list);
    auto waiter = std::async(std::launch::async, [&] {
        event->Wait();
        return Read(*copy.readback);
    });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the waiter returned while the GPU was held at the gate";
    OpenGate();
    EXPECT_EQ(waiter.get(), copy.bytes);
    EXPECT_TRUE(event->IsComplete());
}

TEST_F(Direct3D12QueueTest, FinishedCallbacksRunOnceInOrderAfterTheWorkEvenWhenTheListGoesFirst) {
    Copy copy = RecordCopy(2048, 4);
    std::vector<std::string> calls;
    std::atomic<bool> gpuDoneAtCallback{false};
    UniquePtr<CommandQueueCompletionEvent> event;
    copy.list->AddFinishedCallback([&] {
        calls.push_back("first");
        gpuDoneAtCallback = event->IsComplete();
    });
    struct Object : CommandListFinishedCallback {
        explicit Object(std::vector<std::string>& calls) : mCalls(&calls) {}
        void OnFinished() override { mCalls->push_back("object"); }
        std::vector<std::string>* mCalls;
    };
    copy.list->AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback, Object>(calls));
    copy.list->AddFinishedCallback([&] { calls.push_back("second"); });
    CloseGate();
    event = mQueue->Execute(*copy.list);

    // The list is destroyed on another thread while the GPU is held: the
    // destruction waits for the submission before anything is released.
    auto destroyer = std::async(std::launch::async, [&] { copy.list.reset(); });
    EXPECT_EQ(destroyer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
        << "the list was destroyed while its submission ran";
    EXPECT_TRUE(calls.empty()) << "callbacks ran before the GPU finished";
    OpenGate();
    destroyer.get();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "object"}));
    EXPECT_TRUE(gpuDoneAtCallback);
    // The event outlives its list.
    event->Wait();
    EXPECT_EQ(Read(*copy.readback), copy.bytes);
}

TEST_F(Direct3D12QueueTest, AllocatorsAreLentAgainOnlyAfterTheGpuPassedTheirWork) {
    // Two lists alive at once take two allocators; destroyed, both return.
    {
        Copy first = RecordCopy(256, 1);
        Copy second = RecordCopy(256, 2);
        EXPECT_EQ(mQueueDX12->GetCachedAllocatorCount(), 0u);
        mQueue->Execute(*first.list)->Wait();
        mQueue->Execute(*second.list)->Wait();
    }
    EXPECT_EQ(mQueueDX12->GetCachedAllocatorCount(), 2u);

    // Frame after frame on one list at a time: a cached allocator is reset
    // and recorded into again, and every frame's bytes arrive.
    for (uint32_t frame = 0; frame < 4; ++frame) {
        Copy copy = RecordCopy(512, 30 + frame);
        EXPECT_EQ(mQueueDX12->GetCachedAllocatorCount(), 1u);
        mQueue->Execute(*copy.list)->Wait();
        EXPECT_EQ(Read(*copy.readback), copy.bytes) << frame;
    }
    EXPECT_EQ(mQueueDX12->GetCachedAllocatorCount(), 2u);

    // An allocator given back with a fence value the GPU has not passed is
    // not lent until it has.
    CloseGate();
    Copy held = RecordCopy(512, 50);
    auto event = mQueue->Execute(*held.list);
    const uint64_t heldValue = dynamic_cast<CommandListDX12&>(*held.list).GetSubmittedFenceValue();
    ComPtr<ID3D12CommandAllocator> busy = mQueueDX12->GetAllocatorFromCache();
    mQueueDX12->ReturnAllocatorToCache(busy, heldValue);
    ComPtr<ID3D12CommandAllocator> free = mQueueDX12->GetAllocatorFromCache();
    ComPtr<ID3D12CommandAllocator> fresh = mQueueDX12->GetAllocatorFromCache();
    EXPECT_NE(free.Get(), busy.Get());
    EXPECT_NE(fresh.Get(), busy.Get()) << "lent while the GPU had not passed its work";
    EXPECT_NE(fresh.Get(), free.Get());
    OpenGate();
    event->Wait();
    EXPECT_EQ(mQueueDX12->GetAllocatorFromCache().Get(), busy.Get());
    EXPECT_EQ(Read(*held.readback), held.bytes);
    mQueueDX12->ReturnAllocatorToCache(std::move(busy), 0);
    mQueueDX12->ReturnAllocatorToCache(std::move(free), 0);
    mQueueDX12->ReturnAllocatorToCache(std::move(fresh), 0);
}

// Two threads rendering at once get a render context each, with the queue
// and the four heaps of the device's sizes made by the runtime, and each
// context's queue carries its own thread's work.
TEST_F(Direct3D12QueueTest, RenderingThreadsGetContextsOfTheirOwn) {
    std::promise<void> bothBound;
    std::shared_future<void> bound = bothBound.get_future().share();
    std::atomic<int> count{0};
    auto render = [&](uint32_t seed) {
        CurrentThreadContextGuard guard(Device());
        if (++count == 2) {
            bothBound.set_value();
        }
        const bool together = bound.wait_for(nq::test::kSlowMachineWait) == std::future_status::ready;
        ThreadContext& context = Device().GetCurrentThreadContext();
        std::vector<uint32_t> sizes;
        for (const auto& heap : context.mDescriptorHeaps) {
            sizes.push_back(dynamic_cast<DescriptorHeapDX12&>(*heap).GetNativeHeap()->GetDesc().NumDescriptors);
        }
        const std::vector<uint8_t> bytes = Pattern(1024, seed);
        auto upload = MakeUpload(Device(), bytes);
        auto readback = MakeReadback(Device(), bytes.size());
        SubmitCopy(*context.mCommandQueue, [&](CopyCommandEncoder& encoder) { encoder.CopyBuffer(*readback, *upload); });
        return std::make_tuple(context.mCommandQueue->GetName(), sizes, Read(*readback) == bytes, together);
    };
    auto first = std::async(std::launch::async, render, 1);
    auto second = std::async(std::launch::async, render, 2);
    const auto [firstName, firstSizes, firstArrived, firstTogether] = first.get();
    const auto [secondName, secondSizes, secondArrived, secondTogether] = second.get();
    ASSERT_TRUE(firstTogether && secondTogether)
        << "the two threads did not hold their contexts at once within " << nq::test::kSlowMachineWait.count() << " s";
    EXPECT_NE(firstName, secondName);
    for (const std::string& name : {firstName, secondName}) {
        EXPECT_TRUE(name == "Context 0" || name == "Context 1") << name;
    }
    EXPECT_EQ(firstSizes, (std::vector<uint32_t>{1024, 32, 32, 128}));
    EXPECT_EQ(secondSizes, firstSizes);
    EXPECT_TRUE(firstArrived);
    EXPECT_TRUE(secondArrived);
    EXPECT_EQ(Device().GetThreadContextCount(), 2u);
}

}  // namespace
