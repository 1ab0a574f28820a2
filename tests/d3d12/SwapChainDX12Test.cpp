// The DXGI swap chain on the recording runtime: creation, presents and
// occlusion, resizes, latency and full-screen calls.

#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/SwapChainDX12.h>

#include <algorithm>

#include <stdexcept>

#include <gtest/gtest.h>

#include <PluginBase/Render/SwapChain.h>
#include <PluginBase/Render/Texture.h>

#include "ExpectThrow.h"
#include "RecordingFixture.h"

namespace nq::test {
namespace {

using namespace nq::render;

// Fixture with a render on the recording device and one command queue; Make builds a 640 by 360
// swap chain on that queue, and its native calls land in Journal().
class SwapChainDX12Test : public RecordingDX12Test {
protected:
    void SetUp() override {
        MakeRender();
        mQueue = Device().CreateCommandQueue("Queue");
    }
    // The queue is released before the base tear-down; each test's swap chain is a local and goes
    // first.
    void TearDown() override {
        mQueue.reset();
        RecordingDX12Test::TearDown();
    }
    UniquePtr<SwapChain> Make(int32_t count = 3, Format format = Format::B8G8R8A8Unorm) {
        SwapChainDescription description;
        // The handle value 42 is read back from the journal's record of the creation.
        description.mPlatformDesc.mHWnd = reinterpret_cast<void*>(intptr_t{42});
        description.bufferCount = count;
        description.width = 640;
        description.height = 360;
        description.format = format;
        return mQueue->CreateSwapChain(description);
    }

