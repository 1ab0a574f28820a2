// The Vulkan swap chain presenting for real: a private Xvfb server, a window
// on it, a render made for presentation on the software device, frames
// cleared to known colours and presented, and what the window shows read back
// through the X server. Each frame is also copied out of the swap-chain image
// before it is presented.

#include "ExpectThrow.h"
#include "VulkanFixture.h"
#include "VulkanTestHelpers.h"
#include "X11Display.h"

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/SwapChain.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>
#include <PluginBase/Render/Vulkan/SwapChainVulkan.h>

#include <NqMemoryAllocator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace nq::render;
using swaptest::Rgb;
using swaptest::X11Display;
using swaptest::X11Window;

using Color = std::array<double, 4>;

// The bytes an 8-bit unorm target stores for a colour channel.
uint8_t Unorm8(double value) { return static_cast<uint8_t>(std::lround(value * 255.0)); }

// The bytes an 8-bit sRGB target stores: the sRGB transfer function, then
// rounding.
uint8_t Srgb8(double value) {
    // Linear scaling below 0.0031308, the 1/2.4 power curve above it. For 0.5: 0.5^(1/2.4) =
    // 0.7492, and 1.055 * 0.7492 - 0.055 = 0.7354. Times 255 that is 187.5, which rounds to 188,
    // the value the fallback test asserts.
    const double encoded = value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1.0 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(encoded * 255.0));
}

// Rgb has no alpha, so the fourth channel is never encoded or compared. For example, {0.2, 0.4,
// 0.6} as unorm gives 51, 102, 153.
Rgb Expected(const Color& color, bool srgb) {
    const auto encode = srgb ? Srgb8 : Unorm8;
    return {encode(color[0]), encode(color[1]), encode(color[2])};
}

