// The swap chain on Wine's DXGI, presenting to a window on the Xvfb server:
// frames cleared to known colours, read back from the back buffer and from
// the window as the screen shows it, and resizes that keep or change the
// format.

#include "Direct3D12Fixture.h"
#include "WaitUntil.h"

#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/SwapChain.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

using namespace d3d12test;

// Three 8-bit channels with alpha dropped, so pixels read as RGBA, BGRA or BGRX compare alike; the
// defaulted == compares all three.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Scales each of the first three channels from 0..1 to 0..255 and rounds to nearest, as an 8-bit
// unorm clear stores them. For example, 0.2 gives lround(51.0) = 51 and 0.6 gives 153; alpha at
// index 3 is ignored.
Rgb Expected(const std::array<double, 4>& color) {
    auto channel = [](double value) { return static_cast<uint8_t>(std::lround(value * 255.0)); };
    return {channel(color[0]), channel(color[1]), channel(color[2])};
}

// Formats a colour as "(r, g, b)" for failure messages; each uint8_t is promoted to int for %u,
// and 32 chars hold the longest text, "(255, 255, 255)".
std::string ToString(const Rgb& color) {
    char text[32];
    std::snprintf(text, sizeof(text), "(%u, %u, %u)", color.r, color.g, color.b);
    return text;
}

// Hands every message to the default handling: a class needs a procedure to be registered, but the
// window reacts to nothing itself.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// A top-level window of the given client size, shown, destroyed with the object.
class Window {
public:
    // Sizes the outer window so that its client area is width x height, creates it at 40,40, shows
    // it and drains the message queue. If creation fails, mWindow stays null, which callers check
    // through Get().
    Window(int width, int height) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = WindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"Direct3D12SwapChainTest";
        // The result is not checked: when the class already exists, registration fails but
        // CreateWindowExW still finds the class by name.
        RegisterClassW(&windowClass);
        RECT rect{0, 0, width, height};
        // Grows the rect by the frame and caption of WS_OVERLAPPEDWINDOW without a menu, so the
        // outer size passed on yields the client size asked for.
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        // Topmost: the screen is read where it lies, whatever else other
        // programs show.
        mWindow = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"swap chain", WS_OVERLAPPEDWINDOW, 40,
                                  40, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
        if (mWindow != nullptr) {
            ShowWindow(mWindow, SW_SHOW);
            UpdateWindow(mWindow);
            // Lets the show and paint messages be handled before a swap chain is made on the
            // window.
            Pump();
        }
    }
    ~Window() {
        if (mWindow != nullptr) {
            DestroyWindow(mWindow);
        }
    }
    // Not copyable: two copies would each destroy the same window.
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    HWND Get() const { return mWindow; }

    // Changes only the outer size, worked out as in the constructor, and keeps the position and
    // z-order; the pump then delivers the resulting size messages.
    void Resize(int width, int height) {
        RECT rect{0, 0, width, height};
        AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(mWindow, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        Pump();
    }

    // Removes and dispatches every message queued for this thread, returning as soon as none is
    // left; it never blocks.
    static void Pump() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    // The client area as the screen shows it (read from the X server's
    // screen through Wine's GDI).
    std::vector<Rgb> ScreenPixels() const {
        RECT client{};
        GetClientRect(mWindow, &client);
        POINT origin{0, 0};
        ClientToScreen(mWindow, &origin);
        // GetClientRect always reports the area from 0,0, so right and bottom are the width and
        // height; ClientToScreen above gives where that area starts on the screen.
        const int width = client.right;
        const int height = client.bottom;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so pixel i is at x = i % width and y = i /
        // width, the same order PresentFrame produces.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        // With 32 bits and BI_RGB, each pixel is blue, green, red and an unused byte, and rows
        // need no padding.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        // `bits` receives the bitmap's own memory, which BitBlt fills and the loop reads while the
        // bitmap is still selected.
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        std::vector<Rgb> pixels;
        // If the bitmap cannot be made or the screen cannot be copied, the result is empty, and
        // WaitForScreen treats that as not yet shown.
        if (bitmap != nullptr) {
            HGDIOBJ previous = SelectObject(memory, bitmap);
            if (BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY)) {
                const auto* bgrx = static_cast<const uint8_t*>(bits);
                for (int i = 0; i < width * height; ++i) {
                    // Reorders blue, green, red into Rgb's red, green, blue.
                    pixels.push_back({bgrx[4 * i + 2], bgrx[4 * i + 1], bgrx[4 * i]});
                }
            }
            // Puts the DC's original bitmap back before the DIB is deleted, because a bitmap still
            // selected into a DC is not deleted.
            SelectObject(memory, previous);
            DeleteObject(bitmap);
        }
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return pixels;
    }

    // The client area once the screen shows `color` everywhere, or as it
    // is when the wait's deadline has passed: presentation completes
    // asynchronously.
    std::vector<Rgb> WaitForScreen(const Rgb& color) const {
        std::vector<Rgb> pixels;
        nq::test::WaitUntil(
            [&] {
                // Each try pumps messages and grabs the screen afresh; `pixels` keeps the last
                // grab, so after a timeout the caller sees what differed.
                Pump();
                pixels = ScreenPixels();
                // An empty grab never counts as shown: all_of over no pixels would be true.
                return !pixels.empty() &&
                       std::all_of(pixels.begin(), pixels.end(), [&](const Rgb& p) { return p == color; });
            },
            std::chrono::milliseconds(20));
        return pixels;
    }

