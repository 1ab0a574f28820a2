/*
 * Decodes PNG and JPEG files built in memory by the fixture encoders. It checks that every input
 * ends up as 8-bit RGBA with PreMultiplication::Opaque, no offset and rows of four bytes per
 * pixel. The PNG cases cover 1-bit grey with and without Adam7 interlacing, grey with alpha, a
 * 4-bit palette with partial transparency, and 16-bit depths. The JPEG cases check grey and colour
 * within a tolerance for lossy coding. Bad arguments, wrong signatures and every truncated prefix
 * must throw nq::Exception with code 512 and a message giving the loader's own reason or the
 * library's.
 */
#include <PluginBase/Misc/ImageFile.h>

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "ExpectThrow.h"
#include "ImageFixtures.h"

namespace {

using fixtures::PngSpec;

// Pixel value compared by the tests; operator<< prints the channels as numbers, so gtest failure
// output does not show them as characters.
struct Rgba {
    uint8_t r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Rgba& p) {
        return out << '(' << int(p.r) << ',' << int(p.g) << ',' << int(p.b) << ',' << int(p.a) << ')';
    }
};

// Assumes four U8 channels per pixel and steps rows by mRowBytes, not by width*4; for example, x=2
// on row 1 reads bytes mRowBytes+8 to mRowBytes+11.
Rgba PixelAt(const nq::ImageInfo& image, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(image.mData) + size_t(y) * image.mRowBytes;
    return {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
}

// The size is narrowed to int32_t because the loaders take a signed length, which the
// negative-size case below relies on.
nq::DecodedImage DecodePng(const std::vector<uint8_t>& bytes) {
    return nq::LoadPNGFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()));
}

nq::DecodedImage DecodeJpeg(const std::vector<uint8_t>& bytes) {
    return nq::LoadJPGFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Layout every successful decode here must report, whatever the source format, depth or palette:
// zero offsets, tightly packed RGBA U8 rows in the RGB colour space marked Opaque, and non-null
// pixel data.
void ExpectRgba8(const nq::ImageInfo& image, int width, int height) {
    EXPECT_EQ(image.mOffsetX, 0);
    EXPECT_EQ(image.mOffsetY, 0);
    EXPECT_EQ(image.mWidth, width);
    EXPECT_EQ(image.mHeight, height);
    EXPECT_EQ(image.mRowBytes, width * 4);
    EXPECT_EQ(image.mPixelChannels, nq::PixelChannels::RGBA);
    EXPECT_EQ(image.mChannelFormat, nq::ChannelFormat::U8);
    EXPECT_EQ(image.mColorSpace, nq::ColorSpace::RGB);
    EXPECT_EQ(image.mPreMultiplication, nq::PreMultiplication::Opaque);
    EXPECT_NE(image.mData, nullptr);
}

// Grey, 1 bit per pixel, 9 pixels wide so the last byte of a row is partial.
PngSpec GreyOneBit(bool interlaced) {
    // mRows holds ceil(9/8)=2 bytes per row, with only the top bit of the second byte used, so the
    // decoder must ignore seven padding bits per row.
    PngSpec spec;
    spec.mWidth = 9;
    spec.mHeight = 2;
    spec.mBitDepth = 1;
    spec.mColorType = PNG_COLOR_TYPE_GRAY;
    spec.mRows = {0b10100000, 0b10000000,   // row 0: 1 0 1 0 0 0 0 0 | 1
                  0b01011111, 0b00000000};  // row 1: 0 1 0 1 1 1 1 1 | 0
    spec.mInterlaced = interlaced;
    return spec;
}

TEST(LoadPNGFromMemory, GreyOneBitBecomesOpaqueGreyRgba) {
    // Both layouts must produce the same pixels, so the reassembly of the interlaced passes is
    // checked against the same bit table.
    for (const bool interlaced : {false, true}) {
        const auto image = DecodePng(fixtures::EncodePng(GreyOneBit(interlaced)));
        ExpectRgba8(*image, 9, 2);
        const int bits[2][9] = {{1, 0, 1, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 1, 1, 1, 1, 1, 0}};
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 9; ++x) {
                // An expanded 1-bit sample maps 0 to 0 and 1 to 255, and alpha is always fully
                // opaque.
                const uint8_t v = bits[y][x] ? 255 : 0;
                EXPECT_EQ(PixelAt(*image, x, y), (Rgba{v, v, v, 255})) << x << "," << y << " interlaced " << interlaced;
            }
        }
    }
}