// Within one step of the expected value in every channel: the sRGB encoding
// of the device may round the other way.
bool Near(const Rgb& a, const Rgb& b) {
    // The difference is taken in int so it can go negative before std::abs; as uint8_t it would
    // wrap.
    const auto close = [](uint8_t x, uint8_t y) { return std::abs(int(x) - int(y)) <= 1; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

// How many pixels differ from `expected`, and the first of them.
::testing::AssertionResult AllPixelsAre(const std::vector<Rgb>& pixels, const Rgb& expected, bool exact = true) {
    size_t wrong = 0;
    size_t first = 0;
    // Every mismatch is counted, and the index of the first is kept, so a failure reports how many
    // pixels are wrong and shows one of them. With exact false, Near's one-step tolerance applies.
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (exact ? !(pixels[i] == expected) : !Near(pixels[i], expected)) {
            if (wrong++ == 0) {
                first = i;
            }
        }
    }
    // Checked after the loop because an empty vector has no mismatches and would otherwise pass.
    if (pixels.empty()) {
        return ::testing::AssertionFailure() << "no pixels";
    }
    if (wrong == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << wrong << " of " << pixels.size() << " pixels are not "
                                         << swaptest::ToString(expected) << "; pixel " << first << " is "
                                         << swaptest::ToString(pixels[first]);
}

// Each test gets its own X display, a Vulkan render, that render's device and one command queue
// named "present". A missing X server or a missing Vulkan device skips the test instead of failing
// it.
class SwapChainVulkanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sampled before anything is made, so TearDown can compare the count once the render is
        // destroyed.
        mLeakedBefore = nq::vma::LeakedAllocationCount();
        std::string whyNot;
        mDisplay = X11Display::Start(whyNot);
        if (!mDisplay) {
            GTEST_SKIP() << "No X server for the swap chain to present to: " << whyNot;
        }
        try {
            // Only NoDeviceException becomes a skip; any other exception from creation fails the
            // test.
            mRender = Render::Create(kRenderTypeVulkan, 0, 1);
        } catch (const NoDeviceException& e) {
            GTEST_SKIP() << "No Vulkan device: " << e.what();
        }
        // The tests call Vulkan-only members such as GetPhysicalDevice, so a device of another
        // kind fails the fixture here.
        mDevice = dynamic_cast<DeviceVulkan*>(&mRender->GetAnyDevice());
        ASSERT_NE(mDevice, nullptr);
        mQueue = mDevice->CreateCommandQueue("present");
    }

    // The queue is released before the render that made its device, and the display is released
    // last, after every Vulkan object made on its connection. The leak count is compared only
    // after the render is gone.
    void TearDown() override {
        mQueue.reset();
        mDevice = nullptr;
        mRender.reset();
        mDisplay.reset();
        EXPECT_EQ(nq::vma::LeakedAllocationCount(), mLeakedBefore) << "allocations outlived their device";
    }

    // The connection and window id come from the fixture's display and the window, and the size
    // from the window. `buffers` defaults to 2. Tests expect the swap chain to make at least that
    // many images, not exactly that many.
    SwapChainDescription Describe(const X11Window& window, Format format, int32_t buffers = 2) const {
        SwapChainDescription description;
        description.mPlatformDesc.mXcbConnection = mDisplay->GetConnection();
        description.mPlatformDesc.mXcbWindow = window.GetId();
        description.bufferCount = buffers;
        description.width = window.GetWidth();
        description.height = window.GetHeight();
        description.format = format;
        return description;
    }

    // One frame in the order the swap chain asks for: acquire, move the back
    // buffer to RenderTarget, clear it, copy it out, move it to Present,
    // execute, present. Returns the copied pixels.
    std::vector<Rgb> PresentFrame(SwapChain& swapChain, const Color& color) {
        // This call acquires an image when none is acquired for the frame; a second call in the
        // same frame returns the same index. Here it may take an image already acquired by the
        // caller.
        const int32_t index = swapChain.GetCurrentBackBufferIndex();
        Texture& backBuffer = swapChain.GetBackBuffer(index);
        const Format format = backBuffer.GetDescription().format;
        // A new one-entry render-target heap and view are made every frame, because the acquired
        // image can differ from frame to frame.
        auto heap = mDevice->CreateDescriptorHeap("rtv", DescriptorHeapType::RenderTarget, 1);
        auto range = heap->GetDescriptorRange(1);
        mDevice->CreateRenderTargetView(*range, 0, backBuffer);
        RenderPassDescription passDescription;
        passDescription.colorAttachmentCount = 1;
        // The attachment starts in RenderTarget, is cleared to `color` by the Clear load action,
        // and ends in CopySource. The copy encoder can then read it with no further barrier.
        passDescription.colorAttachments[0] = {format, LoadAction::Clear, TextureState::RenderTarget,
                                               TextureState::CopySource, color};
        auto pass = mDevice->CreateRenderPass("clear", passDescription);
        // The footprint of the first subresource sizes the readback buffer for the whole image.
        const SubresourceFootprint footprint = backBuffer.GetSubresourceFootprint({0, 0});
        auto readback = vktest::MakeReadback(*mDevice, static_cast<uint64_t>(footprint.totalBytes));

        auto list = mQueue->CreateCommandList("frame");
        {
            // Moves the back buffer from whatever state it is in to RenderTarget, the pass's
            // starting state. That is Common for a new image and Present for one presented before.
            auto copy = list->CreateCopyCommandEncoder();
            copy->TextureTransitionBarrier(backBuffer, TextureState::RenderTarget);
            copy->EndEncoding();
        }
        {
            GraphicsCommandEncoderDescription description;
            description.mRenderPass = pass.get();
            description.width = static_cast<uint32_t>(swapChain.GetWidth());
            description.height = static_cast<uint32_t>(swapChain.GetHeight());
            description.mColorAttachments = range.get();
            // Nothing is drawn. Creating and ending the encoder with the pass is enough for the
            // Clear load action to fill the image.
            auto encoder = list->CreateGraphicsCommandEncoder(description);
            encoder->EndEncoding();
        }
        {
            auto copy = list->CreateCopyCommandEncoder();
            // The copy sits between the readback helpers' begin and end steps, and comes before
            // the move to Present. The copied pixels are therefore the same ones that are
            // presented.
            vktest::BeginReadback(*copy, *readback);
            copy->CopyToBufferFromTexture(*readback, 0, backBuffer, {0, 0});
            vktest::EndReadback(*copy, *readback);
            copy->TextureTransitionBarrier(backBuffer, TextureState::Present);
            copy->EndEncoding();
        }
        // Execute comes before Present so the frame's work is submitted before the image goes back
        // to the window. The fence is waited only after presenting, and the list is released only
        // then.
        auto done = mQueue->Execute(*list);
        swapChain.Present(1);
        done->Wait();
        list.reset();

        // B8G8R8A8 images store blue first, so their bytes are reordered into r, g, b. The loop
        // reads 4 bytes per pixel, which matches the 8-bit formats these tests use.
        const bool bgra = format == Format::B8G8R8A8Unorm || format == Format::B8G8R8A8UnormSrgb;
        const std::vector<uint8_t> bytes = vktest::Read(*readback);
        std::vector<Rgb> pixels(bytes.size() / 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const uint8_t* p = &bytes[i * 4];
            pixels[i] = bgra ? Rgb{p[2], p[1], p[0]} : Rgb{p[0], p[1], p[2]};
        }
        return pixels;
    }

    // A reference dynamic_cast, which throws std::bad_cast if the swap chain is not a
    // SwapChainVulkan.
    SwapChainVulkan& AsVulkan(SwapChain& swapChain) { return dynamic_cast<SwapChainVulkan&>(swapChain); }

    std::unique_ptr<X11Display> mDisplay;
    UniquePtr<Render> mRender;
    DeviceVulkan* mDevice = nullptr;
    UniquePtr<CommandQueue> mQueue;
    uint64_t mLeakedBefore = 0;
};

