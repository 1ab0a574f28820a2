#pragma once

// A private X server for the swap-chain tests: Xvfb started on a display
// number it picks itself (free of every other test running at the same
// time), a connection to it, windows on it, and the pixels a window shows,
// read back through the X server. The server is killed when the object goes,
// and with the test process if that dies first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

namespace swaptest {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
};

std::string ToString(const Rgb& rgb);

class X11Window;

class X11Display {
public:
    // The server and a connection to it, or the reason there is none (no
    // Xvfb installed, the server refused to start, no connection).
    static std::unique_ptr<X11Display> Start(std::string& whyNot);
    ~X11Display();

    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    // A mapped, exposed top-level window of the given size.
    std::unique_ptr<X11Window> CreateWindow(uint16_t width, uint16_t height);

    xcb_connection_t* GetConnection() const noexcept { return mConnection; }
    const std::string& GetName() const noexcept { return mName; }

private:
    X11Display() = default;
    friend class X11Window;

    int mServerPid = -1;
    std::string mName;
    xcb_connection_t* mConnection = nullptr;
    xcb_screen_t* mScreen = nullptr;
    // Where a colour channel sits in a pixel of the screen's visual.
    uint32_t mRedMask = 0, mGreenMask = 0, mBlueMask = 0;
    uint8_t mBitsPerPixel = 0;
};

class X11Window {
public:
    ~X11Window();

    xcb_window_t GetId() const noexcept { return mWindow; }
    uint16_t GetWidth() const noexcept { return mWidth; }
    uint16_t GetHeight() const noexcept { return mHeight; }

    // Resizes the window and returns once the server has done it.
    void Resize(uint16_t width, uint16_t height);
    // Destroys the window now (the object stays, with nothing left to destroy).
    void Destroy();

    // The pixels the window shows, row by row.
    std::vector<Rgb> ReadPixels() const;
    // Reads until every pixel is `expected` or the wait's deadline has
    // passed (a present may reach the server a little after it returned;
    // WaitUntil.h); the last read either way.
    std::vector<Rgb> WaitForColor(Rgb expected) const;

private:
    X11Window(X11Display& display, xcb_window_t window, uint16_t width, uint16_t height)
        : mDisplay(display), mWindow(window), mWidth(width), mHeight(height) {}
    friend class X11Display;

    X11Display& mDisplay;
    xcb_window_t mWindow;
    uint16_t mWidth;
    uint16_t mHeight;
};

}  // namespace swaptest