TEST(LoadPNGFromMemory, GreyAlphaKeepsStraightAlpha) {
    PngSpec spec;
    spec.mWidth = 2;
    spec.mHeight = 1;
    spec.mColorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Samples come in (grey, alpha) pairs: grey 10 with alpha 20, then grey 200 with alpha 0. The
    // grey is copied unchanged to r, g and b, so no premultiplication is applied, even at alpha 0.
    spec.mRows = {10, 20, 200, 0};
    const auto image = DecodePng(fixtures::EncodePng(spec));
    ExpectRgba8(*image, 2, 1);
    EXPECT_EQ(PixelAt(*image, 0, 0), (Rgba{10, 10, 10, 20}));
    EXPECT_EQ(PixelAt(*image, 1, 0), (Rgba{200, 200, 200, 0}));
}

TEST(LoadPNGFromMemory, PaletteExpandsWithTransparency) {
    PngSpec spec;
    spec.mWidth = 3;
    spec.mHeight = 2;
    spec.mBitDepth = 4;
    spec.mColorType = PNG_COLOR_TYPE_PALETTE;
    // Three RGB entries: index 0 is red, index 1 is green and index 2 is blue.
    spec.mPalette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    spec.mTransparency = {128};  // only the first entry has an alpha
    // At 4 bits each byte holds two indexes, high nibble first, and a width of 3 leaves one
    // padding nibble per row. Row 0 (0x01, 0x20) gives indexes 0, 1, 2 and row 1 (0x21, 0x00)
    // gives 2, 1, 0. Entries beyond the one tRNS value get alpha 255.
    spec.mRows = {0x01, 0x20, 0x21, 0x00};
    const auto image = DecodePng(fixtures::EncodePng(spec));
    ExpectRgba8(*image, 3, 2);
    EXPECT_EQ(PixelAt(*image, 0, 0), (Rgba{255, 0, 0, 128}));
    EXPECT_EQ(PixelAt(*image, 1, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(*image, 2, 0), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(*image, 0, 1), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(*image, 1, 1), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(*image, 2, 1), (Rgba{255, 0, 0, 128}));
}

TEST(LoadPNGFromMemory, SixteenBitsAreCutToEight) {
    PngSpec rgb;
    rgb.mWidth = 1;
    rgb.mHeight = 2;
    rgb.mBitDepth = 16;
    rgb.mColorType = PNG_COLOR_TYPE_RGB;
    // Each sample is two big-endian bytes and the decoder keeps the high byte: 0x1234 becomes 0x12
    // and 0x7FFF becomes 0x7F, not 0x80, so the conversion truncates rather than rounds.
    rgb.mRows = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF,  //
                 0x00, 0x00, 0x80, 0x00, 0x7F, 0xFF};
    const auto image = DecodePng(fixtures::EncodePng(rgb));
    ExpectRgba8(*image, 1, 2);
    EXPECT_EQ(PixelAt(*image, 0, 0), (Rgba{0x12, 0xAB, 0xFF, 255}));
    EXPECT_EQ(PixelAt(*image, 0, 1), (Rgba{0x00, 0x80, 0x7F, 255}));

    // The copy keeps width 1 and depth 16, and the alpha sample 0x4000 must likewise shrink to
    // 0x40.
    PngSpec rgba = rgb;
    rgba.mHeight = 1;
    rgba.mColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    rgba.mRows = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF, 0x40, 0x00};
    const auto withAlpha = DecodePng(fixtures::EncodePng(rgba));
    EXPECT_EQ(PixelAt(*withAlpha, 0, 0), (Rgba{0x12, 0xAB, 0xFF, 0x40}));
}