TEST_F(SwapChainVulkanTest, FramesClearedToKnownColoursArePresentedAndTheWindowShowsTheLast) {
    auto window = mDisplay->CreateWindow(64, 48);
    auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm));
    SwapChainVulkan& vulkan = AsVulkan(*swapChain);
    EXPECT_EQ(vulkan.GetSurfaceFormat().format, VK_FORMAT_B8G8R8A8_UNORM) << "the window offers the wanted format";
    ASSERT_GE(vulkan.GetImageCount(), 2u);
    EXPECT_EQ(swapChain->GetWidth(), 64);
    EXPECT_EQ(swapChain->GetHeight(), 48);
    for (uint32_t i = 0; i < vulkan.GetImageCount(); ++i) {
        Texture& backBuffer = swapChain->GetBackBuffer(static_cast<int32_t>(i));
        EXPECT_EQ(backBuffer.GetName(), "BackBuffer");
        // The raw integer that GetBackBufferFormatVulkan gives for B8G8R8A8 unorm in
        // SwapChainChoiceVulkanTest.
        EXPECT_EQ(static_cast<int>(backBuffer.GetDescription().format), 40);
        EXPECT_EQ(backBuffer.GetDescription().width, 64);
        EXPECT_EQ(backBuffer.GetDescription().height, 48);
        // Every image starts in Common before any frame has touched it.
        EXPECT_EQ(backBuffer.GetState(), TextureState::Common);
    }
    // Valid indices run from 0 to GetImageCount() - 1; the count itself and -1 both throw.
    EXPECT_THROW(swapChain->GetBackBuffer(static_cast<int32_t>(vulkan.GetImageCount())), std::out_of_range);
    EXPECT_THROW(swapChain->GetBackBuffer(-1), std::out_of_range);

    // More frames than images, so every image is presented and reused.
    const std::vector<Color> colors = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.2, 0.4, 0.6, 1}, {0.8, 0.6, 0.2, 1}, {1, 1, 1, 1}, {0.4, 0.8, 1, 1},
    };
    // Each frame's copy must match the unorm bytes exactly, for example 51, 102, 153 for {0.2,
    // 0.4, 0.6}.
    for (const Color& color : colors) {
        const std::vector<Rgb> copied = PresentFrame(*swapChain, color);
        EXPECT_EQ(copied.size(), size_t{64} * 48);
        EXPECT_TRUE(AllPixelsAre(copied, Expected(color, false)))
            << "copied out of the image for " << swaptest::ToString(Expected(color, false));
    }
    // Only the last colour can still be on screen once all frames are presented.
    EXPECT_TRUE(AllPixelsAre(window->WaitForColor(Expected(colors.back(), false)), Expected(colors.back(), false)))
        << "what the window shows";
}

