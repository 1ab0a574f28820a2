#pragma once

// CPU references of the upload and read-back conversions: host pixels to the
// float texel the upload writes, and float texels to the host bytes the
// read-back packs. Written from the conversion rules, independently of the
// kernels.

#include <PluginBase/ImageInfo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "TextureCopyFixture.h"

namespace texturetest {

using nq::ChannelFormat;
using nq::ColorSpace;
using nq::PixelChannels;
using nq::PreMultiplication;

using Texel = std::array<float, 4>;

struct Layout {
    PixelChannels channels = PixelChannels::RGBA;
    ChannelFormat format = ChannelFormat::U8;
    ColorSpace colorSpace = ColorSpace::RGB;
    PreMultiplication preMultiplication = PreMultiplication::UnPreMultiplied;

    int32_t ChannelCount() const { return nq::GetChannelsCount(channels); }
    int32_t ChannelBytes() const { return nq::GetChannelSize(format); }
    int32_t PixelBytes() const { return ChannelCount() * ChannelBytes(); }
};

inline uint32_t LoadStored(ChannelFormat format, const uint8_t* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, static_cast<size_t>(nq::GetChannelSize(format)));
    return value;
}

inline void StoreStored(ChannelFormat format, uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, static_cast<size_t>(nq::GetChannelSize(format)));
}

inline float DecodeStored(ChannelFormat format, uint32_t stored) {
    switch (format) {
    case ChannelFormat::U8: return std::clamp(static_cast<float>(stored) * 0.003921569f, 0.0f, 1.0f);
    case ChannelFormat::U16: return std::clamp(static_cast<float>(stored) / 65535.0f, 0.0f, 1.0f);
    case ChannelFormat::I16: return std::clamp(static_cast<float>(stored) / 32767.0f, 0.0f, 1.0f);
    case ChannelFormat::F16: return HalfToFloat(static_cast<uint16_t>(stored));
    case ChannelFormat::F32: {
        float value;
        std::memcpy(&value, &stored, 4);
        return value;
    }
    }
    return NAN;
}

inline uint32_t EncodeStored(ChannelFormat format, float value) {
    switch (format) {
    case ChannelFormat::U8: return static_cast<uint32_t>(std::clamp(value * 255.0f, 0.0f, 255.0f));
    case ChannelFormat::U16: return static_cast<uint32_t>(std::clamp(value * 65535.0f, 0.0f, 65535.0f));
    case ChannelFormat::I16: return static_cast<uint32_t>(std::clamp(value * 32767.0f, 0.0f, 32767.0f));
    case ChannelFormat::F16: return FloatToHalf(value);
    case ChannelFormat::F32: {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    }
    }
    return 0;
}

inline float EncodeSrgb(float c) { return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }
inline float DecodeSrgb(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// The channels of a layout in memory order, as indices into (R, G, B, A).
inline std::vector<int> MemoryOrder(PixelChannels channels) {
    switch (channels) {
    case PixelChannels::RGBA: return {0, 1, 2, 3};
    case PixelChannels::RGB: return {0, 1, 2};
    case PixelChannels::Alpha: return {3};
    case PixelChannels::ARGB: return {3, 0, 1, 2};
    }
    return {};
}

// The texel the upload writes for one host pixel, before the texture's own
// rounding.
inline Texel UploadTexel(const Layout& layout, const uint8_t* pixel) {
    Texel texel = {1.0f, 1.0f, 1.0f, 1.0f};
    const std::vector<int> order = MemoryOrder(layout.channels);
    for (size_t i = 0; i < order.size(); ++i) {
        const uint8_t* channel = pixel + i * static_cast<size_t>(layout.ChannelBytes());
        texel[static_cast<size_t>(order[i])] = DecodeStored(layout.format, LoadStored(layout.format, channel));
    }
    const bool fourChannels = layout.channels == PixelChannels::RGBA || layout.channels == PixelChannels::ARGB;
    if (layout.channels == PixelChannels::Alpha) {
        return texel;
    }
    for (size_t c = 0; c < 3; ++c) {
        if (fourChannels && layout.preMultiplication == PreMultiplication::PreMultiplied) {
            texel[c] /= std::max(texel[3], 0.000001f);
        }
        if (layout.colorSpace == ColorSpace::sRGB) {
            texel[c] = EncodeSrgb(texel[c]);
        }
    }
    return texel;
}

// The texture's rounding: half floats for 8- and 16-bit sources.
inline Texel StoredTexel(const Layout& layout, Texel texel) {
    if (layout.format != ChannelFormat::F32) {
        for (float& value : texel) {
            value = QuantizeHalf(value);
        }
    }
    return texel;
}

// The host bytes of one texel read back (after an optional sRGB decode).
inline void ReadbackPixel(const Layout& layout, Texel texel, uint8_t* pixel) {
    if (layout.colorSpace == ColorSpace::sRGB && layout.channels != PixelChannels::Alpha) {
        for (size_t c = 0; c < 3; ++c) {
            texel[c] = DecodeSrgb(texel[c]);
        }
    }
    const std::vector<int> order = MemoryOrder(layout.channels);
    for (size_t i = 0; i < order.size(); ++i) {
        StoreStored(layout.format, pixel + i * static_cast<size_t>(layout.ChannelBytes()),
                    EncodeStored(layout.format, texel[static_cast<size_t>(order[i])]));
    }
}

// The resolve of a 2 x 2 block: mean alpha, colours weighted by alpha.
inline Texel ResolveBlock(const std::array<Texel, 4>& block) {
    float alphaSum = 0.0f;
    std::array<float, 3> colorSum = {0.0f, 0.0f, 0.0f};
    for (const Texel& texel : block) {
        alphaSum += texel[3];
        for (size_t c = 0; c < 3; ++c) {
            colorSum[c] += texel[c] * texel[3];
        }
    }
    if (alphaSum * 0.25f <= 0.0f) {
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    return {colorSum[0] / alphaSum, colorSum[1] / alphaSum, colorSum[2] / alphaSum, alphaSum * 0.25f};
}

// The difference of two stored channel values in the format's units: steps
// for the integer formats, relative for floats.
inline double ChannelDifference(ChannelFormat format, uint32_t a, uint32_t b) {
    if (format == ChannelFormat::F16 || format == ChannelFormat::F32) {
        const double x = DecodeStored(format, a);
        const double y = DecodeStored(format, b);
        if (std::isinf(x) || std::isinf(y)) {
            return x == y ? 0.0 : INFINITY;
        }
        return std::abs(x - y) / std::max(1.0, std::abs(y));
    }
    return std::abs(static_cast<double>(a) - static_cast<double>(b));
}

}  // namespace texturetest