private:
    HWND mWindow = nullptr;
};

// Each test gets a queue named "present" made on the fixture's device; TearDown drops it before
// the render, so the queue never outlives its device.
class Direct3D12SwapChainTest : public Direct3D12Fixture {
protected:
    void SetUp() override {
        Direct3D12Fixture::SetUp();
        mQueue = Device().CreateCommandQueue("present");
    }
    void TearDown() override {
        mQueue.reset();
        Direct3D12Fixture::TearDown();
    }

    // Two buffers; the buffer size is passed separately from the window, so a test can make
    // buffers that differ from the client area.
    SwapChainDescription Describe(const Window& window, int32_t width, int32_t height, Format format) const {
        SwapChainDescription description;
        description.mPlatformDesc.mHWnd = window.Get();
        description.bufferCount = 2;
        description.width = width;
        description.height = height;
        description.format = format;
        return description;
    }

    // One frame: the back buffer to RenderTarget, cleared, copied out, to
    // Present, executed, presented. Returns the copied pixels.
    std::vector<Rgb> PresentFrame(SwapChain& swapChain, const std::array<double, 4>& color) {
        // Takes the buffer the swap chain presents next, so successive frames go through every
        // buffer in turn.
        Texture& backBuffer = swapChain.GetBackBuffer(swapChain.GetCurrentBackBufferIndex());
        const Format format = backBuffer.GetDescription().format;
        // A one-descriptor heap and view are made per frame, because the back buffer differs from
        // frame to frame and is replaced on a resize.
        auto heap = Device().CreateDescriptorHeap("rtv", DescriptorHeapType::RenderTarget, 1);
        auto range = heap->GetDescriptorRange(1);
        Device().CreateRenderTargetView(*range, 0, backBuffer);
        RenderPassDescription passDescription;
        passDescription.colorAttachmentCount = 1;
        // Clears to this frame's colour on load; the two states named are those the barriers
        // before and after the pass set.
        passDescription.colorAttachments[0] = {format, LoadAction::Clear, TextureState::RenderTarget,
                                               TextureState::CopySource, color};
        auto pass = Device().CreateRenderPass("clear", passDescription);
        // The footprint of mip 0, slice 0 sets the read-back size and the row pitch used to read
        // the pixels below.
        const SubresourceFootprint footprint = backBuffer.GetSubresourceFootprint({0, 0});
        auto readback = MakeReadback(Device(), static_cast<uint64_t>(footprint.totalBytes));

        auto list = mQueue->CreateCommandList("frame");
        {
            auto copy = list->CreateCopyCommandEncoder();
            // The back buffer sits in Present between frames; the barrier puts it in RenderTarget
            // before the pass clears it.
            copy->TextureTransitionBarrier(backBuffer, TextureState::RenderTarget);
            copy->EndEncoding();
        }
        {
            GraphicsCommandEncoderDescription description;
            description.mRenderPass = pass.get();
            description.width = static_cast<uint32_t>(swapChain.GetWidth());
            description.height = static_cast<uint32_t>(swapChain.GetHeight());
            description.mColorAttachments = range.get();
            // The encoder records only the pass, whose Clear load action does all the drawing; no
            // draw call is recorded.
            list->CreateGraphicsCommandEncoder(description)->EndEncoding();
        }
        {
            auto copy = list->CreateCopyCommandEncoder();
            copy->TextureTransitionBarrier(backBuffer, TextureState::CopySource);
            copy->CopyToBufferFromTexture(*readback, 0, backBuffer, {0, 0});
            // Back to Present after the copy, so the swap chain can show the buffer and the next
            // frame finds it in the state it expects.
            copy->TextureTransitionBarrier(backBuffer, TextureState::Present);
            copy->EndEncoding();
        }
        // The frame is executed before Present on the same queue, so the present follows its work;
        // the list is destroyed only after both waits.
        auto done = mQueue->Execute(*list);
        swapChain.Present(1)->Wait();
        done->Wait();
        list.reset();

        // Of the two formats used, only B8G8R8A8Unorm stores blue first; R8G8B8A8Unorm stores red
        // first.
        const bool bgra = format == Format::B8G8R8A8Unorm;
        const std::vector<uint8_t> bytes = Read(*readback);
        std::vector<Rgb> pixels;
        for (int32_t y = 0; y < footprint.height; ++y) {
            for (int32_t x = 0; x < footprint.width; ++x) {
                // Each row starts at a multiple of rowPitch, which can exceed width * 4. For
                // example, 80 pixels fill 320 bytes but rows start 512 apart. x * 4 holds because
                // both formats have 4-byte pixels.
                const uint8_t* p = &bytes[static_cast<size_t>(y * footprint.rowPitch + x * 4)];
                pixels.push_back(bgra ? Rgb{p[2], p[1], p[0]} : Rgb{p[0], p[1], p[2]});
            }
        }
        return pixels;
    }