TEST_F(SwapChainVulkanTest, AFormatTheWindowLacksFallsBackToBgraSrgbAndPresentsEncodedColours) {
    auto window = mDisplay->CreateWindow(40, 30);
    auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::R8G8B8A8Unorm));
    SwapChainVulkan& vulkan = AsVulkan(*swapChain);
    // Vulkan's two-call enumeration: the first call gets the count and the second fills the list.
    // This lets the test see what the window system itself offers.
    uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(mDevice->GetPhysicalDevice(), vulkan.GetSurface(), &count, nullptr);
    std::vector<VkSurfaceFormatKHR> offered(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(mDevice->GetPhysicalDevice(), vulkan.GetSurface(), &count, offered.data());
    bool rgbaOffered = false;
    bool bgraSrgbOffered = false;
    for (const VkSurfaceFormatKHR& format : offered) {
        rgbaOffered = rgbaOffered || format.format == VK_FORMAT_R8G8B8A8_UNORM;
        bgraSrgbOffered = bgraSrgbOffered || format.format == VK_FORMAT_B8G8R8A8_SRGB;
    }
    // The fallback is tested only where R8G8B8A8 unorm is missing and B8G8R8A8 sRGB is present.
    // There the choice rules pick BGRA sRGB.
    if (rgbaOffered || !bgraSrgbOffered) {
        GTEST_SKIP() << "this window system offers R8G8B8A8 unorm, or no B8G8R8A8 sRGB: nothing to fall back from";
    }
    EXPECT_EQ(vulkan.GetSurfaceFormat().format, VK_FORMAT_B8G8R8A8_SRGB);
    // The raw integer that GetBackBufferFormatVulkan gives for B8G8R8A8 sRGB in the choice test.
    EXPECT_EQ(static_cast<int>(swapChain->GetBackBuffer(0).GetDescription().format), 41);

    const Color grey = {0.5, 0.25, 0.75, 1};
    const Rgb encoded = Expected(grey, true);
    ASSERT_EQ(encoded.r, 188) << "the sRGB encoding of one half";
    // Compared with exact false, because the device's sRGB encoding may land one step away from
    // Srgb8.
    EXPECT_TRUE(AllPixelsAre(PresentFrame(*swapChain, grey), encoded, false));
    const std::vector<Rgb> shown = window->WaitForColor(encoded);
    EXPECT_TRUE(AllPixelsAre(shown, encoded, false)) << "the window shows the stored, encoded bytes";
}

