// Direct3D 12 queues, fences, completion events and command lists on the
// recording device, whose GPU reaches the fence signals when the test says so.

#include <PluginBase/Render/DX12/CommandListDX12.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <utf8.h>

#include <PluginBase/ErrorReport.h>

#include "ExpectThrow.h"
#include "QueueCallbacksCheck.h"
#include "RecordingFixture.h"

namespace nq::test {
namespace {

using namespace nq::render;

// Each test starts from a fresh render with one queue named "Context 0"; the journal records every
// device call, and fence signals complete at once unless HoldTheGpu has been called.
class QueueDX12Test : public RecordingDX12Test {
protected:
    void SetUp() override {
        MakeRender();
        mQueue = Device().CreateCommandQueue("Context 0");
    }
    // Pending signals are completed before the queue is released, because destroying a queue waits
    // for its work and would otherwise block; the queue also goes before the base TearDown, which
    // expects no live Direct3D 12 objects once the render is gone.
    void TearDown() override {
        Journal().autoComplete = true;
        Journal().CompletePending();
        mQueue.reset();
        RecordingDX12Test::TearDown();
    }
    // Downcast to reach members that only the DX12 queue has; dynamic_cast on a reference throws
    // std::bad_cast if the queue is of another type.
    CommandQueueDX12& Queue() { return dynamic_cast<CommandQueueDX12&>(*mQueue); }
    // Until the test completes them, signals stay pending.
    void HoldTheGpu() { Journal().autoComplete = false; }

