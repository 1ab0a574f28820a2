#pragma once

// Decoders of PNG and JPEG images held in memory (the embedded logo files)
// into 8-bit RGBA: rows packed top to bottom, four bytes per pixel in the
// order red, green, blue, straight alpha. The image record and its pixel
// buffer are owned together by the returned pointer.
//
// Decoders keep no state between calls and may run on several threads at
// once. Every failure is an nq::Exception with code 512 that keeps the
// library's own reason; nothing allocated by a failed call is left behind.
//
// An image wider or taller than kMaxDecodedImageSide, or whose RGBA pixels
// would take more than kMaxDecodedImageBytes, is refused from its header,
// before any pixel memory is allocated; the decoders' own working memory is
// held to the same budget.

#include <cstdint>
#include <memory>

#include <PluginBase/ImageInfo.h>

namespace nq {

inline constexpr uint32_t kMaxDecodedImageSide = 16384;
inline constexpr uint64_t kMaxDecodedImageBytes = uint64_t(512) << 20;

struct DecodedImageDeleter {
    // Frees the pixel buffer, then the record.
    void operator()(ImageInfo* image) const noexcept;
};
using DecodedImage = std::unique_ptr<ImageInfo, DecodedImageDeleter>;

DecodedImage LoadPNGFromMemory(const void* data, int32_t size);
DecodedImage LoadJPGFromMemory(const void* data, int32_t size);

}  // namespace nq
