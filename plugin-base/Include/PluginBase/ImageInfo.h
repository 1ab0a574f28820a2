#pragma once

// The one description of an image that the framework moves between the host
// and the GPU: where its pixels are, how they are laid out and how their
// colours are read. The record does not own its pixels.

#include <cstdint>

namespace nq {

// Channel order in memory.
enum class PixelChannels : int32_t {
    RGBA = 0,
    RGB = 1,
    Alpha = 2,
    ARGB = 3,
};

// I16 is the host's 16-bit channel, U16 a plain unsigned 16-bit channel.
enum class ChannelFormat : int32_t {
    U8 = 0,
    U16 = 1,
    I16 = 2,
    F16 = 3,
    F32 = 4,
};

enum class ColorSpace : int32_t {
    RGB = 0,
    sRGB = 1,
};

enum class PreMultiplication : int32_t {
    Opaque = 0,
    PreMultiplied = 1,
    UnPreMultiplied = 2,
};

struct ImageInfo {
    int32_t mOffsetX = 0;  // top-left pixel in the layer's coordinates
    int32_t mOffsetY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mRowBytes = 0;  // bytes from one row to the next
    PixelChannels mPixelChannels = PixelChannels::RGBA;
    ChannelFormat mChannelFormat = ChannelFormat::U8;
    ColorSpace mColorSpace = ColorSpace::RGB;
    PreMultiplication mPreMultiplication = PreMultiplication::Opaque;
    void* mData = nullptr;  // first byte of the top row; not owned
};

// Bytes per channel: U8 1; U16, I16 and F16 2; F32 4.
int32_t GetChannelSize(ChannelFormat format);

// Channels per pixel: RGBA and ARGB 4, RGB 3, Alpha 1.
int32_t GetChannelsCount(PixelChannels channels);

}  // namespace nq
