#pragma once

// Small PNG and JPEG files made with the libraries' own writers, so the
// decoders are tested against real encoders rather than stored blobs.

#include <cstdint>
#include <vector>

namespace fixtures {

struct PngSpec {
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    int mBitDepth = 8;
    int mColorType = 0;                 // PNG_COLOR_TYPE_*
    std::vector<uint8_t> mRows;         // packed rows as the format stores them
    std::vector<uint8_t> mPalette;      // RGB triples for palette images
    std::vector<uint8_t> mTransparency; // tRNS entries for palette images
    bool mInterlaced = false;
};

std::vector<uint8_t> EncodePng(const PngSpec& spec);

// components: 1 (grey) or 3 (RGB); pixels packed.
std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels,
                                int quality);

}  // namespace fixtures
