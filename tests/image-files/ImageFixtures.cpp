/*
 * Builds the PNG and JPEG test fixtures by running the libpng and libjpeg writers into memory.
 * Both libraries report errors by longjmp back to a setjmp in RunPngWriter or RunJpegWriter, so
 * those functions work only on plain structs. Anything they allocate is parked in those structs,
 * so that EncodePng and EncodeJpeg, outside the jump region, can release it whether or not the
 * write finished. On success the bytes are copied into a vector; on failure everything is freed
 * first and then std::runtime_error is thrown.
 */
#include "ImageFixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace fixtures {

namespace {

// Plain data only inside the writers' jump regions.
struct PngWrite {
    const PngSpec* mSpec;
    png_structp mPng;
    png_infop mInfo;
    uint8_t* mOut;
    size_t mSize;
    size_t mCapacity;
    png_bytepp mRows;
};

// libpng write callback that appends to the malloc'd buffer, growing it to twice the needed size;
// for example, 100 bytes held with 50 arriving and a capacity of 120 gives a capacity of 300.
// After a failed realloc the old block stays in mOut for EncodePng to free, and png_error jumps
// back to RunPngWriter.
void WriteToMemory(png_structp png, png_bytep data, png_size_t count) {
    auto* write = static_cast<PngWrite*>(png_get_io_ptr(png));
    if (write->mSize + count > write->mCapacity) {
        const size_t capacity = (write->mSize + count) * 2;
        auto* grown = static_cast<uint8_t*>(std::realloc(write->mOut, capacity));
        if (!grown) {
            png_error(png, "out of memory");
        }
        write->mOut = grown;
        write->mCapacity = capacity;
    }
    std::memcpy(write->mOut + write->mSize, data, count);
    write->mSize += count;
}

// There is nothing to flush for a memory buffer, but libpng takes a flush callback together with
// the write callback.
void Flush(png_structp) {}

bool RunPngWriter(PngWrite* write) {
    // A nonzero return means png_error jumped back here, either from a libpng call or from
    // WriteToMemory.
    if (setjmp(png_jmpbuf(write->mPng))) {
        return false;
    }
    const PngSpec& spec = *write->mSpec;
    png_set_write_fn(write->mPng, write, WriteToMemory, Flush);
    png_set_IHDR(write->mPng, write->mInfo, spec.mWidth, spec.mHeight, spec.mBitDepth, spec.mColorType,
                 spec.mInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.mPalette.empty()) {
        // mPalette is read as RGB triples, so its size divided by 3 gives the entry count.
        png_set_PLTE(write->mPng, write->mInfo, reinterpret_cast<png_const_colorp>(spec.mPalette.data()),
                     static_cast<int>(spec.mPalette.size() / 3));
    }
    if (!spec.mTransparency.empty()) {
        // Passing nullptr for the colour leaves only the per-index alpha list that palette images
        // use.
        png_set_tRNS(write->mPng, write->mInfo, spec.mTransparency.data(), static_cast<int>(spec.mTransparency.size()),
                     nullptr);
    }
    png_write_info(write->mPng, write->mInfo);
    // Assumes mRows holds mHeight rows of equal length; for example, GreyOneBit's 4 bytes over 2
    // rows give 2 bytes per row.
    const size_t rowBytes = spec.mRows.size() / spec.mHeight;
    // The row-pointer array is stored in write so that EncodePng frees it even when a later
    // png_error jumps out.
    write->mRows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * spec.mHeight));
    if (!write->mRows) {
        png_error(write->mPng, "out of memory");
    }
    for (uint32_t y = 0; y < spec.mHeight; ++y) {
        write->mRows[y] = const_cast<uint8_t*>(spec.mRows.data()) + y * rowBytes;
    }
    png_write_image(write->mPng, write->mRows);
    png_write_end(write->mPng, nullptr);
    return true;
}

// mBase is the first member, so the error-manager pointer that libjpeg hands back can be cast to
// JpegErrors to reach mReturn.
struct JpegErrors {
    jpeg_error_mgr mBase;
    jmp_buf mReturn;
};

// Replaces libjpeg's default error exit, which would end the process, with a jump back to the
// setjmp in RunJpegWriter.
[[noreturn]] void JumpOut(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrors*>(info->err)->mReturn, 1); }

struct JpegWrite {
    jpeg_compress_struct mInfo;
    JpegErrors mErrors;
    unsigned char* mOut;
    unsigned long mSize;
    // mCreated is set only after jpeg_create_compress, so EncodeJpeg destroys only a compressor
    // that was actually created.
    bool mCreated;
};

bool RunJpegWriter(JpegWrite* write, uint32_t width, uint32_t height, int components, const uint8_t* pixels,
                   int quality) {
    if (setjmp(write->mErrors.mReturn)) {
        return false;
    }
    jpeg_create_compress(&write->mInfo);
    write->mCreated = true;
    // jpeg_mem_dest allocates and grows mOut and mSize itself; EncodeJpeg later releases mOut with
    // std::free.
    jpeg_mem_dest(&write->mInfo, &write->mOut, &write->mSize);
    write->mInfo.image_width = width;
    write->mInfo.image_height = height;
    write->mInfo.input_components = components;
    write->mInfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&write->mInfo);
    // TRUE limits the quantisation tables to baseline-compatible values.
    jpeg_set_quality(&write->mInfo, quality, TRUE);
    jpeg_start_compress(&write->mInfo, TRUE);
    while (write->mInfo.next_scanline < height) {
        // Rows are packed width*components bytes apart and are indexed by the scanline libjpeg
        // expects next, one row per call.
        JSAMPROW row = const_cast<uint8_t*>(pixels) + size_t(write->mInfo.next_scanline) * width * components;
        jpeg_write_scanlines(&write->mInfo, &row, 1);
    }
    jpeg_finish_compress(&write->mInfo);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const PngSpec& spec) {
    // Value-initialised so every pointer is null and the size is zero even if setup fails before
    // RunPngWriter runs.
    PngWrite write{};
    write.mSpec = &spec;
    write.mPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    write.mInfo = write.mPng ? png_create_info_struct(write.mPng) : nullptr;
    // Short-circuiting skips the writer when either libpng struct could not be created.
    const bool written = write.mInfo && RunPngWriter(&write);
    png_destroy_write_struct(&write.mPng, &write.mInfo);
    std::free(write.mRows);
    std::vector<uint8_t> bytes;
    if (written) {
        // The bytes are copied before mOut is freed, and the failure case throws only after every
        // allocation has been released.
        bytes.assign(write.mOut, write.mOut + write.mSize);
    }
    std::free(write.mOut);
    if (!written) {
        throw std::runtime_error("the PNG fixture could not be written");
    }
    return bytes;
}

std::vector<uint8_t> EncodeJpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels,
                                int quality) {
    JpegWrite write{};
    // The error manager is installed before jpeg_create_compress, which can already report errors
    // through it.
    write.mInfo.err = jpeg_std_error(&write.mErrors.mBase);
    write.mErrors.mBase.error_exit = JumpOut;
    const bool written = RunJpegWriter(&write, width, height, components, pixels.data(), quality);
    if (write.mCreated) {
        jpeg_destroy_compress(&write.mInfo);
    }
    std::vector<uint8_t> bytes;
    if (written) {
        bytes.assign(write.mOut, write.mOut + write.mSize);
    }
    std::free(write.mOut);
    if (!written) {
        throw std::runtime_error("the JPEG fixture could not be written");
    }
    return bytes;
}

}  // namespace fixtures
