#include <PluginBase/Misc/ImageFile.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/PngReading.h>

#include "ImageFileCommon.h"

namespace nq {

namespace {

constexpr size_t kSignatureSize = 8;

// Everything the decoder touches between setjmp and a possible longjmp lives
// here: plain data only, no object with a destructor, and nothing kept in
// locals of the jumping function, so a jump skips no destructor and loses
// no allocation. Cleanup happens after the jump region, from this record.
struct PngDecode {
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition;
    png_structp mPng;
    png_infop mInfo;
    uint8_t* mPixels;      // malloc'ed, handed to the image on success
    png_bytepp mRows;      // malloc'ed row table
    uint32_t mWidth;
    uint32_t mHeight;
    size_t mRowBytes;
    char mMessage[200];    // the library's reason for its last error
    char mRefusal[200];    // our own reason, raised through the library
    char mWarnings[400];   // the library's warnings, "; " between them
};

// Keeps the library's reason, then leaves through the jump region.
[[noreturn]] void KeepErrorMessage(png_structp png, png_const_charp message) {
    auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
    if (decode) {
        std::snprintf(decode->mMessage, sizeof(decode->mMessage), "%s", message ? message : "unknown error");
    }
    png_longjmp(png, 1);
}

// Warnings (an unknown ancillary chunk, a bad gamma value) do not stop the
// decode and are not printed; they are kept, since the library gives the
// reason for some errors ("Invalid IHDR data") only as warnings before them.
void KeepWarning(png_structp png, png_const_charp message) {
    auto* decode = static_cast<PngDecode*>(png_get_error_ptr(png));
    if (decode && message) {
        const size_t used = std::strlen(decode->mWarnings);
        std::snprintf(decode->mWarnings + used, sizeof(decode->mWarnings) - used, "%s%s", used ? "; " : "", message);
    }
}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
    if (!decode || !decode->mData) {
        png_error(png, "Invalid memory reader.");
    }
    if (count > decode->mSize - decode->mPosition) {
        png_error(png, "Read beyond end of PNG buffer.");
    }
    std::memcpy(out, decode->mData + decode->mPosition, count);
    decode->mPosition += count;
}

// The library's jump region. Returns false when the library raised an error.
bool RunDecoder(PngDecode* decode) {
    if (setjmp(png_jmpbuf(decode->mPng))) {
        return false;
    }
    png_set_read_fn(decode->mPng, decode, ReadFromMemory);
    png_set_sig_bytes(decode->mPng, static_cast<int>(kSignatureSize));
    // The header is refused by the library itself beyond these sides.
    LimitPngReading(decode->mPng, kMaxDecodedImageSide);
    png_read_info(decode->mPng, decode->mInfo);

    decode->mWidth = png_get_image_width(decode->mPng, decode->mInfo);
    decode->mHeight = png_get_image_height(decode->mPng, decode->mInfo);
    if (const char* refused = detail::CheckImageSize(decode->mWidth, decode->mHeight)) {
        std::snprintf(decode->mRefusal, sizeof(decode->mRefusal), "the header gives %ux%u pixels: %s",
                      decode->mWidth, decode->mHeight, refused);
        png_error(decode->mPng, decode->mRefusal);
    }
    const int bitDepth = png_get_bit_depth(decode->mPng, decode->mInfo);
    const int colorType = png_get_color_type(decode->mPng, decode->mInfo);

    if (bitDepth == 16) {
        png_set_strip_16(decode->mPng);
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(decode->mPng);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(decode->mPng);
    }
    if (png_get_valid(decode->mPng, decode->mInfo, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(decode->mPng);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(decode->mPng);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_PALETTE) {
        // Ignored by the library where the transparency chunk already gave
        // an alpha channel.
        png_set_filler(decode->mPng, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(decode->mPng);
    png_read_update_info(decode->mPng, decode->mInfo);

    decode->mRowBytes = png_get_rowbytes(decode->mPng, decode->mInfo);
    if (decode->mRowBytes < size_t(decode->mWidth) * 4 ||
        decode->mRowBytes > SIZE_MAX / decode->mHeight) {
        png_error(decode->mPng, "PNG has invalid dimensions.");
    }
    decode->mPixels = static_cast<uint8_t*>(std::malloc(decode->mRowBytes * decode->mHeight));
    if (!decode->mPixels) {
        png_error(decode->mPng, "Out of memory (pixels).");
    }
    decode->mRows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * decode->mHeight));
    if (!decode->mRows) {
        png_error(decode->mPng, "Out of memory (rows).");
    }
    for (uint32_t y = 0; y < decode->mHeight; ++y) {
        decode->mRows[y] = decode->mPixels + size_t(y) * decode->mRowBytes;
    }
    png_read_image(decode->mPng, decode->mRows);
    png_read_end(decode->mPng, nullptr);
    return true;
}

// Frees what the decoder holds; the pixels only when `keepPixels` is false.
void Release(PngDecode& decode, bool keepPixels) {
    std::free(decode.mRows);
    decode.mRows = nullptr;
    if (!keepPixels) {
        std::free(decode.mPixels);
        decode.mPixels = nullptr;
    }
    png_destroy_read_struct(&decode.mPng, decode.mInfo ? &decode.mInfo : nullptr, nullptr);
}

}  // namespace

void LimitPngReading(png_struct_def* png, uint32_t maxSide) {
    png_set_user_limits(png, maxSide, maxSide);
    // The library's check of a chunk's length against this only warns for
    // an ancillary chunk, then reads the chunk into memory of the length
    // it claims: chunks the decoding does not use are therefore never read.
    png_set_chunk_malloc_max(png, kPngChunkMemoryMax);
    png_set_chunk_cache_max(png, kPngChunkCountMax);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
}

DecodedImage LoadPNGFromMemory(const void* data, int32_t size) {
    if (!data || size <= 0) {
        NQ_THROW("LoadPNGFromMemory: invalid input buffer.");
    }
    if (static_cast<size_t>(size) < kSignatureSize) {
        NQ_THROW("LoadPNGFromMemory: buffer too small for PNG signature.");
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (png_sig_cmp(bytes, 0, kSignatureSize) != 0) {
        NQ_THROW("LoadPNGFromMemory: not a PNG (bad signature).");
    }

    PngDecode decode{};
    decode.mData = bytes;
    decode.mSize = static_cast<size_t>(size);
    decode.mPosition = kSignatureSize;
    decode.mPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, KeepErrorMessage, KeepWarning);
    if (!decode.mPng) {
        NQ_THROW("png_create_read_struct failed.");
    }
    decode.mInfo = png_create_info_struct(decode.mPng);
    if (!decode.mInfo) {
        Release(decode, false);
        NQ_THROW("png_create_info_struct failed.");
    }

    const bool decoded = RunDecoder(&decode);
    Release(decode, decoded);
    if (!decoded) {
        const char* reason = decode.mMessage[0] ? decode.mMessage : "unknown error";
        if (decode.mWarnings[0]) {
            NQ_THROW("LoadPNGFromMemory: libpng read error: {} ({})", reason, decode.mWarnings);
        }
        NQ_THROW("LoadPNGFromMemory: libpng read error: {}", reason);
    }

    const size_t packedRow = size_t(decode.mWidth) * 4;
    uint8_t* pixels = decode.mPixels;
    if (decode.mRowBytes != packedRow) {
        pixels = static_cast<uint8_t*>(std::malloc(packedRow * decode.mHeight));
        if (!pixels) {
            std::free(decode.mPixels);
            NQ_THROW("LoadPNGFromMemory: out of memory for {}x{} pixels.", decode.mWidth,
                          decode.mHeight);
        }
        for (uint32_t y = 0; y < decode.mHeight; ++y) {
            std::memcpy(pixels + y * packedRow, decode.mPixels + y * decode.mRowBytes, packedRow);
        }
        std::free(decode.mPixels);
    }
    return detail::WrapRgba8(pixels, decode.mWidth, decode.mHeight);
}

}  // namespace nq
