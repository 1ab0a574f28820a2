/*
 * Starts a private Xvfb server in a forked child and learns the display number the server picks
 * through a pipe named by -displayfd. It then connects with XCB and records the root visual's
 * channel masks and the bits per pixel of the root depth. On any failure, Start fills whyNot and
 * returns null; the discarded display's destructor then disconnects and stops the server. Each
 * window borrows the display's connection, screen and masks, so the display must outlive its
 * windows. ReadPixels turns GetImage bytes into Rgb using those masks and the server's byte order,
 * and WaitForColor repeats that read until every pixel matches.
 */
#include "X11Display.h"

#include "WaitUntil.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace swaptest {

namespace {

using Clock = std::chrono::steady_clock;

// Splits PATH on ':' and checks each entry joined with name for execute permission, falling back
// to "/usr/bin:/bin" when PATH is unset. Empty entries are skipped by the end > start test, so
// "/a::/b" checks only "/a/Xvfb" and "/b/Xvfb".
bool IsExecutableOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string paths = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The "<=" lets the last entry, which has no trailing ':', be read: find gives npos, which is
    // clamped to the size, and start then becomes size + 1, which ends the loop.
    while (start <= paths.size()) {
        const size_t end = std::min(paths.find(':', start), paths.size());
        const std::string candidate = paths.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Reads the display number Xvfb writes to `fd` once it listens; nothing when
// it exits or stays silent for `timeout`.
std::optional<std::string> ReadDisplayNumber(int fd, std::chrono::seconds timeout) {
    std::string text;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        pollfd poller{fd, POLLIN, 0};
        // Waits only for the time left, and for at least 1 ms, so a remainder below a millisecond
        // does not turn into a zero, non-blocking poll.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const int ready = poll(&poller, 1, static_cast<int>(std::max<int64_t>(left.count(), 1)));
        // A signal that interrupts poll is retried rather than treated as failure.
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A timeout (0) or any other poll error gives up.
        if (ready <= 0) {
            return std::nullopt;
        }
        char buffer[32];
        const ssize_t count = read(fd, buffer, sizeof(buffer));
        // A read of 0 is end of file: the server exited, closing the last write end, before
        // writing a whole line.
        if (count <= 0) {
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(count));
        // The number may arrive over several reads; only the text before the first newline is
        // returned, so "5\n" gives "5".
        if (const size_t newline = text.find('\n'); newline != std::string::npos) {
            return text.substr(0, newline);
        }
    }
    return std::nullopt;
}

// Sends SIGTERM and polls for the exit every 10 ms, up to 200 times (about 2 s), before SIGKILL
// and a blocking wait. A pid of -1 marks a server that was already reaped or never started.
void StopServer(int pid) {
    if (pid <= 0) {
        return;
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// Bits to shift a channel mask down to its lowest bit.
int Shift(uint32_t mask) {
    // Counts trailing zero bits: 0x00ff0000 gives 16 and 0x000000ff gives 0. A zero mask also
    // gives 0.
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

std::string ToString(const Rgb& rgb) { return fmt::format("({}, {}, {})", rgb.r, rgb.g, rgb.b); }

std::unique_ptr<X11Display> X11Display::Start(std::string& whyNot) {
    if (!IsExecutableOnPath("Xvfb")) {
        whyNot = "Xvfb is not installed (the xvfb package; scripts/setup installs it)";
        return nullptr;
    }
    // The parent reads from fds[0]; Xvfb inherits fds[1] and writes its display number there.
    int fds[2];
    if (pipe(fds) != 0) {
        whyNot = fmt::format("no pipe for Xvfb's display number: {}", std::strerror(errno));
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        whyNot = fmt::format("Xvfb could not be started: {}", std::strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return nullptr;
    }
    if (pid == 0) {
        // The server goes with the test, however the test ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        close(fds[0]);
        // Xvfb's output is discarded; if /dev/null cannot be opened, the output stays on the
        // test's own streams.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        // The write end keeps its descriptor number across exec, so Xvfb is given that number as
        // text.
        const std::string fd = std::to_string(fds[1]);
        // With -displayfd, Xvfb picks a free display and writes its number and a newline to that
        // descriptor. It runs one 640x480 screen of depth 24 with no TCP listener, and -noreset
        // stops it resetting when its last client disconnects.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        // Reached only if exec failed; Start reports the 127 as "exited at start".
        _exit(127);
    }
    // Closing the parent's copy of the write end leaves Xvfb as the only writer, so its exit shows
    // up as end of file instead of a full timeout.
    close(fds[1]);
    std::unique_ptr<X11Display> display(new X11Display);
    // Set before any failure return, so the destructor of a discarded display stops the server.
    display->mServerPid = pid;
    const std::optional<std::string> number = ReadDisplayNumber(fds[0], nq::test::kSlowMachineWait);
    close(fds[0]);
    // An empty line counts as a failure too.
    if (!number || number->empty()) {
        int status = 0;
        // An exited server is reaped here and marked -1, so the destructor does not signal a pid
        // that may be reused. A silent but running server stays in mServerPid for the destructor
        // to stop.
        const bool exited = waitpid(pid, &status, WNOHANG) == pid;
        display->mServerPid = exited ? -1 : pid;
        whyNot = exited ? fmt::format("Xvfb exited at start (status {})", WEXITSTATUS(status))
                        : fmt::format("Xvfb did not report a display within {} s", nq::test::kSlowMachineWait.count());
        return nullptr;
    }
    display->mName = ":" + *number;

    int screenNumber = 0;
    // xcb_connect fills in the screen number from the display name. It returns a connection object
    // even on failure, and xcb_connection_has_error reports the failure.
    display->mConnection = xcb_connect(display->mName.c_str(), &screenNumber);
    if (const int error = xcb_connection_has_error(display->mConnection); error != 0) {
        whyNot = fmt::format("no connection to Xvfb on {} (xcb error {})", display->mName, error);
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(display->mConnection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // Steps to that screen, stopping at the last one if fewer exist.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    display->mScreen = screens.data;

    // Searches every depth for the root visual to learn where each channel sits; there is no
    // break, so the last entry with that id wins.
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(display->mScreen); depths.rem > 0;
         xcb_depth_next(&depths)) {
        for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
             xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == display->mScreen->root_visual) {
                display->mRedMask = visuals.data->red_mask;
                display->mGreenMask = visuals.data->green_mask;
                display->mBlueMask = visuals.data->blue_mask;
            }
        }
    }
    // Bits per pixel come from the pixmap format of the root depth; ReadPixels relies on this
    // being 32, that is 4 bytes per pixel.
    for (xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == display->mScreen->root_depth) {
            display->mBitsPerPixel = formats.data->bits_per_pixel;
        }
    }
    // A zero red mask means the root visual was never found.
    if (display->mRedMask == 0 || display->mBitsPerPixel != 32) {
        whyNot = fmt::format("the screen of Xvfb on {} is not a 32-bit true-colour one ({} bits per pixel)",
                             display->mName, display->mBitsPerPixel);
        return nullptr;
    }
    return display;
}

// Disconnects before stopping the server; each step is skipped on a display that never got a
// connection or a server.
X11Display::~X11Display() {
    if (mConnection != nullptr) {
        xcb_disconnect(mConnection);
    }
    StopServer(mServerPid);
}

std::unique_ptr<X11Window> X11Display::CreateWindow(uint16_t width, uint16_t height) {
    const xcb_window_t window = xcb_generate_id(mConnection);
    // The values follow the order of their mask bits, back pixel first, then event mask, as XCB
    // requires. The black background gives a defined colour before anything is presented.
    const uint32_t values[] = {mScreen->black_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, window, mScreen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, mScreen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(mConnection, window);
    // The flush sends the queued requests so the server can map the window and answer with an
    // Expose.
    xcb_flush(mConnection);
    // Mapped and shown once the server sends the first exposure.
    const bool exposed = nq::test::WaitUntil(
        [&] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(mConnection)) {
                // The top bit of response_type flags an event sent by another client; masking it
                // off lets such Expose events count too.
                const bool exposure = (event->response_type & 0x7f) == XCB_EXPOSE;
                // Each event is freed as it is read; events other than exposure, including
                // structure notifications, are discarded.
                std::free(event);
                if (exposure) {
                    return true;
                }
            }
            return false;
        },
        std::chrono::milliseconds(2));
    if (!exposed) {
        throw std::runtime_error(
            fmt::format("the test window was not exposed within {} s", nq::test::kSlowMachineWait.count()));
    }
    // The window keeps a reference to this display, so the display must outlive it.
    return std::unique_ptr<X11Window>(new X11Window(*this, window, width, height));
}

X11Window::~X11Window() { Destroy(); }

void X11Window::Resize(uint16_t width, uint16_t height) {
    // Width comes before height, matching the order of the mask bits.
    const uint32_t values[] = {width, height};
    xcb_configure_window(mDisplay.mConnection, mWindow, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    // A round trip: the server has handled the resize when it answers.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(mDisplay.mConnection, xcb_get_geometry(mDisplay.mConnection, mWindow), nullptr);
    // A null reply and a size the server did not take both throw, and mWidth and mHeight keep the
    // old size.
    const bool resized = geometry != nullptr && geometry->width == width && geometry->height == height;
    std::free(geometry);
    if (!resized) {
        throw std::runtime_error(fmt::format("the test window was not resized to {} x {}", width, height));
    }
    mWidth = width;
    mHeight = height;
}

void X11Window::Destroy() {
    if (mWindow == 0) {
        return;
    }
    xcb_destroy_window(mDisplay.mConnection, mWindow);
    // GetInputFocus serves only as a round trip: its reply comes after the server has handled the
    // destroy, and the reply is freed unused.
    std::free(xcb_get_input_focus_reply(mDisplay.mConnection, xcb_get_input_focus(mDisplay.mConnection), nullptr));
    // A value of 0 marks the window as gone, so a second Destroy call and the destructor do
    // nothing.
    mWindow = 0;
}

std::vector<Rgb> X11Window::ReadPixels() const {
    xcb_generic_error_t* error = nullptr;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        mDisplay.mConnection,
        xcb_get_image(mDisplay.mConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, mWindow, 0, 0, mWidth, mHeight, ~0u), &error);
    if (image == nullptr) {
        // Without an error reply, the reported code is -1.
        const int code = error != nullptr ? error->error_code : -1;
        std::free(error);
        throw std::runtime_error(fmt::format("xcb_get_image of the test window failed (X error {})", code));
    }
    const uint8_t* data = xcb_get_image_data(image);
    const size_t bytes = static_cast<size_t>(xcb_get_image_data_length(image));
    const size_t pixels = size_t{mWidth} * mHeight;
    // Start only accepts 32 bits per pixel, so each pixel needs 4 bytes; a shorter reply is
    // refused instead of being read past its end.
    if (bytes < pixels * 4) {
        std::free(image);
        throw std::runtime_error(fmt::format("xcb_get_image gave {} bytes for {} pixels", bytes, pixels));
    }
    const int redShift = Shift(mDisplay.mRedMask);
    const int greenShift = Shift(mDisplay.mGreenMask);
    const int blueShift = Shift(mDisplay.mBlueMask);
    // Pixel words are built in the server's image byte order, not the host's.
    const bool bigEndian = xcb_get_setup(mDisplay.mConnection)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    // Rows of 32-bit pixels need no padding: the stride is the width.
    std::vector<Rgb> result(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = data + i * 4;
        // For example, little-endian bytes 99 66 33 00 give 0x00336699. With masks 0xff0000,
        // 0xff00 and 0xff and shifts 16, 8 and 0, that is r 0x33, g 0x66, b 0x99.
        const uint32_t value = bigEndian ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                                         : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
        result[i] = {static_cast<uint8_t>((value & mDisplay.mRedMask) >> redShift),
                     static_cast<uint8_t>((value & mDisplay.mGreenMask) >> greenShift),
                     static_cast<uint8_t>((value & mDisplay.mBlueMask) >> blueShift)};
    }
    std::free(image);
    return result;
}

// Each attempt rereads the whole window and replaces pixels. WaitUntil's own result is ignored, so
// the caller must compare the returned pixels itself.
std::vector<Rgb> X11Window::WaitForColor(Rgb expected) const {
    std::vector<Rgb> pixels;
    nq::test::WaitUntil(
        [&] {
            pixels = ReadPixels();
            return std::all_of(pixels.begin(), pixels.end(), [&](const Rgb& pixel) { return pixel == expected; });
        },
        std::chrono::milliseconds(10));
    return pixels;
}

}  // namespace swaptest
