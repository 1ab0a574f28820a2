/*
 * Builds the failure reports of image tests. ImagesMatch compares two RGBA float images channel by
 * channel. When it fails, it calls WriteComparisonImages, which uses WritePng to write the actual
 * and expected images, and a difference image when the sizes agree, into the per-test folder from
 * TestOutputFolder. A passing comparison writes nothing, and the returned text names each written
 * file so the gtest message points at them.
 */
#include "ImageCompare.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <png.h>

namespace nq::test {

// The root is NQ_TEST_OUTPUT_DIR when it is set and non-empty, and "test-output" under the working
// directory otherwise. During a test, a "Suite.Name" subfolder is added, with every '/' replaced
// by '_', so "Blur/Param" and "Run/0" give "Blur_Param.Run_0". Missing folders are created.
std::filesystem::path TestOutputFolder() {
    const char* root = std::getenv("NQ_TEST_OUTPUT_DIR");
    std::filesystem::path folder = root != nullptr && *root != '\0' ? std::filesystem::path(root)
                                                                     : std::filesystem::current_path() / "test-output";
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder /= name;
    }
    std::filesystem::create_directories(folder);
    return folder;
}

void WritePng(const RgbaImage& image, const std::filesystem::path& path) {
#if defined(_WIN32)
    std::FILE* opened = _wfopen(path.c_str(), L"wb");
#else
    std::FILE* opened = std::fopen(path.c_str(), "wb");
#endif
    // fclose runs on every exit, including the throws below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(opened, &std::fclose);
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // The info struct is made only when the write struct was made, so a single null check covers
    // both failures.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng could not start writing " + path.string());
    }
    std::vector<png_byte> row(static_cast<size_t>(image.width) * 4);
    // libpng reports failures by longjmp; only plain data lives in this region.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed writing " + path.string());
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One row buffer is reused for every line, since libpng takes the image a row at a time.
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const float* pixel = image.At(x, y);
            for (size_t c = 0; c < 4; ++c) {
                const float value = std::isfinite(pixel[c]) ? std::clamp(pixel[c], 0.0f, 1.0f) : 1.0f;
                row[static_cast<size_t>(x) * 4 + c] = static_cast<png_byte>(std::lround(value * 255.0f));
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

std::string WriteComparisonImages(const RgbaImage& actual, const RgbaImage& expected, std::string_view name,
                                  float gain) {
    const std::filesystem::path folder = TestOutputFolder();
    const std::filesystem::path actualPath = folder / (std::string(name) + "-actual.png");
    const std::filesystem::path expectedPath = folder / (std::string(name) + "-expected.png");
    const std::filesystem::path differencePath = folder / (std::string(name) + "-difference.png");
    WritePng(actual, actualPath);
    WritePng(expected, expectedPath);
    // A difference image needs pixels that pair up one to one, so it is written only when both
    // sizes agree.
    if (actual.width == expected.width && actual.height == expected.height) {
        RgbaImage difference(actual.width, actual.height);
        for (size_t i = 0; i < difference.pixels.size(); ++i) {
            // Colour channels hold the absolute difference times the gain, so a 0.02 error with a
            // gain of 10 shows as 0.2. Alpha is set to 1 so the image is opaque.
            difference.pixels[i] = (i % 4 == 3) ? 1.0f : std::fabs(actual.pixels[i] - expected.pixels[i]) * gain;
        }
        // Alpha differences show in the colour channels of a pixel whose
        // colours agree, so they are not lost under the opaque alpha.
        for (size_t i = 3; i < difference.pixels.size(); i += 4) {
            const float alpha = std::fabs(actual.pixels[i] - expected.pixels[i]) * gain;
            for (size_t c = 1; c <= 3; ++c) {
                // Keeps the larger of a channel's own difference and the alpha difference.
                difference.pixels[i - c] = std::max(difference.pixels[i - c], alpha);
            }
        }
        WritePng(difference, differencePath);
        return "actual " + actualPath.string() + ", expected " + expectedPath.string() + ", difference " +
               differencePath.string();
    }
    return "actual " + actualPath.string() + ", expected " + expectedPath.string() + " (sizes differ: no difference image)";
}

::testing::AssertionResult ImagesMatch(const RgbaImage& actual, const RgbaImage& expected, float tolerance,
                                       std::string_view name) {
    // A size mismatch fails at once, without comparing any pixels.
    if (actual.width != expected.width || actual.height != expected.height) {
        return ::testing::AssertionFailure() << name << ": " << actual.width << "x" << actual.height << " instead of "
                                             << expected.width << "x" << expected.height << "; "
                                             << WriteComparisonImages(actual, expected, name);
    }
    int64_t differing = 0;
    float largest = 0.0f;
    int32_t firstX = -1, firstY = -1, largestX = -1, largestY = -1;
    for (int32_t y = 0; y < actual.height; ++y) {
        for (int32_t x = 0; x < actual.width; ++x) {
            float worst = 0.0f;
            for (size_t c = 0; c < 4; ++c) {
                const float a = actual.At(x, y)[c];
                const float e = expected.At(x, y)[c];
                // NaN on one side only counts as infinite, so it fails against any finite
                // tolerance. NaN on both sides counts as equal.
                const float d = std::isnan(a) != std::isnan(e) ? INFINITY : (std::isnan(a) ? 0.0f : std::fabs(a - e));
                worst = std::max(worst, d);
            }
            // The comparison is strict, so a pixel whose worst channel is exactly at the tolerance
            // passes.
            if (worst > tolerance) {
                // Pixels are scanned row by row, so "first" is the topmost failing pixel, and the
                // leftmost within that row.
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
                // The strict comparison keeps the earliest of pixels that share the largest
                // difference.
                if (worst > largest) {
                    largest = worst;
                    largestX = x;
                    largestY = y;
                }
            }
        }
    }
    if (differing == 0) {
        return ::testing::AssertionSuccess();
    }
    auto channels = [](const float* p) {
        std::ostringstream text;
        text << '(' << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3] << ')';
        return text.str();
    };
    // Reports the count of failing pixels, the first one with both pixel values, the largest
    // difference with its position, and the paths of the written images.
    return ::testing::AssertionFailure()
           << name << ": " << differing << " pixels differ by more than " << tolerance << "; first at (" << firstX
           << ", " << firstY << ") " << channels(actual.At(firstX, firstY)) << " instead of "
           << channels(expected.At(firstX, firstY)) << "; largest " << largest << " at (" << largestX << ", "
           << largestY << "); images: " << WriteComparisonImages(actual, expected, name);
}

}  // namespace nq::test