TEST_F(SwapChainVulkanTest, ResizingTheWindowAndTheSwapChainMakesImagesOfTheNewSize) {
    auto window = mDisplay->CreateWindow(64, 48);
    // Three buffers are asked for, and the resized chain must still have at least three images.
    auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm, 3));
    const Color before = {0, 0.4, 0, 1};
    PresentFrame(*swapChain, before);
    // The window must show the first size's frame before the resize, so what follows starts from a
    // presented image.
    ASSERT_TRUE(AllPixelsAre(window->WaitForColor(Expected(before, false)), Expected(before, false)));

    // The window is resized first. With a fixed currentExtent the swap chain takes the window's
    // size, not the size passed to ResizeBuffers.
    window->Resize(96, 80);
    swapChain->ResizeBuffers(96, 80, 3, Format::B8G8R8A8Unorm);
    SwapChainVulkan& vulkan = AsVulkan(*swapChain);
    EXPECT_EQ(swapChain->GetWidth(), 96);
    EXPECT_EQ(swapChain->GetHeight(), 80);
    EXPECT_GE(vulkan.GetImageCount(), 3u);
    // A resize resets the frame slot to 0 and leaves no image acquired. The next
    // GetCurrentBackBufferIndex acquires from the new images.
    EXPECT_EQ(vulkan.GetActiveSyncIndex(), 0u);
    EXPECT_FALSE(vulkan.IsImageAcquired());
    for (uint32_t i = 0; i < vulkan.GetImageCount(); ++i) {
        Texture& backBuffer = swapChain->GetBackBuffer(static_cast<int32_t>(i));
        EXPECT_EQ(backBuffer.GetDescription().width, 96);
        EXPECT_EQ(backBuffer.GetDescription().height, 80);
        // Every image is new, so each starts in Common, and the first move to RenderTarget starts
        // from there.
        EXPECT_EQ(backBuffer.GetState(), TextureState::Common) << "a new image";
    }
    const std::vector<Color> after = {{0.6, 0, 0.2, 1}, {0.2, 0.8, 1, 1}, {1, 0.4, 0, 1}, {0, 0.2, 0.8, 1}};
    for (const Color& color : after) {
        const std::vector<Rgb> copied = PresentFrame(*swapChain, color);
        EXPECT_EQ(copied.size(), size_t{96} * 80);
        EXPECT_TRUE(AllPixelsAre(copied, Expected(color, false)));
    }
    const std::vector<Rgb> shown = window->WaitForColor(Expected(after.back(), false));
    // The full 96x80 grab proves the window, not only the images, took the new size.
    EXPECT_EQ(shown.size(), size_t{96} * 80);
    EXPECT_TRUE(AllPixelsAre(shown, Expected(after.back(), false))) << "the whole resized window";

    // Asked for another size than the window has: the window decides, and the
    // swap chain says what it made.
    swapChain->ResizeBuffers(50, 50, 2, Format::B8G8R8A8Unorm);
    // Still 96x80 after asking for 50x50, because the window's currentExtent overrides the
    // request, and the getters report what was made.
    EXPECT_EQ(swapChain->GetWidth(), 96);
    EXPECT_EQ(swapChain->GetHeight(), 80);
    EXPECT_TRUE(AllPixelsAre(PresentFrame(*swapChain, {1, 1, 0, 1}), Expected({1, 1, 0, 1}, false)));
}

TEST_F(SwapChainVulkanTest, AcquiringOncePerFrameAndPresentingAdvanceTheFrameSlot) {
    auto window = mDisplay->CreateWindow(32, 32);
    auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm));
    SwapChainVulkan& vulkan = AsVulkan(*swapChain);
    const uint32_t images = vulkan.GetImageCount();

    // Present with no image acquired throws; only GetCurrentBackBufferIndex acquires.
    EXPECT_TRUE(nq::test::Throws([&] { swapChain->Present(1); },
                                 nq::test::Message("Image not acquired before present")));

    const int32_t first = swapChain->GetCurrentBackBufferIndex();
    EXPECT_TRUE(vulkan.IsImageAcquired());
    EXPECT_EQ(swapChain->GetCurrentBackBufferIndex(), first) << "a second call in one frame acquires nothing";
    // Acquiring leaves the slot at 0; only presenting advances it.
    EXPECT_EQ(vulkan.GetActiveSyncIndex(), 0u);

    // The first frame's image is acquired already; PresentFrame takes it.
    std::vector<uint32_t> slots;
    // Runs images + 1 frames so the slot wraps around at least once. Each present must also leave
    // no image acquired.
    for (uint32_t frame = 0; frame < images + 1; ++frame) {
        PresentFrame(*swapChain, {0, 0, 0.2 * frame, 1});
        slots.push_back(vulkan.GetActiveSyncIndex());
        EXPECT_FALSE(vulkan.IsImageAcquired());
    }
    std::vector<uint32_t> expected;
    for (uint32_t frame = 0; frame < images + 1; ++frame) {
        // The slot after frame n is (n + 1) mod images. With 2 images the recorded slots are 1, 0,
        // 1.
        expected.push_back((frame + 1) % images);
    }
    EXPECT_EQ(slots, expected);
    EXPECT_TRUE(nq::test::Throws([&] { swapChain->Present(1); },
                                 nq::test::Message("Image not acquired before present")));
}

