#include <PluginBase/PluginBaseCommon.h>

#include <PluginBase/Exception.h>

namespace nq {

namespace {

render::Format GetRGBARenderFormat(ChannelFormat format) {
    switch (format) {
    case ChannelFormat::U8: return render::Format::R8G8B8A8Unorm;
    case ChannelFormat::U16:
    case ChannelFormat::I16: return render::Format::R16G16B16A16Unorm;
    case ChannelFormat::F16: return render::Format::R16G16B16A16Float;
    case ChannelFormat::F32: return render::Format::R32G32B32A32Float;
    }
    NQ_THROW_IN("GetRGBARenderFormat", kErrInternalStructDamaged,
                "Failed to get a render format for the channel format of {}", static_cast<int32_t>(format));
}

}  // namespace

render::Format PluginBaseCommon::GetRenderFormat(PixelChannels channels, ChannelFormat format, int tileSize) {
    return GetRGBARenderFormat(format);
}

}  // namespace nq
