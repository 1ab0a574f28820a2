/*
 * Builds synthetic images for the contour tests from two per-pixel functions, writing them in any
 * channel layout and channel format. Each row carries 24 bytes of padding filled with set bits, so
 * a reader that ignores `mRowBytes` sees visible garbage. `info.mData` points into the image's own
 * `bytes`. A moved `TestImage` keeps a valid pointer, but a copied one still points at the
 * source's buffer.
 */
#pragma once

// Synthetic source images for the contour tests: a pixel predicate written
// in any layout and channel format, with row padding full of set bits.

#include <PluginBase/ImageInfo.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

struct TestImage {
    std::vector<std::byte> bytes;
    nq::ImageInfo info;
};

// v in [0, 1] as a binary16 (normal numbers and zero only).
inline uint16_t FloatToHalf(float v) {
    // Zero has no normal binary16 form, so it is returned as all-zero bits before `frexp`.
    if (v == 0.0f) {
        return 0;
    }
    int exponent = 0;
    // Example: 0.75 gives mantissa 0.75 and exponent 0, so fraction = round(0.5 × 1024) = 512 and
    // the exponent field is 0 − 1 + 15 = 14, giving (14 << 10) + 512.
    const float mantissa = std::frexp(v, &exponent);  // [0.5, 1)
    const auto fraction = static_cast<uint16_t>(std::lround((2.0f * mantissa - 1.0f) * 1024.0f));
    return static_cast<uint16_t>(((exponent - 1 + 15) << 10) + fraction);
}

inline void WriteChannel(std::byte* at, nq::ChannelFormat format, float v) {
    switch (format) {
        case nq::ChannelFormat::U8:
            *at = static_cast<std::byte>(std::lround(v * 255.0f));
            break;
        case nq::ChannelFormat::U16: {
            const auto value = static_cast<uint16_t>(std::lround(v * 65535.0f));
            std::memcpy(at, &value, 2);
            break;
        }
        case nq::ChannelFormat::I16: {
            // The host's 16-bit range: 0 to 32768.
            const auto value = static_cast<uint16_t>(std::lround(v * 32768.0f));
            std::memcpy(at, &value, 2);
            break;
        }
        case nq::ChannelFormat::F16: {
            const uint16_t value = FloatToHalf(v);
            std::memcpy(at, &value, 2);
            break;
        }
        case nq::ChannelFormat::F32:
            std::memcpy(at, &v, 4);
            break;
    }
}

// `alpha` fills the alpha channel, `gray` the three colour channels (or the
// single channel of an Alpha image when tracing by luminance is tested).
inline TestImage MakeImage(int width, int height, nq::PixelChannels layout, nq::ChannelFormat format,
                           const std::function<float(int, int)>& alpha, const std::function<float(int, int)>& gray) {
    TestImage image;
    const int channelSize = nq::GetChannelSize(format);
    const int channels = nq::GetChannelsCount(layout);
    // The 24 extra bytes make each row wider than its pixels; for example, 4 RGBA U8 pixels give
    // 16 + 24 = 40 bytes.
    const int rowBytes = width * channelSize * channels + 24;
    // Every byte starts as 0xFF, so only the padding keeps that value once the pixels are written.
    image.bytes.assign(static_cast<size_t>(rowBytes) * height, std::byte{0xFF});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::byte* pixel = image.bytes.data() + static_cast<size_t>(y) * rowBytes +
                               static_cast<size_t>(x) * channelSize * channels;
            const auto put = [&](int channel, float v) { WriteChannel(pixel + channel * channelSize, format, v); };
            switch (layout) {
                case nq::PixelChannels::RGBA:
                    // The comma operator writes the channels left to right, one channel size
                    // apart.
                    put(0, gray(x, y)), put(1, gray(x, y)), put(2, gray(x, y)), put(3, alpha(x, y));
                    break;
                case nq::PixelChannels::RGB:
                    put(0, gray(x, y)), put(1, gray(x, y)), put(2, gray(x, y));
                    break;
                case nq::PixelChannels::Alpha:
                    put(0, alpha(x, y));
                    break;
                // ARGB puts alpha in the first channel and the gray value in the other three.
                case nq::PixelChannels::ARGB:
                    put(0, alpha(x, y)), put(1, gray(x, y)), put(2, gray(x, y)), put(3, gray(x, y));
                    break;
            }
        }
    }
    image.info.mWidth = width;
    image.info.mHeight = height;
    image.info.mRowBytes = rowBytes;
    image.info.mPixelChannels = layout;
    image.info.mChannelFormat = format;
    image.info.mData = image.bytes.data();
    return image;
}
