#pragma once

// Presents rendered images in a window, for tools and editors built on the
// framework (the effect renders into the host's buffers and never makes one).
// Created by a command queue and destroyed before it; used by one thread at a
// time. Back-buffer textures are replaced on every resize.

#include <array>
#include <cstdint>
#include <string_view>

#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

class Texture;

// The window to present in, as the platform names it. On X11 the connection
// outlives the swap chain made for it; the window should too, though a swap
// chain whose window went first is still destroyed cleanly.
struct SwapChainPlatformDescription {
    // The window handle (HWND on Windows).
    void* mHWnd = nullptr;
    // On X11 (Linux): the xcb connection (an xcb_connection_t*) and the
    // window on it.
    void* mXcbConnection = nullptr;
    uint32_t mXcbWindow = 0;
};

struct SwapChainDescription {
    SwapChainPlatformDescription mPlatformDesc;
    int32_t bufferCount = 2;
    int32_t width = 0;
    int32_t height = 0;
    Format format = Format::R8G8B8A8Unorm;
};

// Lives only as long as its swap chain.
class SwapChainWaitableObject {
public:
    virtual ~SwapChainWaitableObject() = default;

    // Blocks until the swap chain can accept another frame.
    virtual void Wait() = 0;
};

class SwapChain {
public:
    static constexpr std::string_view kTypeName = "SwapChain";

    explicit SwapChain(const SwapChainDescription& description)
        : mPlatformDesc(description.mPlatformDesc), mWidth(description.width), mHeight(description.height),
          mBufferCount(description.bufferCount), mFormat(description.format) {}
    virtual ~SwapChain() = default;

    SwapChain(const SwapChain&) = delete;
    SwapChain& operator=(const SwapChain&) = delete;

    virtual UniquePtr<SwapChainWaitableObject> Present(int32_t syncInterval) = 0;
    virtual bool IsOccluded() = 0;
    virtual void SetMaximumFrameLatency(int32_t maxLatency) = 0;
    virtual int32_t GetCurrentBackBufferIndex() = 0;
    // Not owned by the caller; invalid after the next resize.
    virtual Texture& GetBackBuffer(int32_t index) = 0;
    virtual void SetFullscreenState(bool fullscreen) = 0;

    // Stores the new size, buffer count and format, then rebuilds the buffers
    // (the format only when it changed).
    void ResizeBuffers(int32_t width, int32_t height, int32_t bufferCount, Format format) {
        const bool changeFormat = format != mFormat;
        mWidth = width;
        mHeight = height;
        mBufferCount = bufferCount;
        mFormat = format;
        DoResizeBuffers(changeFormat);
    }

    int32_t GetBufferCount() const noexcept { return mBufferCount; }
    int32_t GetWidth() const noexcept { return mWidth; }
    int32_t GetHeight() const noexcept { return mHeight; }
    Format GetFormat() const noexcept { return mFormat; }
    const SwapChainPlatformDescription& GetPlatformDescription() const noexcept { return mPlatformDesc; }
    const std::array<float, 4>& GetClearColor() const noexcept { return mClearColor; }

protected:
    // Rebuilds the buffers from the stored buffer count, width, height and,
    // when changeFormat is set, format.
    virtual void DoResizeBuffers(bool changeFormat) = 0;

    // For a backend whose buffers come out at another size than asked for
    // (the window's, when the platform decides): records the size they have.
    void SetBufferSize(int32_t width, int32_t height) noexcept {
        mWidth = width;
        mHeight = height;
    }

private:
    SwapChainPlatformDescription mPlatformDesc;
    int32_t mWidth;
    int32_t mHeight;
    int32_t mBufferCount;
    Format mFormat;
    std::array<float, 4> mClearColor = {0.0f, 0.0f, 0.0f, 0.0f};
};

}  // namespace nq::render