TEST_F(SwapChainVulkanTest, PresentingAnImageAgainWithoutWorkWaitsForItInThePresentItself) {
    // An image that already holds a frame (and is in the present layout) can
    // be presented again with nothing executed in between: then the present's
    // own submission must wait for the acquire, or the next acquire into that
    // frame slot would find its semaphore still signalled.
    auto window = mDisplay->CreateWindow(16, 16);
    auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm));
    const uint32_t images = AsVulkan(*swapChain).GetImageCount();
    std::vector<std::optional<Color>> colorOfImage(images);
    int bare = 0;
    std::optional<Color> last;
    // An image seen for the first time gets a cleared frame. An image that already holds one is
    // presented bare from Present, with nothing executed. Four rounds over the image count give
    // acquires the chance to come back to used images.
    for (uint32_t frame = 0; frame < 4 * images; ++frame) {
        const auto index = static_cast<size_t>(swapChain->GetCurrentBackBufferIndex());
        if (colorOfImage[index]) {
            EXPECT_EQ(swapChain->GetBackBuffer(static_cast<int32_t>(index)).GetState(), TextureState::Present);
            swapChain->Present(1);
            ++bare;
        } else {
            // Red comes from the frame number, blue from the image index, and green is always 1.
            // For example, frame 1 on image 1 gives {0.2, 1, 0.2}.
            colorOfImage[index] = Color{0.2 * (frame % 6), 1.0, 0.2 * (index % 6), 1};
            PresentFrame(*swapChain, *colorOfImage[index]);
        }
        // The colour of whichever image was presented most recently, bare or not, is the one the
        // window must end on.
        last = colorOfImage[index];
    }
    // Without a single bare present the test would not have exercised its case, so this asserts at
    // least one happened.
    ASSERT_GT(bare, 0) << "no image came back to be presented again";
    const Rgb expected = Expected(*last, false);
    EXPECT_TRUE(AllPixelsAre(window->WaitForColor(expected), expected)) << "the image presented last, untouched";

    // Work executed after a bare present does not wait on a consumed
    // semaphore (that would be a validation error).
    auto list = mQueue->CreateCommandList("after");
    // An empty list is executed and waited for after the bare presents.
    mQueue->Execute(*list)->Wait();
}

TEST_F(SwapChainVulkanTest, OneSwapChainPerQueueAndANewOneOnceTheFirstIsGone) {
    auto window = mDisplay->CreateWindow(32, 24);
    auto other = mDisplay->CreateWindow(32, 24);
    auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm));
    // While the first swap chain exists, the same queue refuses a second one, even for another
    // window.
    EXPECT_TRUE(nq::test::Throws([&] { mQueue->CreateSwapChain(Describe(*other, Format::B8G8R8A8Unorm)); },
                                 nq::test::Message("Only one swap chain can be owned by a command queue.")));
    EXPECT_TRUE(AllPixelsAre(PresentFrame(*swapChain, {0.2, 0.2, 0.2, 1}), Expected({0.2, 0.2, 0.2, 1}, false)))
        << "the first one still works";
    // Destroying the first swap chain frees the queue, so the next creation on the other window
    // succeeds.
    swapChain.reset();

    auto second = mQueue->CreateSwapChain(Describe(*other, Format::B8G8R8A8Unorm));
    const Color color = {0.6, 0.8, 0.4, 1};
    EXPECT_TRUE(AllPixelsAre(PresentFrame(*second, color), Expected(color, false)));
    EXPECT_TRUE(AllPixelsAre(other->WaitForColor(Expected(color, false)), Expected(color, false)));
}