    // Reports only the first differing pixel, with its index and value. An empty vector passes, so
    // callers also check the size or that the vector is not empty.
    static ::testing::AssertionResult AllPixelsAre(const std::vector<Rgb>& pixels, const Rgb& expected) {
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (!(pixels[i] == expected)) {
                return ::testing::AssertionFailure()
                       << "pixel " << i << " is " << ToString(pixels[i]) << ", not " << ToString(expected);
            }
        }
        return ::testing::AssertionSuccess();
    }

    UniquePtr<CommandQueue> mQueue;
};

TEST_F(Direct3D12SwapChainTest, FramesClearedToKnownColoursArePresentedAndResizesKeepOrChangeTheFormat) {
    Window window(64, 48);
    ASSERT_NE(window.Get(), nullptr);
    // The buffers start at the window's client size in R8G8B8A8Unorm; the loop checks that both
    // are named, sized and in Present.
    auto swapChain = mQueue->CreateSwapChain(Describe(window, 64, 48, Format::R8G8B8A8Unorm));
    for (int32_t i = 0; i < 2; ++i) {
        Texture& backBuffer = swapChain->GetBackBuffer(i);
        EXPECT_EQ(backBuffer.GetName(), "BackBuffer");
        EXPECT_EQ(backBuffer.GetDescription().format, Format::R8G8B8A8Unorm);
        EXPECT_EQ(backBuffer.GetDescription().width, 64);
        EXPECT_EQ(backBuffer.GetDescription().height, 48);
        EXPECT_EQ(backBuffer.GetState(), TextureState::Present);
    }
    // Index 2 is one past the two buffers, so GetBackBuffer must throw std::out_of_range.
    EXPECT_THROW(swapChain->GetBackBuffer(2), std::out_of_range);

    // More frames than buffers, so every buffer is presented and reused.
    const std::array<double, 4> colors[] = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0.2, 0.4, 0.6, 1}, {0.8, 0.6, 0.2, 1},
    };
    for (const auto& color : colors) {
        const std::vector<Rgb> copied = PresentFrame(*swapChain, color);
        EXPECT_EQ(copied.size(), size_t{64} * 48);
        EXPECT_TRUE(AllPixelsAre(copied, Expected(color)));
        EXPECT_FALSE(swapChain->IsOccluded());
    }
    // The client area is what the window system made of the size asked for.
    const std::vector<Rgb> shown = window.WaitForScreen(Expected(colors[4]));
    EXPECT_FALSE(shown.empty());
    EXPECT_TRUE(AllPixelsAre(shown, Expected(colors[4]))) << "what the window shows";

    // Resized with the format kept, then changed.
    window.Resize(96, 80);
    // The buffers follow the new 96 x 80 client size, keeping the count and format.
    swapChain->ResizeBuffers(96, 80, 2, Format::R8G8B8A8Unorm);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(swapChain->GetBackBuffer(i).GetDescription().width, 96);
        EXPECT_EQ(swapChain->GetBackBuffer(i).GetDescription().height, 80);
        EXPECT_EQ(swapChain->GetBackBuffer(i).GetDescription().format, Format::R8G8B8A8Unorm);
    }
    const std::array<double, 4> kept = {0.4, 0.8, 1, 1};
    EXPECT_TRUE(AllPixelsAre(PresentFrame(*swapChain, kept), Expected(kept)));

    // The count grows to 3 and the format changes to BGRA, with 80 x 60 buffers smaller than the
    // 96 x 80 client area.
    swapChain->ResizeBuffers(80, 60, 3, Format::B8G8R8A8Unorm);
    EXPECT_EQ(swapChain->GetBufferCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(swapChain->GetBackBuffer(i).GetDescription().format, Format::B8G8R8A8Unorm);
        EXPECT_EQ(swapChain->GetBackBuffer(i).GetDescription().width, 80);
        EXPECT_EQ(swapChain->GetBackBuffer(i).GetState(), TextureState::Present);
    }
    const std::array<double, 4> changed = {1, 0.6, 0.2, 1};
    // This frame goes through PresentFrame's BGRA channel swap.
    const std::vector<Rgb> copied = PresentFrame(*swapChain, changed);
    EXPECT_EQ(copied.size(), size_t{80} * 60);
    EXPECT_TRUE(AllPixelsAre(copied, Expected(changed)));
    // The window shows the 80 x 60 buffers stretched over its client area.
    const std::vector<Rgb> shownAfterResize = window.WaitForScreen(Expected(changed));
    EXPECT_FALSE(shownAfterResize.empty());
    EXPECT_TRUE(AllPixelsAre(shownAfterResize, Expected(changed))) << "what the window shows";
}

}  // namespace
