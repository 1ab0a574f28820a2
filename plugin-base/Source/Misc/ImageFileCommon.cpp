/*
 * Holds the size check and image record shared by the JPEG and PNG decoders. CheckImageSize
 * refuses a size before any pixels are decoded. WrapRgba8 then hands a malloc'ed RGBA buffer to a
 * new record, and DecodedImageDeleter later releases both the buffer and the record.
 */
#include "ImageFileCommon.h"

#include <cstdlib>
#include <new>

#include <PluginBase/Exception.h>

namespace nq {

void DecodedImageDeleter::operator()(ImageInfo* image) const noexcept {
    if (image) {
        // The pixel buffers come from malloc, so they are released with free, not delete.
        std::free(image->mData);
        delete image;
    }
}

namespace detail {

const char* CheckImageSize(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) {
        return "the image has no pixels";
    }
    if (width > kMaxDecodedImageSide || height > kMaxDecodedImageSide) {
        return "the image is wider or taller than 16384 pixels";
    }
    // Both sides are bounded by the check above, so this product cannot overflow 64 bits.
    if (width * height * 4 > kMaxDecodedImageBytes) {
        return "the image's RGBA pixels would take more than 512 MiB";
    }
    return nullptr;
}

DecodedImage WrapRgba8(uint8_t* pixels, uint32_t width, uint32_t height) {
    ImageInfo* image = new (std::nothrow) ImageInfo();
    if (!image) {
        // The buffer is freed here because the record that would own it was never made.
        std::free(pixels);
        NQ_THROW("Failed to allocate the record of a {}x{} image", width, height);
    }
    image->mOffsetX = 0;
    image->mOffsetY = 0;
    image->mWidth = static_cast<int32_t>(width);
    image->mHeight = static_cast<int32_t>(height);
    // Rows are packed: four bytes per pixel, no padding.
    image->mRowBytes = static_cast<int32_t>(width * 4);
    image->mPixelChannels = PixelChannels::RGBA;
    image->mChannelFormat = ChannelFormat::U8;
    image->mColorSpace = ColorSpace::RGB;
    image->mPreMultiplication = PreMultiplication::Opaque;
    image->mData = pixels;
    return DecodedImage(image);
}

}  // namespace detail

}  // namespace nq