TEST(LoadPNGFromMemory, RefusesBadInputWithItsOwnTexts) {
    const std::vector<uint8_t> png = fixtures::EncodePng(GreyOneBit(false));
    const char* function = "nq::LoadPNGFromMemory";
    // A null pointer, a zero size and a negative size share one message. Seven bytes is one short
    // of the 8-byte signature, and eight bytes that are not the signature get the bad-signature
    // message.
    EXPECT_NQ_THROW(nq::LoadPNGFromMemory(nullptr, 10), function, "LoadPNGFromMemory: invalid input buffer.", 512);
    EXPECT_NQ_THROW(nq::LoadPNGFromMemory(png.data(), 0), function, "LoadPNGFromMemory: invalid input buffer.", 512);
    EXPECT_NQ_THROW(nq::LoadPNGFromMemory(png.data(), -4), function, "LoadPNGFromMemory: invalid input buffer.", 512);
    EXPECT_NQ_THROW(nq::LoadPNGFromMemory(png.data(), 7), function,
                    "LoadPNGFromMemory: buffer too small for PNG signature.", 512);
    const uint8_t notPng[8] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_NQ_THROW(nq::LoadPNGFromMemory(notPng, 8), function, "LoadPNGFromMemory: not a PNG (bad signature).", 512);
}

TEST(LoadPNGFromMemory, EveryTruncationFailsCleanly) {
    PngSpec spec;
    spec.mWidth = 4;
    spec.mHeight = 3;
    spec.mColorType = PNG_COLOR_TYPE_RGB;
    // RGB at 8 bits needs 3 bytes × 4 pixels × 3 rows = 36 bytes; i*37 wraps modulo 256 to give
    // varied values.
    spec.mRows.resize(4 * 3 * 3);
    for (size_t i = 0; i < spec.mRows.size(); ++i) {
        spec.mRows[i] = static_cast<uint8_t>(i * 37);
    }
    const std::vector<uint8_t> png = fixtures::EncodePng(spec);
    // The whole file must decode, so any throw in the loop comes from the truncation alone.
    ASSERT_NO_THROW(DecodePng(png));
    // The loop starts at 8 because shorter buffers stop at the signature-length check with a
    // different message, as the test above shows.
    for (size_t length = 8; length < png.size(); ++length) {
        // A buffer of exactly the prefix, so AddressSanitizer sees any read
        // past its end.
        SCOPED_TRACE(testing::Message() << length << " of " << png.size() << " bytes");
        const std::vector<uint8_t> prefix(png.begin(), png.begin() + static_cast<ptrdiff_t>(length));
        try {
            DecodePng(prefix);
            ADD_FAILURE() << "no exception";
        } catch (const nq::Exception& e) {
            // The library's own reason follows, never "unknown error".
            EXPECT_THAT(e.what(), testing::HasSubstr("with message \"LoadPNGFromMemory: libpng read error: "));
            EXPECT_THAT(e.what(), testing::Not(testing::HasSubstr("unknown error")));
            EXPECT_EQ(e.GetCode(), 512);
        }
    }
}

TEST(LoadPNGFromMemory, ZeroWidthFailsAsAReadError) {
    std::vector<uint8_t> png = fixtures::EncodePng(GreyOneBit(false));
    // IHDR: length (8..11), type (12..15), width (16..19), ..., CRC (29..32).
    std::memset(png.data() + 16, 0, 4);
    // The CRC covers the chunk type and its 13 data bytes (17 bytes from offset 12) and is stored
    // big-endian right after them. Without rewriting it, the decoder would fail on the checksum
    // before reaching the width check.
    const uLong crc = crc32(crc32(0, nullptr, 0), png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
    EXPECT_NQ_THROW(DecodePng(png), "nq::LoadPNGFromMemory",
                    "LoadPNGFromMemory: libpng read error: Invalid IHDR data (Image width is zero in IHDR)", 512);
}

TEST(LoadJPGFromMemory, GreyBecomesOpaqueGreyRgba) {
    std::vector<uint8_t> grey(16 * 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The left 8 columns are 40 and the right 8 are 220, so the edge falls on an 8-pixel
            // block boundary, and at quality 100 each pixel must stay within 3 of its source.
            grey[y * 16 + x] = x < 8 ? 40 : 220;
        }
    }
    const auto image = DecodeJpeg(fixtures::EncodeJpeg(16, 8, 1, grey, 100));
    ExpectRgba8(*image, 16, 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Rgba p = PixelAt(*image, x, y);
            EXPECT_EQ(p.r, p.g);
            EXPECT_EQ(p.r, p.b);
            EXPECT_EQ(p.a, 255);
            EXPECT_NEAR(p.r, grey[y * 16 + x], 3) << x << "," << y;
        }
    }
}

