/*
 * Turns float images into 8-bit RGBA PNG files for people to inspect, and counts non-zero texels.
 * SavePng clamps each channel to 0..1 and rounds it to one of 256 levels before writing through
 * libpng's simplified API. SaveFrame puts the file in a frames folder of the working directory,
 * and SaveCaseFrame first turns spaces and commas in the name into dashes.
 */
#include "FrameDeviceFixture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace frametest {

bool SavePng(const Image& image, const std::string& path) {
    std::vector<uint8_t> pixels(image.texels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const float value = std::clamp(image.texels[i], 0.0f, 1.0f);
        // For example, 0.5 × 255 = 127.5 rounds to 128, and any value at or above 1 gives 255.
        pixels[i] = static_cast<uint8_t>(std::lround(value * 255.0f));
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // The row stride is width × 4 bytes because the pixels are packed with no padding, and no
    // colour map is passed.
    const int ok = png_image_write_to_file(&png, path.c_str(), 0, pixels.data(), image.width * 4, nullptr);
    png_image_free(&png);
    return ok != 0;
}

void SaveFrame(const Image& image, const std::string& name) {
    const std::filesystem::path folder = std::filesystem::current_path() / "frames";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(SavePng(image, (folder / (name + ".png")).string())) << name;
}

void SaveCaseFrame(const Image& image, const std::string& prefix, const std::string& what) {
    std::string name = prefix + "-" + what;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == ','; }, '-');
    SaveFrame(image, name);
}

int64_t CountNonZero(const Image& image) {
    return std::count_if(image.texels.begin(), image.texels.end(), [](float value) { return value != 0.0f; });
}

}  // namespace frametest
