// Hostile PNG and JPEG files: headers that claim huge images are refused
// before any pixel memory is taken, chunks that claim more than the file
// holds take no memory, and every failure keeps the library's own reason.

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/ImageFile.h>
#include <PluginBase/Misc/PngReading.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "HostilePng.h"

namespace {

using hostilepng::Bytes;
using hostilepng::PutChunk;

// Compressed image data of `size` zero bytes.
Bytes Zeros(size_t size) {
    Bytes zeros(size, 0);
    Bytes packed(compressBound(zeros.size()));
    uLongf packedSize = packed.size();
    compress(packed.data(), &packedSize, zeros.data(), zeros.size());
    packed.resize(packedSize);
    return packed;
}

// A PNG whose header claims width x height 8-bit RGBA pixels and whose image
// data is a few compressed zero bytes: tiny on disk, huge when allocated.
Bytes ClaimingPng(uint32_t width, uint32_t height) {
    Bytes png = hostilepng::Header(width, height);
    PutChunk(png, "IDAT", Zeros(64));
    PutChunk(png, "IEND", {});
    return png;
}

// An 8x8 grey baseline JPEG, made by the library itself, whose frame header
// then claims width x height pixels.
Bytes ClaimingJpeg(uint16_t width, uint16_t height, bool progressive = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    unsigned char row[8] = {0, 32, 64, 96, 128, 160, 192, 224};
    while (info.next_scanline < 8) {
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes jpeg(buffer, buffer + size);
    std::free(buffer);
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<uint8_t>(height);
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<uint8_t>(width);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no frame header in the encoded JPEG";
    return jpeg;
}

struct ImageCase {
    const char* what;
    Bytes bytes;
    std::string message;  // part of the exception text
};

std::string Failure(nq::DecodedImage (*decode)(const void*, int32_t), const Bytes& bytes) {
    try {
        decode(bytes.data(), static_cast<int32_t>(bytes.size()));
    } catch (const nq::Exception& e) {
        EXPECT_EQ(e.GetCode(), 512);
        return e.what();
    }
    return "no exception";
}

TEST(HostileImageFiles, PngHeadersClaimingTooMuchAreRefused) {
    Bytes badCrc = ClaimingPng(4, 4);
    badCrc[29] ^= 0xFF;
    const ImageCase cases[] = {
        {"3.6 GB of pixels", ClaimingPng(30000, 30000),
         "Invalid IHDR data (Image width exceeds user limit in IHDR; Image height exceeds user limit in IHDR)"},
        {"one side too long", ClaimingPng(16385, 1), "Invalid IHDR data (Image width exceeds user limit in IHDR)"},
        {"other side too long", ClaimingPng(1, 100000), "Invalid IHDR data (Image height exceeds user limit in IHDR)"},
        {"sides allowed, bytes over budget", ClaimingPng(16384, 16384),
         "the header gives 16384x16384 pixels: the image's RGBA pixels would take more than 512 MiB"},
        {"budget plus one row", ClaimingPng(16384, 8193),
         "the header gives 16384x8193 pixels: the image's RGBA pixels would take more than 512 MiB"},
        {"zero width", ClaimingPng(0, 4), "Invalid IHDR data (Image width is zero in IHDR)"},
        {"damaged header checksum", badCrc, "IHDR: CRC error"},
        {"too little image data", ClaimingPng(64, 64), "Not enough image data"},
    };
    for (const ImageCase& c : cases) {
        EXPECT_THAT(Failure(nq::LoadPNGFromMemory, c.bytes),
                    testing::HasSubstr("LoadPNGFromMemory: libpng read error: " + c.message))
            << c.what;
    }
}

// A chunk of 59 bytes whose length claims 2 GiB: the library skips it as a
// chunk the decoding does not use, reaches the end of the bytes at once and
// says why; before, it allocated and cleared the 2 GiB first.
TEST(HostileImageFiles, PngChunksClaimingMoreThanTheFileTakeNoMemory) {
    const size_t before = hostilepng::PeakResidentBytes();
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "pCAL", "sCAL", "eXIf", "ruSt"}) {
        const Bytes png = hostilepng::ClaimingChunk(type);
        ASSERT_EQ(png.size(), 104u);
        EXPECT_THAT(Failure(nq::LoadPNGFromMemory, png),
                    testing::HasSubstr(std::string("LoadPNGFromMemory: libpng read error: Read beyond end of PNG "
                                                   "buffer. (") +
                                       type + ": chunk data is too large)"))
            << type;
    }
    EXPECT_LT(hostilepng::PeakResidentBytes() - before, size_t(256) << 20);
}

TEST(HostileImageFiles, JpegHeadersClaimingTooMuchAreRefused) {
    const ImageCase cases[] = {
        {"12 GB of pixels", ClaimingJpeg(60000, 50000),
         "JPEG decode refused: the header gives 60000x50000 pixels: the image is wider or taller than 16384 pixels"},
        {"progressive, 12 GB", ClaimingJpeg(60000, 50000, true),
         "JPEG decode refused: the header gives 60000x50000 pixels: the image is wider or taller than 16384 pixels"},
        {"sides allowed, bytes over budget", ClaimingJpeg(16384, 16384),
         "JPEG decode refused: the header gives 16384x16384 pixels: the image's RGBA pixels would take more than "
         "512 MiB"},
        {"zero height", ClaimingJpeg(8, 0), "JPEG decode failed: Empty JPEG image (DNL not supported)"},
        {"truncated", Bytes{0xFF, 0xD8, 0xFF}, "JPEG decode failed: "},
    };
    for (const ImageCase& c : cases) {
        EXPECT_THAT(Failure(nq::LoadJPGFromMemory, c.bytes), testing::HasSubstr(c.message)) << c.what;
    }
}

TEST(HostileImageFiles, ImagesWithinTheLimitsStillDecode) {
    // A whole text chunk longer than a chunk may take is skipped unread; the
    // image around it decodes.
    Bytes withText = hostilepng::Header(2, 1);
    PutChunk(withText, "tEXt", Bytes(nq::kPngChunkMemoryMax + 1, 'a'));
    PutChunk(withText, "IDAT", Zeros(9));
    PutChunk(withText, "IEND", {});
    const nq::DecodedImage png = nq::LoadPNGFromMemory(withText.data(), static_cast<int32_t>(withText.size()));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->mWidth, 2);
    EXPECT_EQ(png->mHeight, 1);

    // The patched header of a small file is trusted up to the pixel data,
    // which then falls short: the library says so.
    EXPECT_THAT(Failure(nq::LoadJPGFromMemory, ClaimingJpeg(64, 64)), testing::HasSubstr("JPEG decode failed: "));
    const nq::DecodedImage image = [] {
        const Bytes jpeg = ClaimingJpeg(8, 8);
        return nq::LoadJPGFromMemory(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    }();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mWidth, 8);
    EXPECT_EQ(image->mHeight, 8);
}

}  // namespace