TEST(LoadJPGFromMemory, ColourKeepsItsChannels) {
    const uint8_t colours[3][3] = {{230, 20, 20}, {20, 230, 20}, {20, 20, 230}};
    std::vector<uint8_t> rgb(24 * 8 * 3);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 24; ++x) {
            // Three 8-pixel-wide blocks of strong red, green and blue.
            std::memcpy(&rgb[(y * 24 + x) * 3], colours[x / 8], 3);
        }
    }
    const auto image = DecodeJpeg(fixtures::EncodeJpeg(24, 8, 3, rgb, 100));
    ExpectRgba8(*image, 24, 8);
    for (int block = 0; block < 3; ++block) {
        // Samples the centre of each block, away from the colour edges that lossy coding blurs,
        // and allows up to 8 levels of error per channel.
        const Rgba p = PixelAt(*image, block * 8 + 4, 4);
        EXPECT_NEAR(p.r, colours[block][0], 8) << block;
        EXPECT_NEAR(p.g, colours[block][1], 8) << block;
        EXPECT_NEAR(p.b, colours[block][2], 8) << block;
        EXPECT_EQ(p.a, 255);
    }
}

TEST(LoadJPGFromMemory, RefusesBadInput) {
    const char* function = "nq::LoadJPGFromMemory";
    const uint8_t bytes[4] = {0, 1, 2, 3};
    EXPECT_NQ_THROW(nq::LoadJPGFromMemory(nullptr, 4), function, "LoadJPGFromMemory: invalid input buffer.", 512);
    EXPECT_NQ_THROW(nq::LoadJPGFromMemory(bytes, 0), function, "LoadJPGFromMemory: invalid input buffer.", 512);
    // Data that is not a JPEG is reported with the library's text after the loader's prefix; here
    // the text names the first two bytes.
    EXPECT_NQ_THROW(nq::LoadJPGFromMemory(bytes, 4), function,
                    "JPEG decode failed: Not a JPEG file: starts with 0x00 0x01", 512);
}

TEST(LoadJPGFromMemory, EveryTruncationFailsWithTheLibraryMessage) {
    std::vector<uint8_t> rgb(16 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<uint8_t>(i * 13);
    }
    const std::vector<uint8_t> jpeg = fixtures::EncodeJpeg(16, 16, 3, rgb, 90);
    ASSERT_NO_THROW(DecodeJpeg(jpeg));
    // The loop starts at one byte because this loader has no separate minimum-length message, so
    // every prefix must throw with the "JPEG decode failed: " prefix.
    for (size_t length = 1; length < jpeg.size(); ++length) {
        const std::vector<uint8_t> prefix(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(length));
        EXPECT_TRUE(nq::test::Throws([&] { DecodeJpeg(prefix); },
                                     nq::test::ExpectedThrow{"with message \"JPEG decode failed: ", std::nullopt,
                                                             "unknown error"}))
            << "a JPEG cut to " << length << " of " << jpeg.size() << " bytes";
    }
    // Cut inside the entropy-coded data: the library's end-of-data report.
    const std::vector<uint8_t> cut(jpeg.begin(), jpeg.end() - 40);
    EXPECT_NQ_THROW(DecodeJpeg(cut), "nq::LoadJPGFromMemory", "JPEG decode failed: Premature end of JPEG file", 512);
}

}  // namespace
