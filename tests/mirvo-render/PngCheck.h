/*
 * Reads a PNG file into a Png holding its width, height, bit depth, colour type and RGBA samples,
 * using libpng's whole-image read with no transforms, so the samples are the values the file
 * stores. For colour types other than RGBA, the samples stay empty. The libpng structs and the
 * file are released both on libpng's error jump and on the normal return.
 */
#pragma once

// Reads a PNG back with libpng's own simplest path, independent of the
// tool's reader: RGBA samples in the file's depth, 16-bit samples from their
// big-endian bytes.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace pngcheck {

struct Png {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colorType = 0;
    std::vector<uint16_t> samples;  // RGBA

    // Samples are interleaved RGBA, row by row: in a 13-wide image, channel 3 of pixel (2,1) is at
    // (1×13+2)×4+3 = 63.
    uint16_t At(uint32_t x, uint32_t y, int c) const { return samples[(size_t(y) * width + x) * 4 + size_t(c)]; }
};

inline Png Read(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path.string());
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path.string());
    }
    png_init_io(png, file);
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    Png result;
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    result.bitDepth = png_get_bit_depth(png, info);
    result.colorType = png_get_color_type(png, info);
    png_bytepp rows = png_get_rows(png, info);
    if (result.colorType == PNG_COLOR_TYPE_RGB_ALPHA) {
        for (uint32_t y = 0; y < result.height; ++y) {
            for (uint32_t i = 0; i < result.width * 4; ++i) {
                // At 16 bits each sample takes two bytes, high byte first, so sample i of a row
                // starts at byte 2×i; at 8 bits, byte i is the sample.
                result.samples.push_back(result.bitDepth == 16
                                             ? uint16_t((rows[y][2 * i] << 8) | rows[y][2 * i + 1])
                                             : rows[y][i]);
            }
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return result;
}

}  // namespace pngcheck
