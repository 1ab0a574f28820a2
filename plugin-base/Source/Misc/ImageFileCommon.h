#pragma once

#include <cstdint>

#include <PluginBase/Misc/ImageFile.h>

namespace nq::detail {

// The reason an image of this size is refused (see kMaxDecodedImageSide and
// kMaxDecodedImageBytes), or nullptr when it may be decoded. The text is a
// static string.
const char* CheckImageSize(uint64_t width, uint64_t height);

// Wraps a malloc'ed buffer of packed 8-bit RGBA rows in an image record;
// the record owns the buffer from then on, also when this call throws.
DecodedImage WrapRgba8(uint8_t* pixels, uint32_t width, uint32_t height);

}  // namespace nq::detail