    UniquePtr<CommandQueue> mQueue;
};

TEST_F(SwapChainDX12Test, CreationDescribesAFlipDiscardChainWithWaitableLatency) {
    auto swapChain = Make();
    ASSERT_EQ(Journal().swapChains.size(), 1u);
    const auto& record = Journal().swapChains[0];
    EXPECT_EQ(record.desc.Width, 640u);
    EXPECT_EQ(record.desc.Height, 360u);
    EXPECT_EQ(record.desc.Format, DXGI_FORMAT_B8G8R8A8_UNORM);
    EXPECT_FALSE(record.desc.Stereo);
    EXPECT_EQ(record.desc.SampleDesc.Count, 1u);
    EXPECT_EQ(record.desc.BufferUsage, 0x20u);
    EXPECT_EQ(record.desc.BufferCount, 3u);
    EXPECT_EQ(record.desc.Scaling, DXGI_SCALING_STRETCH);
    EXPECT_EQ(record.desc.SwapEffect, DXGI_SWAP_EFFECT_FLIP_DISCARD);
    EXPECT_EQ(record.desc.AlphaMode, DXGI_ALPHA_MODE_UNSPECIFIED);
    EXPECT_EQ(record.desc.Flags, 0x40u);
    // The recorded window is the handle given in Make.
    EXPECT_EQ(record.window, 42);
    // DXGI receives the native queue behind mQueue.
    EXPECT_EQ(record.queue, static_cast<IUnknown*>(dynamic_cast<CommandQueueDX12&>(*mQueue).GetNativeQueue()));
    EXPECT_FALSE(record.fullscreenDescGiven);
    EXPECT_FALSE(record.outputGiven);
    // Each back buffer is a render-target texture named "BackBuffer", in the Present state, with
    // the chain's format and width.
    for (int32_t i = 0; i < 3; ++i) {
        Texture& buffer = swapChain->GetBackBuffer(i);
        EXPECT_EQ(buffer.GetName(), "BackBuffer");
        EXPECT_EQ(buffer.GetState(), TextureState::Present);
        EXPECT_EQ(buffer.GetDescription().format, Format::B8G8R8A8Unorm);
        EXPECT_EQ(buffer.GetDescription().width, 640);
        EXPECT_EQ(buffer.GetDescription().usage, TextureUsage::RenderTarget);
    }
    // Index 3 equals the buffer count, so it is out of range.
    EXPECT_THROW(swapChain->GetBackBuffer(3), std::out_of_range);
}

// Journal().presents records each native present as a pair of sync interval and flags.
TEST_F(SwapChainDX12Test, PresentsAndOcclusion) {
    auto swapChain = Make();
    auto waitable = swapChain->Present(1);
    waitable->Wait();
    EXPECT_FALSE(swapChain->IsOccluded());
    EXPECT_EQ(Journal().presents.size(), 1u) << "no test present without an occluded one";

    // Results are handed out in order. Present(0) takes the first OCCLUDED. Each IsOccluded call
    // made while occluded issues a present with flag 1: the first gets OCCLUDED and returns true,
    // the second gets S_OK and returns false. The third call issues none, so there are four
    // presents in all.
    Journal().presentResults = {DXGI_STATUS_OCCLUDED, DXGI_STATUS_OCCLUDED, S_OK};
    swapChain->Present(0);
    EXPECT_TRUE(swapChain->IsOccluded());
    EXPECT_FALSE(swapChain->IsOccluded());
    EXPECT_FALSE(swapChain->IsOccluded());
    EXPECT_EQ(Journal().presents, (std::vector<std::pair<UINT, UINT>>{{1, 0}, {0, 0}, {0, 1}, {0, 1}}));

    // On device removal, Present asks for the removal reason and puts it in the message.
    Journal().presentResults = {DXGI_ERROR_DEVICE_REMOVED};
    Journal().results["GetDeviceRemovedReason"] = DXGI_ERROR_DEVICE_RESET;
    EXPECT_TRUE(Throws<RenderException>([&] { swapChain->Present(1); },
                                        InFunction("nq::render::SwapChainDX12::Present",
                                                   "Failed to call DX12 function (Device removed "
                                                   "DXGI_ERROR_DEVICE_RESET): presentResult")));
}

TEST_F(SwapChainDX12Test, ResizeKeepsOrChangesTheFormat) {
    auto swapChain = Make(2, Format::R8G8B8A8Unorm);
    swapChain->ResizeBuffers(800, 600, 3, Format::R8G8B8A8Unorm);
    swapChain->ResizeBuffers(320, 200, 2, Format::R16G16B16A16Float);
    // Keeping the format passes 0 for it, and a new format passes its native value; the last
    // field, 64, equals the 0x40 flags given at creation.
    const std::vector<std::string> resizes = {"ResizeBuffers 3 800 600 0 64", "ResizeBuffers 2 320 200 10 64"};
    std::vector<std::string> calls;
    for (const std::string& call : Journal().swapChainCalls) {
        // rfind at position 0 is a prefix test, so only the resize calls are kept.
        if (call.rfind("ResizeBuffers", 0) == 0) {
            calls.push_back(call);
        }
    }
    EXPECT_EQ(calls, resizes);
    EXPECT_EQ(swapChain->GetBackBuffer(1).GetDescription().format, Format::R16G16B16A16Float);
    EXPECT_EQ(swapChain->GetBackBuffer(1).GetDescription().width, 320);
    // The chain now has 2 buffers, so index 2 is out of range.
    EXPECT_THROW(swapChain->GetBackBuffer(2), std::out_of_range);

    Journal().results["ResizeBuffers"] = E_INVALIDARG;
    EXPECT_TRUE(Throws<RenderException>([&] { swapChain->ResizeBuffers(1, 1, 2, Format::R16G16B16A16Float); },
                                        TextPart("Failed to call DX12 function (E_INVALIDARG): "
                                                 "mSwapChain->ResizeBuffers( static_cast<UINT>(GetBufferCount())")));
    EXPECT_THROW(swapChain->GetBackBuffer(0), std::out_of_range) << "a failed resize leaves no back buffer";
}

TEST_F(SwapChainDX12Test, LatencyFullscreenAndTheirFailures) {
    auto swapChain = Make();
    swapChain->SetMaximumFrameLatency(2);
    swapChain->SetFullscreenState(true);
    // The recording chain reports buffer 0 as the current one.
    EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), 0);
    Journal().results["SetMaximumFrameLatency"] = E_FAIL;
    EXPECT_TRUE(Throws<RenderException>([&] { swapChain->SetMaximumFrameLatency(3); },
                                        Message("Failed to call DX12 function (E_FAIL): "
                                                "mSwapChain->SetMaximumFrameLatency(static_cast<UINT>(maxLatency))")));
    Journal().results["SetFullscreenState"] = DXGI_ERROR_NOT_CURRENTLY_AVAILABLE;
    EXPECT_TRUE(Throws<RenderException>([&] { swapChain->SetFullscreenState(false); },
                                        Message("Failed to call DX12 function (DXGI_ERROR_NOT_CURRENTLY_AVAILABLE): "
                                                "mSwapChain->SetFullscreenState(fullscreen ? 1 : 0, nullptr)")));
    const auto& calls = Journal().swapChainCalls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetMaximumFrameLatency 2"), calls.end());
    // "none" records that no output was passed to SetFullscreenState.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetFullscreenState 1 none"), calls.end());
}

// Each case makes one native call fail during Make and expects that call and its function in the
// message; the function defaults to Init.
TEST_F(SwapChainDX12Test, CreationFailures) {
    struct Case {
        const char* method;
        std::string text;
        const char* function = "nq::render::SwapChainDX12::Init";
    };
    const std::vector<Case> cases = {
        {"CreateDXGIFactory2", "Failed to call DX12 function (E_FAIL): CreateDXGIFactory1(IID_PPV_ARGS(&dxgiFactory))"},
        {"CreateSwapChainForHwnd",
         "Failed to call DX12 function (E_FAIL): dxgiFactory->CreateSwapChainForHwnd(commandQueueDX12.Get(), "
         "mPlatformDesc.mHWnd, &sd, nullptr, nullptr, &swapChain1)"},
        // The buffers' result is examined: no texture is made from a missing resource.
        {"GetBuffer", "Failed to call DX12 function (E_FAIL): mSwapChain->GetBuffer(i, IID_PPV_ARGS(&backBuffer))",
         "nq::render::SwapChainDX12::CreateBackBuffers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Journal().results[c.method] = E_FAIL;
        EXPECT_TRUE(Throws<RenderException>([&] { Make(); }, InFunction(c.function, c.text)));
        // Removed so that the next case fails only at its own call.
        Journal().results.erase(c.method);
    }
}

}  // namespace
}  // namespace nq::test
