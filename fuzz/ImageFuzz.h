#pragma once

// One decoder of images held in memory: every failure is an nq::Exception
// (anything else escaping is a finding), and a decoded image has the size
// and pixel buffer its record claims.

#include <cstddef>
#include <cstdint>
#include <limits>

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/ImageFile.h>

#include "FuzzSupport.h"

namespace nqfuzz {

template <typename Decode>
int DecodeImage(const uint8_t* data, size_t size, Decode decode) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return 0;
    }
    nq::DecodedImage image;
    try {
        image = decode(data, static_cast<int32_t>(size));
    } catch (const nq::Exception&) {
        return 0;
    }
    NQ_FUZZ_CHECK(image != nullptr, "a decoder returned no image and no error");
    NQ_FUZZ_CHECK(image->mWidth > 0 && image->mHeight > 0, "decoded %dx%d", static_cast<int>(image->mWidth),
                  static_cast<int>(image->mHeight));
    NQ_FUZZ_CHECK(image->mData != nullptr);
    NQ_FUZZ_CHECK(image->mRowBytes >= image->mWidth * 4);
    // Every pixel is readable (AddressSanitizer checks the buffer's extent).
    const auto* bytes = static_cast<const uint8_t*>(image->mData);
    uint32_t sum = 0;
    for (int64_t y = 0; y < image->mHeight; ++y) {
        const uint8_t* row = bytes + y * image->mRowBytes;
        sum += row[0] + row[image->mWidth * 4 - 1];
    }
    (void)sum;
    return 0;
}

}  // namespace nqfuzz
