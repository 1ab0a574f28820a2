// mirvo-render with the Mirvo plug-in on the Vulkan device: a frame of each
// test model (an OBJ file as the source) and of a PNG source layer
// holding a ring, each written as a PNG with wires in it.

#include <png.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "PngCheck.h"
#include "ToolProcess.h"
#include "VulkanFixture.h"

namespace {

using toolprocess::RunTool;
using toolprocess::TempFolder;

constexpr uint32_t kWidth = 192;
constexpr uint32_t kHeight = 108;

// Writes an 8-bit RGBA PNG with libpng's simplest writer.
void WriteRingPng(const std::filesystem::path& path, double inner, double outer) {
    std::vector<uint8_t> rgba(size_t(kWidth) * kHeight * 4, 0);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const double r = std::hypot(x + 0.5 - kWidth / 2.0, y + 0.5 - kHeight / 2.0);
            if (r > inner && r < outer) {
                uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
                p[0] = 255, p[1] = 200, p[2] = 40, p[3] = 255;
            }
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGBA;
    ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0) << image.message;
}

int64_t Coloured(const pngcheck::Png& png) {
    int64_t coloured = 0;
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            coloured += png.At(x, y, 3) > 0 ? 1 : 0;
        }
    }
    return coloured;
}

class MirvoRenderModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = nq::test::MissingVulkanDevice()) {
            GTEST_SKIP() << "No Vulkan device: " << *missing;
        }
    }

    // Renders frame 0 of `source` with `settings` and reads the PNG back.
    pngcheck::Png Render(const std::string& source, const std::vector<std::string>& settings) {
        std::vector<std::string> arguments = {"--plugin", NQ_MIRVO_PLUGIN, "--source", source,
                                              "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight),
                                              "--output", (mFolder / "out").string()};
        for (const std::string& setting : settings) {
            arguments.insert(arguments.end(), {"--set", setting});
        }
        const toolprocess::ToolRun run = RunTool(arguments, mFolder.Path(), mFolder.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return pngcheck::Read(mFolder / "out/frame_0000.png");
    }

    TempFolder mFolder;
};

TEST_F(MirvoRenderModelsTest, RendersAFrameOfEachTestModel) {
    // Each model's larger extent in model units; the align scale makes it
    // about half the frame's height (1000 scene units per model unit).
    const struct {
        const char* name;
        double extent;
    } models[] = {{"teapot.obj", 6.434}, {"house.obj", 3.0}, {"spot.obj", 1.69}, {"flat-cross.obj", 300.0}};
    for (const auto& model : models) {
        SCOPED_TRACE(model.name);
        const double scale = 0.5 * kHeight / (1000.0 * model.extent);
        const pngcheck::Png png =
            Render((std::filesystem::path(NQ_TEST_MODELS_DIR) / model.name).string(),
                   {"Align Scale=" + std::to_string(scale)});
        ASSERT_EQ(png.width, kWidth);
        ASSERT_EQ(png.height, kHeight);
        EXPECT_GT(Coloured(png), 200);
    }
}

TEST_F(MirvoRenderModelsTest, RendersAFrameOfAPngSourceLayer) {
    const std::filesystem::path ring = mFolder / "ring.png";
    WriteRingPng(ring, 15.0, 40.0);
    const pngcheck::Png png = Render(ring.string(), {});
    ASSERT_EQ(png.width, kWidth);
    ASSERT_EQ(png.height, kHeight);
    EXPECT_GT(Coloured(png), 1000);
}

}  // namespace
