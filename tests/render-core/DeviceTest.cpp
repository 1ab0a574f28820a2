/*
 * Tests the render Device on a fake render: per-thread contexts and what each holds, the pool that
 * hands released contexts to later threads, the description text, buffer size and render pass
 * checks, and how long a context's cache lives. Each test gets a fresh FakeRender with one device
 * under key 1. CurrentThreadContextGuard binds a context to the calling thread for its scope, and
 * GetCurrentThreadContext succeeds only while such a binding exists. A released context goes back
 * to the device and is reused before a new queue is made. The last test checks that FontManager
 * cleans up once and tolerates a second Cleanup.
 */
#include <PluginBase/Render/Device.h>

#include <latch>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include <PluginBase/Render/ThreadResourcesCache.h>

#include "ExpectThrow.h"
#include "FakeRender.h"
#include "PluginShaders.h"

namespace nq::test {
namespace {

class DeviceTest : public ::testing::Test {
protected:
    FakeRender mRender;
    // Bound after mRender because members are initialised in declaration order; adding another
    // device under key 1 destroys this one, so the reference must not be used after that.
    FakeDevice& mDevice = mRender.AddFakeDevice(1, "Test GPU");
};

TEST_F(DeviceTest, ContextHoldsAQueueAndFourHeaps) {
    CurrentThreadContextGuard guard(mDevice);
    ThreadContext& context = mDevice.GetCurrentThreadContext();
    EXPECT_EQ(context.mCommandQueue->GetName(), "Context 0");
    const char* names[] = {"PluginBase_CB_SR_UA_Heap", "PluginBaseRenderTargetHeap", "PluginBaseDepthStencilHeap",
                           "PluginBaseSamplerHeap"};
    // These match the render's default descriptor heap sizes, which the device copies when it is
    // made.
    const int32_t counts[] = {1024, 32, 32, 128};
    // The index is cast to DescriptorHeapType, so names and counts are listed in the enum's order.
    for (int32_t type = 0; type < 4; ++type) {
        auto& heap = static_cast<FakeDescriptorHeap&>(context.GetDescriptorHeap(static_cast<DescriptorHeapType>(type)));
        EXPECT_EQ(heap.GetName(), names[type]);
        EXPECT_EQ(static_cast<int32_t>(heap.mType), type);
        EXPECT_EQ(heap.mCount, counts[type]);
    }
    // A new context starts with no device cache; a later test shows that one set by a test stays
    // with the context.
    EXPECT_EQ(context.mDeviceCache, nullptr);
    ThreadResourcesCache& cache = mDevice.GetThreadResourcesCache();
    // A second call returns the same object, so the cache is built at most once per device.
    EXPECT_EQ(&cache, &mDevice.GetThreadResourcesCache()) << "made once, on first use";
}

TEST_F(DeviceTest, TwoThreadsGetDistinctContextsAndAThirdReusesTheLastReleased) {
    // Both threads wait here while still holding their contexts, so the device cannot hand one
    // context to both.
    std::latch bothBound(2);
    std::string names[2];
    const ThreadContext* contexts[2] = {};
    std::thread first([&] {
        CurrentThreadContextGuard guard(mDevice);
        contexts[0] = &mDevice.GetCurrentThreadContext();
        names[0] = contexts[0]->mCommandQueue->GetName();
        bothBound.arrive_and_wait();
    });
    std::thread second([&] {
        {
            CurrentThreadContextGuard guard(mDevice);
            contexts[1] = &mDevice.GetCurrentThreadContext();
            names[1] = contexts[1]->mCommandQueue->GetName();
            bothBound.arrive_and_wait();
            first.join();  // the first thread releases its context before this one does
        }
    });
    second.join();
    EXPECT_NE(contexts[0], contexts[1]);
    // Compared as a set because which thread gets "Context 0" depends on scheduling.
    EXPECT_EQ(std::set<std::string>(names, names + 2), (std::set<std::string>{"Context 0", "Context 1"}));

    // The third thread runs after both have released; since the second released last, its context
    // comes back first.
    const ThreadContext* reused = nullptr;
    std::thread third([&] {
        CurrentThreadContextGuard guard(mDevice);
        reused = &mDevice.GetCurrentThreadContext();
    });
    third.join();
    EXPECT_EQ(reused, contexts[1]) << "the context released last is handed out first";
    // Only two queues were ever made, so the third thread took a pooled context instead of
    // building one.
    EXPECT_EQ(mDevice.mQueuesMade, 2);
    EXPECT_EQ(mDevice.GetThreadContextCount(), 2u);
}

// An inner guard on an already bound thread neither makes a new context nor unbinds the thread
// when it ends.
TEST_F(DeviceTest, NestedGuardsBindOnce) {
    {
        CurrentThreadContextGuard outer(mDevice);
        ThreadContext& context = mDevice.GetCurrentThreadContext();
        {
            CurrentThreadContextGuard inner(mDevice);
            EXPECT_EQ(&mDevice.GetCurrentThreadContext(), &context);
        }
        EXPECT_EQ(&mDevice.GetCurrentThreadContext(), &context) << "the inner guard released nothing";
    }
    EXPECT_EQ(mDevice.mQueuesMade, 1);
    // Once the outer guard ends the thread is unbound again, so the lookup throws.
    EXPECT_TRUE(Throws([&] { mDevice.GetCurrentThreadContext(); },
                              "Failed to get a context by the current thread id. Missing CurrentThreadContextGuard?"));
}

// Begin returns true only when it binds; binding is not counted, so one End after two Begins
// unbinds the thread and a second End throws.
TEST_F(DeviceTest, EndingWithoutAContextFails) {
    EXPECT_TRUE(Throws([&] { mDevice.EndUsingContextByCurrentThread(); },
                              "Failed to find a context by the current thread id"));
    EXPECT_TRUE(mDevice.BeginUsingContextByCurrentThread());
    EXPECT_FALSE(mDevice.BeginUsingContextByCurrentThread());
    mDevice.EndUsingContextByCurrentThread();
    EXPECT_TRUE(Throws([&] { mDevice.EndUsingContextByCurrentThread(); },
                              "Failed to find a context by the current thread id"));
}

TEST_F(DeviceTest, AFailedContextLeavesTheThreadUnbound) {
    // The fake device refuses to make the sampler heap, the last of the four, so the context fails
    // after its other heaps were made.
    mDevice.mFailHeapType = DescriptorHeapType::Sampler;
    EXPECT_TRUE(Throws([&] { CurrentThreadContextGuard guard(mDevice); }, "Heap PluginBaseSamplerHeap refused"));
    // The failed context is neither kept nor bound, and the next successful one is still numbered
    // "Context 0".
    EXPECT_EQ(mDevice.GetThreadContextCount(), 0u);
    EXPECT_THROW(mDevice.GetCurrentThreadContext(), nq::Exception);

    mDevice.mFailHeapType.reset();
    CurrentThreadContextGuard guard(mDevice);
    EXPECT_EQ(mDevice.GetCurrentThreadContext().mCommandQueue->GetName(), "Context 0");
}

TEST_F(DeviceTest, Description) {
    mDevice.SetMaxTextureSize(16384);
    // 128 MiB plus 5 bytes; the extra 5 bytes do not show in the printed "128Mb".
    mDevice.SetMaxBufferSize((uint64_t{128} << 20) + 5);
    for (int i = 0; i < 2; ++i) {
        // The threads run one after the other, so the second reuses the first's released context.
        std::thread([&] { CurrentThreadContextGuard guard(mDevice); }).join();
    }
    // One context: the second thread reused the first's.
    EXPECT_EQ(mDevice.GetDescription(),
              "Test GPU:\n  Max Texture Size: 16384\n  Max Buffer Size: 128Mb\n  Features: -WaveOps\n"
              "  Thread Contexts Count: 1");

    mDevice.SetWaveOperationsSupported(true);
    // 3 << 29 bytes is 1.5 GiB available and 8 << 30 is 8 GiB total, printed with one decimal as
    // "1.5Gb/8.0Gb".
    mDevice.mMemoryInfo = {uint64_t{3} << 29, uint64_t{8} << 30, true};
    EXPECT_EQ(mDevice.GetDescription(),
              "Test GPU:\n  Max Texture Size: 16384\n  Max Buffer Size: 128Mb\n  Features: +WaveOps\n"
              "  Thread Contexts Count: 1\n  Available Video Memory: 1.5Gb/8.0Gb");

    mDevice.mMemoryInfo = {5, 0, true};
    EXPECT_EQ(mDevice.GetDescription().find("Video Memory"), std::string::npos) << "a total of 0 shows no memory";
}

// Zero and negative sizes always fail; a limit of 0 means no limit, and a set limit is inclusive,
// so 1000 passes and 1001 fails.
TEST_F(DeviceTest, BufferSizeValidation) {
    EXPECT_TRUE(Throws([&] { mDevice.ValidateBufferSizeOrThrow("B", 0); },
                              "Failed to create buffer \"B\" with size 0."));
    EXPECT_TRUE(Throws([&] { mDevice.ValidateBufferSizeOrThrow("B", -4); },
                              "Failed to create buffer \"B\" with size -4."));
    EXPECT_NO_THROW(mDevice.ValidateBufferSizeOrThrow("B", int64_t{1} << 40)) << "no limit when it is 0";
    mDevice.SetMaxBufferSize(1000);
    EXPECT_NO_THROW(mDevice.ValidateBufferSizeOrThrow("B", 1000));
    EXPECT_TRUE(Throws([&] { mDevice.ValidateBufferSizeOrThrow("B", 1001); },
                              "Failed to create buffer \"B\" with size 1001. Max supported buffer size is 1000."));
}

// The fake device reports no timestamp support, and the error names both the device and the query
// set asked for.
TEST_F(DeviceTest, ADeviceWithoutTimestampsRefusesTimestampQueriesByName) {
    EXPECT_FALSE(mDevice.AreTimestampsSupported());
    EXPECT_TRUE(Throws([&] { mDevice.CreateTimestampQueries("Phases", 4); },
                       "The device \"Test GPU\" cannot write GPU timestamps (asked for \"Phases\")"));
}

// The base device's render pass keeps the name and a copy of the description it was given.
TEST_F(DeviceTest, BaseRenderPassCopiesTheDescription) {
    RenderPassDescription description;
    description.colorAttachmentCount = 1;
    description.colorAttachments[0].format = Format::R16G16B16A16Float;
    description.colorAttachments[0].loadAction = LoadAction::Clear;
    const auto pass = mDevice.CreateRenderPass("ClearRenderPass", description);
    EXPECT_EQ(pass->GetName(), "ClearRenderPass");
    EXPECT_EQ(pass->GetDescription().colorAttachments[0].format, Format::R16G16B16A16Float);
    EXPECT_EQ(pass->GetDescription().colorAttachments[0].loadAction, LoadAction::Clear);
}

// The limit on colour attachments holds for every backend: the pass itself
// refuses a count outside it, before any backend sees the description.
TEST_F(DeviceTest, RenderPassesHoldZeroToEightColourAttachments) {
    const struct {
        int32_t count;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {0, nullptr},
        {kMaxColorAttachments, nullptr},
        {kMaxColorAttachments + 1, "Render pass \"Pass\" has 9 colour attachments; at most 8 are possible"},
        {-1, "Render pass \"Pass\" has -1 colour attachments; at most 8 are possible"},
    };
    for (const auto& c : cases) {
        // Labels any failure with the attachment count of the case.
        SCOPED_TRACE(c.count);
        RenderPassDescription description;
        description.colorAttachmentCount = c.count;
        if (c.error == nullptr) {
            EXPECT_EQ(mDevice.CreateRenderPass("Pass", description)->GetDescription().colorAttachmentCount, c.count);
        } else {
            EXPECT_TRUE(Throws([&] { mDevice.CreateRenderPass("Pass", description); }, c.error));
        }
    }
}

TEST_F(DeviceTest, DeviceCacheLivesWithItsContext) {
    // Records its own destruction through the referenced flag, so the test can see when the
    // context drops it.
    struct EffectCache : DeviceCache {
        explicit EffectCache(bool& destroyed) : mDestroyed(destroyed) {}
        ~EffectCache() override { mDestroyed = true; }
        bool& mDestroyed;
    };
    bool destroyed = false;
    {
        CurrentThreadContextGuard guard(mDevice);
        mDevice.GetCurrentThreadContext().mDeviceCache = MakeUnique<DeviceCache, EffectCache>(destroyed);
    }
    std::thread([&] {
        CurrentThreadContextGuard guard(mDevice);
        EXPECT_NE(dynamic_cast<EffectCache*>(mDevice.GetCurrentThreadContext().mDeviceCache.get()), nullptr)
            << "the cache travels with the context to a later thread";
    }).join();
    // Neither the guard's end nor the thread's end destroyed the cache; it lives as long as the
    // context.
    EXPECT_FALSE(destroyed);
    mRender.AddFakeDevice(1, "Replacement");  // destroys the device and its contexts
    EXPECT_TRUE(destroyed);
}

// Construction initialises the library, Cleanup clears it, and a second Cleanup must not fail.
TEST(FontManager, InitialisesAndShutsDownOnce) {
    FontManager manager;
    EXPECT_NE(manager.GetLibrary(), nullptr);
    manager.Cleanup();
    EXPECT_EQ(manager.GetLibrary(), nullptr);
    manager.Cleanup();
}

}  // namespace
}  // namespace nq::test