TEST_F(SwapChainVulkanTest, DestroyingTheSwapChainBeforeOrAfterItsWindowLeavesNothingBehind) {
    // Every object of the swap chain is a validation-layer object: one left
    // behind is reported when the device goes, and fails the test.
    {
        // The usual order: swap chain, then window.
        auto window = mDisplay->CreateWindow(32, 32);
        auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm));
        // One full frame is presented, so there are presented images and used sync objects to
        // destroy, not only fresh ones.
        PresentFrame(*swapChain, {1, 0, 1, 1});
        swapChain.reset();
        window.reset();
    }
    {
        // An image acquired and never presented when the swap chain goes.
        auto window = mDisplay->CreateWindow(32, 32);
        auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm));
        PresentFrame(*swapChain, {0, 1, 1, 1});
        // Acquires an image after the last present and then destroys the swap chain without
        // presenting it.
        swapChain->GetCurrentBackBufferIndex();
        swapChain.reset();
    }
    {
        // The window goes first; the swap chain is destroyed afterwards.
        auto window = mDisplay->CreateWindow(32, 32);
        auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm));
        PresentFrame(*swapChain, {1, 1, 0, 1});
        // The X window goes first, and destroying the swap chain afterwards must not throw.
        window->Destroy();
        EXPECT_NO_THROW(swapChain.reset());
    }
    // The queue's record of its swap chain went with each of them.
    auto window = mDisplay->CreateWindow(24, 24);
    // This creation succeeds only if each of the three destroyed swap chains cleared itself from
    // the queue.
    auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm));
    EXPECT_TRUE(AllPixelsAre(PresentFrame(*swapChain, {0, 0, 1, 1}), Expected({0, 0, 1, 1}, false)));
}

TEST_F(SwapChainVulkanTest, ADescriptionWithoutAWindowIsRefusedByName) {
    // A default description has no connection and window 0. The window check comes before the size
    // check, so this message appears even though the size is valid.
    SwapChainDescription description;
    description.width = 32;
    description.height = 32;
    EXPECT_TRUE(nq::test::Throws(
        [&] { mQueue->CreateSwapChain(description); },
        nq::test::Message("SwapChainVulkan: the swap chain description has no X11 window (connection missing, "
                          "window 0)")));
    auto window = mDisplay->CreateWindow(32, 32);
    SwapChainDescription empty = Describe(*window, Format::B8G8R8A8Unorm);
    // A zero width with a real window is refused. The message names the size and Describe's
    // default of 2 buffers.
    empty.width = 0;
    EXPECT_TRUE(nq::test::Throws(
        [&] { mQueue->CreateSwapChain(empty); },
        nq::test::Message("SwapChainVulkan: a swap chain of 0 x 32 pixels with 2 buffers cannot be made")));
    // Nothing of the refused ones stays on the queue.
    auto swapChain = mQueue->CreateSwapChain(Describe(*window, Format::B8G8R8A8Unorm));
    // A valid description on the same queue succeeds afterwards, so neither refusal left a swap
    // chain recorded on the queue.
    EXPECT_NE(swapChain, nullptr);
}

// A render not made for presentation (mode 0) has neither the surface
// extensions nor the swap-chain extension; no X server needed to see it.
TEST_F(VulkanTest, ARenderNotMadeForPresentationCannotMakeASwapChain) {
    auto queue = Device().CreateCommandQueue("no-present");
    SwapChainDescription description;
    // A non-null connection and a non-zero window get past the window check. The refusal then
    // comes from the instance's missing surface extension.
    description.mPlatformDesc.mXcbConnection = reinterpret_cast<void*>(0x1);  // never used
    description.mPlatformDesc.mXcbWindow = 1;
    description.width = 16;
    description.height = 16;
    EXPECT_TRUE(nq::test::Throws(
        [&] { queue->CreateSwapChain(description); },
        nq::test::Message("SwapChainVulkan: the Vulkan instance has no VK_KHR_surface (the render was made with mode "
                          "0; only mode 1 asks for presentation, and the loader must offer the extension)")));
    // Nothing was recorded: the queue still has no swap chain.
    EXPECT_EQ(dynamic_cast<CommandQueueVulkan&>(*queue).GetSwapChain(), nullptr);
}

}  // namespace
