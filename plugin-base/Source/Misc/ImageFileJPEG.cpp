#include <PluginBase/Misc/ImageFile.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h needs size_t and FILE declared before it (above).
#include <jpeglib.h>

#include <PluginBase/Exception.h>

#include "ImageFileCommon.h"

namespace nq {

namespace {

constexpr size_t kMessageSize = 200;

enum class JpegStatus {
    Decoded,
    LibraryError,       // the library raised an error; the message is in mMessage
    InvalidDimensions,
    TooLarge,           // refused from the header, before decoding
    OutOfMemory,
};

struct JpegErrorManager {
    jpeg_error_mgr mBase;  // first member: the library sees only this part
    jmp_buf mReturn;
    char mMessage[kMessageSize];
};

// Everything the decoder touches between setjmp and a possible longjmp lives
// here: plain data only, no object with a destructor, and nothing kept in
// locals of the jumping function. Cleanup happens after the jump region.
struct JpegDecode {
    jpeg_decompress_struct mInfo;
    JpegErrorManager mError;
    bool mCreated;
    uint8_t* mPixels;  // malloc'ed scanlines, width * components per row
    uint32_t mWidth;
    uint32_t mHeight;
    int mComponents;
};

[[noreturn]] void ExitWithMessage(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    error->mMessage[0] = '\0';
    (*info->err->format_message)(info, error->mMessage);
    error->mMessage[kMessageSize - 1] = '\0';
    longjmp(error->mReturn, 1);
}

// Corrupt-data warnings (a premature end of the data above all) would
// otherwise be printed and decoding go on with invented pixels; they fail
// the decode instead, so a damaged file is reported rather than hidden.
void WarningsAreErrors(j_common_ptr info, int level) {
    if (level < 0) {
        ExitWithMessage(info);
    }
}

// The library's jump region: creation, source and decoding.
JpegStatus DecodeJPEG(JpegDecode* decode, const unsigned char* data, unsigned long size) {
    if (setjmp(decode->mError.mReturn)) {
        return JpegStatus::LibraryError;
    }
    jpeg_create_decompress(&decode->mInfo);
    decode->mCreated = true;
    jpeg_mem_src(&decode->mInfo, data, size);
    // The library's working memory (whole-image coefficient buffers of a
    // progressive file above all) is held to the pixel budget; beyond it the
    // library fails for want of a backing store.
    decode->mInfo.mem->max_memory_to_use = static_cast<long>(kMaxDecodedImageBytes);
    jpeg_read_header(&decode->mInfo, TRUE);
    decode->mWidth = decode->mInfo.image_width;
    decode->mHeight = decode->mInfo.image_height;
    if (detail::CheckImageSize(decode->mWidth, decode->mHeight)) {
        return JpegStatus::TooLarge;
    }
    decode->mInfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decode->mInfo);
    if (decode->mInfo.output_width < 1 || decode->mInfo.output_height < 1) {
        return JpegStatus::InvalidDimensions;
    }
    decode->mWidth = decode->mInfo.output_width;
    decode->mHeight = decode->mInfo.output_height;
    decode->mComponents = decode->mInfo.output_components;

    const size_t rowBytes = size_t(decode->mWidth) * size_t(decode->mComponents);
    decode->mPixels = static_cast<uint8_t*>(std::malloc(rowBytes * decode->mHeight));
    if (!decode->mPixels) {
        return JpegStatus::OutOfMemory;
    }
    while (decode->mInfo.output_scanline < decode->mInfo.output_height) {
        JSAMPROW row = decode->mPixels + size_t(decode->mInfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&decode->mInfo, &row, 1);
    }
    jpeg_finish_decompress(&decode->mInfo);
    return JpegStatus::Decoded;
}

// Spreads 1 or 3 components into RGBA with opaque alpha; frees the source.
uint8_t* ToRgba(uint8_t* source, uint32_t width, uint32_t height, int components) {
    const size_t count = size_t(width) * height;
    auto* rgba = static_cast<uint8_t*>(std::malloc(count * 4));
    if (rgba) {
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* in = source + i * components;
            uint8_t* out = rgba + i * 4;
            out[0] = in[0];
            out[1] = components == 3 ? in[1] : in[0];
            out[2] = components == 3 ? in[2] : in[0];
            out[3] = 255;
        }
    }
    std::free(source);
    return rgba;
}

}  // namespace

DecodedImage LoadJPGFromMemory(const void* data, int32_t size) {
    if (!data || size <= 0) {
        NQ_THROW("LoadJPGFromMemory: invalid input buffer.");
    }

    JpegDecode decode{};
    decode.mInfo.err = jpeg_std_error(&decode.mError.mBase);
    decode.mError.mBase.error_exit = ExitWithMessage;
    decode.mError.mBase.emit_message = WarningsAreErrors;
    const JpegStatus status =
        DecodeJPEG(&decode, static_cast<const unsigned char*>(data), static_cast<unsigned long>(size));
    if (decode.mCreated) {
        jpeg_destroy_decompress(&decode.mInfo);
    }

    switch (status) {
    case JpegStatus::Decoded: break;
    case JpegStatus::LibraryError:
        std::free(decode.mPixels);
        NQ_THROW("JPEG decode failed: {}", decode.mError.mMessage[0] ? decode.mError.mMessage : "unknown error");
    case JpegStatus::InvalidDimensions: NQ_THROW("JPEG has invalid dimensions.");
    case JpegStatus::TooLarge:
        NQ_THROW("JPEG decode refused: the header gives {}x{} pixels: {}", decode.mWidth, decode.mHeight,
                 detail::CheckImageSize(decode.mWidth, decode.mHeight));
    case JpegStatus::OutOfMemory:
        NQ_THROW("JPEG decode failed: out of memory for {}x{} pixels of {} components", decode.mWidth,
                 decode.mHeight, decode.mComponents);
    }

    uint8_t* pixels = decode.mPixels;
    if (decode.mComponents == 1 || decode.mComponents == 3) {
        pixels = ToRgba(decode.mPixels, decode.mWidth, decode.mHeight, decode.mComponents);
        if (!pixels) {
            NQ_THROW("JPEG decode failed: out of memory for {}x{} RGBA pixels", decode.mWidth, decode.mHeight);
        }
    } else if (decode.mComponents != 4) {
        std::free(decode.mPixels);
        NQ_THROW("Unsupported JPEG component count {}.", decode.mComponents);
    }
    return detail::WrapRgba8(pixels, decode.mWidth, decode.mHeight);
}

}  // namespace nq
