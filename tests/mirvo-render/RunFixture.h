#pragma once

// The mirvo-render program run against the test effect library in a
// temporary folder, and its frames checked against the effect's pattern,
// computed here.

#include "PngCheck.h"
#include "TestEffect.h"
#include "ToolProcess.h"
#include "VulkanFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace runfixture {

// The pattern at output pixel (x, y), straight RGBA in 0..1.
inline std::array<double, 4> Expected(uint32_t x, uint32_t y, double level, int sourceType) {
    return {double(x % 16) / 15.0, level * double(y % 8) / 7.0, double(sourceType) / 3.0, (x + y) % 3 == 0 ? 0.5 : 1.0};
}

// The tool runs the effect in a process of its own; whether this machine
// has a device is asked here, in the test's process.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto missing = nq::test::MissingVulkanDevice()) {
            GTEST_SKIP() << "No Vulkan device: " << *missing;
        }
    }

    toolprocess::ToolRun Render(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--plugin", NQ_TEST_EFFECT});
        return toolprocess::RunTool(arguments, mFolder.Path(), mLogs.Path());
    }

    // Every pixel of the frame file against the pattern.
    static void ExpectPattern(const std::filesystem::path& path, uint32_t width, uint32_t height, int fileBits,
                              double tolerance, double level, int sourceType) {
        SCOPED_TRACE(path.string());
        const pngcheck::Png png = pngcheck::Read(path);
        ASSERT_EQ(png.width, width);
        ASSERT_EQ(png.height, height);
        ASSERT_EQ(png.bitDepth, fileBits);
        ASSERT_EQ(png.colorType, PNG_COLOR_TYPE_RGB_ALPHA);
        const double max = fileBits == 16 ? 65535.0 : 255.0;
        int wrong = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const auto expected = Expected(x, y, level, sourceType);
                for (int c = 0; c < 4; ++c) {
                    const double actual = png.At(x, y, c) / max;
                    if (!(std::fabs(actual - expected[size_t(c)]) <= tolerance) && ++wrong <= 5) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << actual
                                      << " instead of " << expected[size_t(c)];
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    toolprocess::TempFolder mFolder;
    toolprocess::TempFolder mLogs;
};

}  // namespace runfixture
