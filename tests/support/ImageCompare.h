#pragma once

// Images of the tests compared with their expected values; on a difference
// the actual, the expected and the difference image are written as PNG into
// the test's output folder and the failure names them, so a failed GPU test
// leaves something to look at.
//
// The output folder is NQ_TEST_OUTPUT_DIR (set per test program by the build)
// or, without it, "test-output" in the working folder; each test writes under
// "<suite>.<test>/".

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace nq::test {

// Straight RGBA, 0..1 per channel, rows from the top.
struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> pixels;  // width * height * 4

    RgbaImage() = default;
    RgbaImage(int32_t w, int32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0.0f) {}
    float* At(int32_t x, int32_t y) { return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]; }
    const float* At(int32_t x, int32_t y) const {
        return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    }
};

// The folder of the running test's files, made on demand.
std::filesystem::path TestOutputFolder();

// Writes image (clamped to 0..1, 8 bits per channel) as a PNG file.
void WritePng(const RgbaImage& image, const std::filesystem::path& path);

// Writes "<name>-actual.png", "<name>-expected.png" and "<name>-difference.png"
// (the absolute difference per channel, scaled by `gain`, opaque) into the
// test's output folder; returns a text naming the three files.
std::string WriteComparisonImages(const RgbaImage& actual, const RgbaImage& expected, std::string_view name,
                                  float gain = 1.0f);

// Succeeds when both images have the same size and every channel of actual
// is within tolerance of expected; otherwise says where the first and the
// largest difference are, how many pixels differ, and where the images went.
::testing::AssertionResult ImagesMatch(const RgbaImage& actual, const RgbaImage& expected, float tolerance,
                                       std::string_view name = "image");

}  // namespace nq::test