    // Owned by the test and reset in TearDown, before the render it was made from.
    UniquePtr<CommandQueue> mQueue;
};

// Object names reach the device as wide text converted exactly from UTF-8;
// a name that is not UTF-8 fails the creation instead of being altered.
TEST_F(QueueDX12Test, ObjectNamesAreConvertedExactlyFromUtf8) {
    // Names are counted from here on, since the fixture's own queue and its fence are already in
    // the journal.
    const size_t before = Journal().names.size();
    auto queue = Device().CreateCommandQueue("Kontext \xC3\xBC \xF0\x9D\x84\x9E");
    const std::wstring expected = L"Kontext \u00FC \U0001D11E";
    // Creating one queue names two objects, the queue and its fence, and both get the same
    // converted text.
    ASSERT_EQ(Journal().names.size(), before + 2);
    EXPECT_EQ(Journal().names[before], expected);      // the queue
    EXPECT_EQ(Journal().names[before + 1], expected);  // its fence
    // A byte that cannot start a UTF-8 sequence makes creation throw utf8::exception.
    EXPECT_THROW((void)Device().CreateCommandQueue("Kontext \xFF"), utf8::exception);
}

// A fresh queue's fence has completed 0 and will signal 1 next, and each Execute signals the
// following value, so two submissions give signals 1 then 2; executions records each list's name
// in submission order.
TEST_F(QueueDX12Test, ANewQueueSignalsOneThenTwo) {
    EXPECT_EQ(Queue().GetNextFenceValue(), 1u);
    EXPECT_EQ(Queue().GetCompletedFenceValue(), 0u);
    auto first = mQueue->CreateCommandList("first");
    auto firstEvent = mQueue->Execute(*first);
    firstEvent->Wait();
    auto second = mQueue->CreateCommandList("second");
    auto secondEvent = mQueue->Execute(*second);
    secondEvent->Wait();
    EXPECT_EQ(Journal().signals, (std::vector<uint64_t>{1, 2}));
    ASSERT_EQ(Journal().executions.size(), 2u);
    EXPECT_EQ(Journal().executions[0], std::vector<std::wstring>{L"first"});
    // Execute closes the native command list before it submits it.
    EXPECT_TRUE(nq::d3d12::recording::IsClosed(dynamic_cast<CommandListDX12&>(*first).GetNativeCommandList()));
}

// Waiting on an earlier submission must not signal its value again once a
// later one has signalled a higher value: the fence never moves back.
TEST_F(QueueDX12Test, FenceValuesOverTwoListsInFlightAndWaitsOutOfOrder) {
    // While signals are held, both submissions stay incomplete until the journal completes them.
    HoldTheGpu();
    auto a = mQueue->CreateCommandList("a");
    auto b = mQueue->CreateCommandList("b");
    auto eventA = mQueue->Execute(*a);
    auto eventB = mQueue->Execute(*b);
    EXPECT_FALSE(eventA->IsComplete());
    EXPECT_FALSE(eventB->IsComplete());

    // Only A's signal is completed here, so A reports complete while B, which waits on value 2,
    // does not.
    Journal().CompletePending(1);
    EXPECT_TRUE(eventA->IsComplete());
    EXPECT_FALSE(eventB->IsComplete());

    std::atomic<bool> waited{false};
    std::thread waiter([&] {
        eventB->Wait();
        waited = true;
    });
    // The 20 ms pause gives a Wait that returns too early time to set the flag; the check only
    // catches an early return within that window.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(waited) << "Wait returned before the GPU reached the value";
    Journal().CompletePending();
    waiter.join();
    EXPECT_TRUE(waited);

    // The earlier event, waited on last.
    eventA->Wait();
    eventB->Wait();
    // Signals stay {1, 2}, so neither wait signalled again, and the fence's recorded values only
    // rose.
    EXPECT_EQ(Journal().signals, (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(Journal().fenceValues, (std::vector<uint64_t>{1, 2}));
    EXPECT_FALSE(Journal().fenceWentBackwards);
    EXPECT_EQ(Queue().GetCompletedFenceValue(), 2u);
}

TEST_F(QueueDX12Test, FinishedCallbacksRunWhenTheListIsDestroyedNotWhenWaited) {
    CheckFinishedCallbacksRunWhenTheListIsDestroyed(*mQueue);
}

// A list destroyed while its submission runs waits for it before its
// finished callbacks release what the GPU still uses.
TEST_F(QueueDX12Test, ObjectsHeldByAListOutliveItsExecution) {
    // Held signals keep the submission running while the list is being destroyed.
    HoldTheGpu();
    // A heap of 8 descriptors, of which the list's callback will hold a range of 3.
    auto heap = Device().CreateDescriptorHeap("Heap", DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess, 8);
    auto& heapDX12 = dynamic_cast<DescriptorHeapDX12&>(*heap);
    auto list = mQueue->CreateCommandList("frame");
    // The callback owns the range and gives it back to the heap when it runs.
    list->AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback,
                                               CommandListFinishedReleaseObjectCallback<DescriptorRange>>(
        heap->GetDescriptorRange(3)));
    auto event = mQueue->Execute(*list);
    // Dropping the event neither waits nor runs the callback, so the 3 slots stay used.
    event.reset();
    EXPECT_EQ(heapDX12.GetRangesManager().GetUsedCount(), 3);

    std::atomic<bool> destroyed{false};
    // The list is destroyed on another thread because destruction blocks until the held submission
    // completes.
    std::thread destroyer([&] {
        list.reset();
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(destroyed) << "the list was destroyed while its submission ran";
    EXPECT_EQ(heapDX12.GetRangesManager().GetUsedCount(), 3) << "the range went back while the GPU used it";
    // Completing the signal unblocks the destroyer, whose callbacks then return the range, so the
    // used count falls to 0.
    Journal().CompletePending();
    destroyer.join();
    EXPECT_EQ(heapDX12.GetRangesManager().GetUsedCount(), 0);
}

TEST_F(QueueDX12Test, AllocatorsAreLentAgainOnlyWhenFree) {
    {
        auto first = mQueue->CreateCommandList("first");
    }
    {
        auto second = mQueue->CreateCommandList("second");
    }
    // The first list's allocator went back to the cache unused by the GPU, so the second list
    // reused it, and both resets name allocator 0.
    EXPECT_EQ(Journal().allocatorResets, (std::vector<std::wstring>{L"Context 0: 0", L"Context 0: 0"}));
    {
        // Two lists alive at once cannot share an allocator, so b gets a new allocator 1, and
        // afterwards the cache holds both.
        auto a = mQueue->CreateCommandList("a");
        auto b = mQueue->CreateCommandList("b");
        EXPECT_EQ(Journal().allocatorResets.back(), L"Context 0: 1");
    }
    EXPECT_EQ(Queue().GetCachedAllocatorCount(), 2u);

    // An allocator given back while its submission ran is not lent again before it finished.
    HoldTheGpu();
    auto inFlight = mQueue->CreateCommandList("in flight");
    auto event = mQueue->Execute(*inFlight);
    // This allocator is taken straight from the cache and handed back with the in-flight list's
    // fence value, so the next request must skip it while that value is unreached.
    ComPtr<ID3D12CommandAllocator> busy = Queue().GetAllocatorFromCache();
    Queue().ReturnAllocatorToCache(busy, dynamic_cast<CommandListDX12&>(*inFlight).GetSubmittedFenceValue());
    ComPtr<ID3D12CommandAllocator> lent = Queue().GetAllocatorFromCache();
    EXPECT_NE(lent.Get(), busy.Get());
    Queue().ReturnAllocatorToCache(lent, 0);
    // The held signal is released so that the event's wait and teardown do not block.
    Journal().CompletePending();
    event->Wait();
}

// After one Execute, the list cannot be executed again, and a list from another queue is refused
// with both queue names; neither refusal reaches the device, so only one execution is recorded.
TEST_F(QueueDX12Test, ListsAreSubmittedOnceAndOnlyOnTheirQueue) {
    auto list = mQueue->CreateCommandList("once");
    auto event = mQueue->Execute(*list);
    event->Wait();
    EXPECT_TRUE(Throws([&] { mQueue->Execute(*list); }, Message("Command list \"once\" was submitted already")));
    auto other = Device().CreateCommandQueue("other");
    auto foreign = other->CreateCommandList("foreign");
    EXPECT_TRUE(Throws([&] { mQueue->Execute(*foreign); },
                       Message("Command list \"foreign\" belongs to queue \"other\" and cannot be executed on "
                               "\"Context 0\"")));
    EXPECT_EQ(Journal().executions.size(), 1u);
    foreign.reset();
}

// Each failing device call makes the error name the call's source text; results maps a recorded
// method name to the HRESULT the runtime returns for it.
TEST_F(QueueDX12Test, FailedCallsNameTheirCall) {
    struct Case {
        const char* method;
        std::string text;
        size_t executions;
    };
    // Close fails before anything is submitted (0 executions) and Signal fails after submission (1
    // execution); in both cases the next fence value is unchanged, so a failed Execute uses up no
    // value.
    const std::vector<Case> cases = {
        {"Close", "Failed to call DX12 function (E_FAIL): commandListDX12.Close()", 0},
        {"Signal", "Failed to call DX12 function (E_FAIL): mCommandQueue->Signal(mFence.Get(), fenceValue)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // The journal is cleared per case so that the count covers only this case's Execute.
        Journal().executions.clear();
        auto list = mQueue->CreateCommandList("failing");
        const uint64_t next = Queue().GetNextFenceValue();
        Journal().results[c.method] = E_FAIL;
        EXPECT_TRUE(Throws<RenderException>([&] { mQueue->Execute(*list); },
                                            InFunction("nq::render::CommandQueueDX12::DoExecute", c.text)));
        // The failing result is erased right away so that later creations and the next case
        // succeed.
        Journal().results.erase(c.method);
        EXPECT_EQ(Journal().executions.size(), c.executions);
        EXPECT_EQ(Queue().GetNextFenceValue(), next);
    }

    auto list = mQueue->CreateCommandList("armed");
    auto event = mQueue->Execute(*list);
    HoldTheGpu();
    auto pending = mQueue->CreateCommandList("pending");
    auto pendingEvent = mQueue->Execute(*pending);
    // Waiting on an unreached value asks the fence to set an event, and a failure of that request
    // is thrown from Wait.
    Journal().results["SetEventOnCompletion"] = E_OUTOFMEMORY;
    EXPECT_TRUE(Throws<RenderException>(
        [&] { pendingEvent->Wait(); },
        Message("Failed to call DX12 function (E_OUTOFMEMORY): mCommandQueue.mFence->SetEventOnCompletion("
                "mFenceValue, fenceEvent.Get())")));
    // Once the result is cleared and the signal completed, the same event waits normally.
    Journal().results.clear();
    Journal().CompletePending();
    pendingEvent->Wait();

    // Reset and CreateCommandList are reached by making a list, CreateCommandQueue and CreateFence
    // by making a queue; these texts stop at the open parenthesis, so only a part of the message
    // is matched.
    for (const auto& [method, text] : std::vector<std::pair<std::string, std::string>>{
             {"Reset", "Failed to call DX12 function (E_FAIL): mCommandAllocator->Reset()"},
             {"CreateCommandList", "Failed to call DX12 function (E_FAIL): mDevice.GetNativeDevice()->CreateCommandList("},
             {"CreateCommandQueue", "Failed to call DX12 function (E_FAIL): mDevice.GetNativeDevice()->CreateCommandQueue("},
             {"CreateFence", "Failed to call DX12 function (E_FAIL): mDevice.GetNativeDevice()->CreateFence("}}) {
        SCOPED_TRACE(method);
        Journal().results[method] = E_FAIL;
        const bool queue = method == "CreateCommandQueue" || method == "CreateFence";
        EXPECT_TRUE(Throws<RenderException>(
            [&] { queue ? (void)Device().CreateCommandQueue("new") : (void)mQueue->CreateCommandList("new"); },
            TextPart(text)));
        Journal().results.erase(method);
    }
}

// A lost device makes reading the fence fail, so IsComplete and Wait both throw the removal reason
// instead of treating the work as done.
TEST_F(QueueDX12Test, ARemovedDeviceIsNoCompletion) {
    HoldTheGpu();
    auto list = mQueue->CreateCommandList("lost");
    auto event = mQueue->Execute(*list);
    Journal().deviceLost = true;
    Journal().results["GetDeviceRemovedReason"] = DXGI_ERROR_DEVICE_HUNG;
    const std::string text = "Failed to call DX12 function (Device removed DXGI_ERROR_DEVICE_HUNG): "
                             "mFence->GetCompletedValue()";
    EXPECT_TRUE(Throws<RenderException>([&] { event->IsComplete(); }, Message(text)));
    EXPECT_TRUE(Throws<RenderException>([&] { event->Wait(); }, Message(text)));
    // Clearing the loss and completing the signal lets Wait succeed.
    Journal().deviceLost = false;
    Journal().CompletePending();
    event->Wait();
}

// The submission signals 1, and releasing the queue then signals 2 and blocks on it while signals
// are held.
TEST_F(QueueDX12Test, DestroyingAQueueWaitsForItsWork) {
    {
        auto list = mQueue->CreateCommandList("last");
        mQueue->Execute(*list)->Wait();
    }
    // The queue's last signal stays pending until the GPU reaches it.
    HoldTheGpu();
    std::atomic<bool> destroyed{false};
    // The queue is released on another thread because the release blocks until CompletePending.
    std::thread destroyer([&] {
        mQueue.reset();
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(destroyed);
    Journal().CompletePending();
    destroyer.join();
    // Value 1 comes from the executed list and value 2 from the queue's destruction.
    EXPECT_EQ(Journal().signals, (std::vector<uint64_t>{1, 2}));
}

// The current thread context uses a queue named "Context 0" and four descriptor heaps, which are
// recorded in this order with these types, flags and sizes.
TEST_F(QueueDX12Test, ThreadContextsCarryAQueueAndFourHeaps) {
    CurrentThreadContextGuard guard(Device());
    ThreadContext& context = Device().GetCurrentThreadContext();
    EXPECT_EQ(context.mCommandQueue->GetName(), "Context 0");
    const std::vector<std::pair<D3D12_DESCRIPTOR_HEAP_TYPE, D3D12_DESCRIPTOR_HEAP_FLAGS>> expected = {
        {D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE},
        {D3D12_DESCRIPTOR_HEAP_TYPE_RTV, D3D12_DESCRIPTOR_HEAP_FLAG_NONE},
        {D3D12_DESCRIPTOR_HEAP_TYPE_DSV, D3D12_DESCRIPTOR_HEAP_FLAG_NONE},
        {D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE},
    };
    const std::vector<UINT> sizes = {1024, 32, 32, 128};
    // Exactly four heaps have been created so far, so indices 0 to 3 are the context's heaps.
    ASSERT_EQ(Journal().descriptorHeaps.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Journal().descriptorHeaps[i].desc.Type, expected[i].first);
        EXPECT_EQ(Journal().descriptorHeaps[i].desc.Flags, expected[i].second);
        EXPECT_EQ(Journal().descriptorHeaps[i].desc.NumDescriptors, sizes[i]);
    }
    // The render-target heap is not shader visible, so its ranges report a GPU handle of 0.
    auto rtv = context.GetDescriptorHeap(DescriptorHeapType::RenderTarget).GetDescriptorRange(2);
    EXPECT_EQ(dynamic_cast<DescriptorRangeDX12&>(*rtv).GetGPUDescriptorHandle(0).ptr, 0u);
    auto cbv = context.GetDescriptorHeap(DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess)
                   .GetDescriptorRange(2);
    // Slot 1 of the CBV/SRV/UAV range lies one increment above the heap's GPU start, so the first
    // range begins at slot 0.
    EXPECT_EQ(dynamic_cast<DescriptorRangeDX12&>(*cbv).GetGPUDescriptorHandle(1).ptr,
              Journal().descriptorHeaps[0].gpuStart + Journal().descriptorHeaps[0].increment);
}

// Type 4 lies outside the DescriptorHeapType values and is rejected before any device call; a
// device failure is reported from the heap's constructor.
TEST_F(QueueDX12Test, DescriptorHeapFailures) {
    EXPECT_TRUE(Throws([&] { Device().CreateDescriptorHeap("Bad", static_cast<DescriptorHeapType>(4), 8); },
                       Message("Failed to get the DX12 descriptor heap type for the value of 4")));
    Journal().results["CreateDescriptorHeap"] = E_OUTOFMEMORY;
    EXPECT_TRUE(Throws<RenderException>(
        [&] { Device().CreateDescriptorHeap("Big", DescriptorHeapType::Sampler, 8); },
        InFunction("nq::render::DescriptorHeapDX12::DescriptorHeapDX12",
                   "Failed to call DX12 function (E_OUTOFMEMORY): mDevice.CreateDescriptorHeap(&desc, "
                   "IID_PPV_ARGS(&mHeap))")));
}

}  // namespace
}  // namespace nq::test
