#pragma once

// PNG files of mirvo-render: frames written whole (into a temporary file of
// the same folder, renamed over the final name only once complete, removed
// on any failure) and source images read into RGBA samples.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace nq::tool {

// Straight (not premultiplied) RGBA, top row first; each sample holds a
// value of `bits` bits (8: 0..255, 16: 0..65535).
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int bits = 8;
    std::vector<uint16_t> samples;  // width * height * 4

    uint16_t At(uint32_t x, uint32_t y, int channel) const {
        return samples[(size_t(y) * width + x) * 4 + size_t(channel)];
    }
};

// Writes an 8- or 16-bit RGBA PNG. std::runtime_error naming the file on
// any failure, after which neither the file nor a temporary one is left (a
// file already at `path` stays as it was).
void WritePngAtomically(const std::filesystem::path& path, const RgbaImage& image);

// Reads any PNG into RGBA of its own depth (8 or 16 bits; palettes, grey
// and lower depths widened to 8 bits, missing alpha opaque).
// std::runtime_error naming the file when it cannot be read or is no PNG.
RgbaImage ReadPng(const std::filesystem::path& path);

// The width and height from the file's header.
std::pair<uint32_t, uint32_t> ReadPngSize(const std::filesystem::path& path);

}  // namespace nq::tool
