/*
 * Gives the byte size of each channel format and the channel count of each pixel layout; their
 * product is a pixel's size, for example F16 with RGBA gives 2 × 4 = 8 bytes.
 */
#include <PluginBase/ImageInfo.h>

#include <PluginBase/Exception.h>

namespace nq {

int32_t GetChannelSize(ChannelFormat format) {
    switch (format) {
    case ChannelFormat::U8: return 1;
    case ChannelFormat::U16:
    case ChannelFormat::I16:
    case ChannelFormat::F16: return 2;
    case ChannelFormat::F32: return 4;
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // it throws instead of returning a size.
    NQ_THROW("Unknown channel format of {}.", static_cast<int32_t>(format));
}

int32_t GetChannelsCount(PixelChannels channels) {
    switch (channels) {
    case PixelChannels::RGBA:
    case PixelChannels::ARGB: return 4;
    case PixelChannels::RGB: return 3;
    case PixelChannels::Alpha: return 1;
    }
    NQ_THROW("Unknown pixel channels of {}.", static_cast<int32_t>(channels));
}

}  // namespace nq
