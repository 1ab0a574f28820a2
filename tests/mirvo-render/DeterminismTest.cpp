// mirvo-render with the Mirvo plug-in on the Vulkan device: a still scene
// gives the same pixels at every render. The GPU places wires and tubes in
// its buffers in the order its threads arrive, which changes from run to run
// and with the software device's thread count (LP_NUM_THREADS); where
// crossing tubes meet at one depth value, that order must not decide the
// pixel. Each scene is rendered as five frames of one run with eight device
// threads (a still scene: the frames must not flicker), and once more with
// one and with two threads; every frame must equal the first sample for
// sample.

#include <png.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "PngCheck.h"
#include "ToolProcess.h"
#include "VulkanFixture.h"

namespace {

using toolprocess::RunTool;
using toolprocess::TempFolder;
using toolprocess::ToolRun;

constexpr int kWidth = 160;
constexpr int kHeight = 90;

// Sets an environment variable for the child processes started in its
// lifetime and puts the old value back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : mName(name) {
        if (const char* old = std::getenv(name)) {
            mOld = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (mOld) {
            ::setenv(mName, mOld->c_str(), 1);
        } else {
            ::unsetenv(mName);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* mName;
    std::optional<std::string> mOld;
};

// Where two frames differ: how many pixels, and the first of them.
std::string Difference(const pngcheck::Png& a, const pngcheck::Png& b) {
    if (a.width != b.width || a.height != b.height || a.samples.size() != b.samples.size()) {
        return "sizes differ";
    }
    size_t pixels = 0;
    std::ostringstream first;
    for (uint32_t y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            bool same = true;
            for (int c = 0; c < 4; ++c) {
                same = same && a.At(x, y, c) == b.At(x, y, c);
            }
            if (!same && pixels++ == 0) {
                first << " first at (" << x << ", " << y << "): (" << a.At(x, y, 0) << ", " << a.At(x, y, 1) << ", "
                      << a.At(x, y, 2) << ", " << a.At(x, y, 3) << ") against (" << b.At(x, y, 0) << ", "
                      << b.At(x, y, 1) << ", " << b.At(x, y, 2) << ", " << b.At(x, y, 3) << ")";
            }
        }
    }
    return pixels == 0 ? std::string() : std::to_string(pixels) + " pixels differ," + first.str();
}

size_t OpaquePixels(const pngcheck::Png& png) {
    size_t count = 0;
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            count += png.At(x, y, 3) == 255 ? 1 : 0;
        }
    }
    return count;
}

// An opaque disc with a hole and a separate bar: outlines inside outlines.
void WriteSourceImage(const std::filesystem::path& path) {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - 60;
            const int dy = y - 45;
            const int r2 = dx * dx + dy * dy;
            const bool disc = r2 <= 35 * 35 && r2 >= 12 * 12;
            const bool bar = x >= 110 && x < 140 && y >= 15 && y < 75;
            if (disc || bar) {
                uint8_t* p = &rgba[(size_t(y) * kWidth + size_t(x)) * 4];
                p[0] = uint8_t(x), p[1] = uint8_t(2 * y), p[2] = 180, p[3] = 255;
            }
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

struct Scene {
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const Scene& scene, std::ostream* out) { *out << scene.name; }

// Many short wires over the seed surface, fitted to the frame: tubes cross
// everywhere, and several workgroups of wires race for their places. The
// camera stands far off (ten times the frame width) and the near clip plane
// is close, so depth values are coarse over the scene and crossing tubes
// often share one.
std::vector<std::string> Wires(std::vector<std::string> arguments) {
    arguments.insert(arguments.end(), {"--fit-model", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                       "--camera-zoom", "1600", "--set", "Clip Plane Near=10", "--set",
                                       "Wires Count=1500", "--set", "Wire Length=60"});
    return arguments;
}

const Scene kScenes[] = {
    {"Sphere", Wires({"--source", "sphere"})},
    {"ObjModel", Wires({"--source", std::string(NQ_TEST_MODELS_DIR) + "/teapot.obj"})},
    {"TracedPng", Wires({"--source", "source.png"})},
    {"SphereWithDepthOfField", Wires({"--source", "sphere", "--camera-focus-distance", "1500", "--camera-aperture",
                                      "400", "--set", "DOF Enabled=true", "--set", "DOF Iterations=4"})},
};

class SameFrameTest : public ::testing::TestWithParam<Scene> {
protected:
    void SetUp() override {
        if (const auto missing = nq::test::MissingVulkanDevice()) {
            GTEST_SKIP() << "No Vulkan device: " << *missing;
        }
        WriteSourceImage(mFolder / "source.png");
    }

    // Renders `frames` of the scene with `threads` device threads into
    // folder `name`.
    void Render(const std::string& name, int threads, const std::string& frames) {
        std::vector<std::string> arguments = GetParam().arguments;
        arguments.insert(arguments.begin(), {"--plugin", NQ_MIRVO_PLUGIN});
        arguments.insert(arguments.end(), {"--frames", frames, "--output", name});
        const ScopedEnvironment environment("LP_NUM_THREADS", std::to_string(threads));
        const ToolRun run = RunTool(arguments, mFolder.Path(), mLogs.Path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }

    // Frame `frame` (0 to 9) of the render in folder `name`.
    pngcheck::Png Frame(const std::string& name, int frame) {
        return pngcheck::Read(mFolder / name / ("frame_000" + std::to_string(frame) + ".png"));
    }

    TempFolder mFolder;
    TempFolder mLogs;
};

TEST_P(SameFrameTest, RendersTheSamePixelsEveryTimeAndWithAnyDeviceThreadCount) {
    ASSERT_NO_FATAL_FAILURE(Render("eight-threads", 8, "0-4"));
    ASSERT_NO_FATAL_FAILURE(Render("one-thread", 1, "0"));
    ASSERT_NO_FATAL_FAILURE(Render("two-threads", 2, "0"));

    const pngcheck::Png reference = Frame("eight-threads", 0);
    ASSERT_EQ(reference.width, uint32_t(kWidth));
    ASSERT_EQ(reference.height, uint32_t(kHeight));
    // The scene is drawn: its wires cover a good part of the frame.
    EXPECT_GT(OpaquePixels(reference), size_t(kWidth * kHeight / 10));

    const struct {
        const char* what;
        const char* folder;
        int frame;
    } renders[] = {
        {"frame 1, eight threads", "eight-threads", 1}, {"frame 2, eight threads", "eight-threads", 2},
        {"frame 3, eight threads", "eight-threads", 3}, {"frame 4, eight threads", "eight-threads", 4},
        {"one thread", "one-thread", 0},                {"two threads", "two-threads", 0},
    };
    for (const auto& render : renders) {
        SCOPED_TRACE(render.what);
        EXPECT_EQ(Difference(reference, Frame(render.folder, render.frame)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SameFrameTest, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<Scene>& info) { return std::string(info.param.name); });

}  // namespace
