/*
 * Translates a host effect world into the plug-in's ImageInfo and wraps the two ways of obtaining
 * such a world. OutputDataAE checks out the smart-render output. ClipDataAE checks out a layer
 * parameter at a given time, and Cleanup must check it back in. The description copies the
 * geometry and the data pointer and fixes the colour space to RGB. Only the three ARGB pixel
 * formats are mapped, and any other format throws.
 */
#include <PluginBase/AE/ImageInfoUtilAE.h>

#include <PluginBase/AE/AEFXWorldSuiteAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <AE_EffectCB.h>

namespace nq {

namespace {

// This only chooses which of the two error messages a rejected format gets; either way the call
// throws.
bool IsUnsupportedFormat(PF_PixelFormat format) {
    switch (format) {
    case PF_PixelFormat_BGRA32:
    case PF_PixelFormat_VUYA32:
    case PF_PixelFormat_INVALID:
    case PF_PixelFormat_NTSCDV25:
    case PF_PixelFormat_PALDV25:
    case PF_PixelFormat_NTSCDV50:
    case PF_PixelFormat_PALDV50: return true;
    default: return false;
    }
}

}  // namespace

ImageInfo GetImageInfoByEffectWorldAE(const PF_EffectWorld* world) {
    if (!world) {
        NQ_THROW("No world to describe");
    }
    ImageInfo info;
    info.mOffsetX = world->origin_x;
    info.mOffsetY = world->origin_y;
    info.mWidth = world->width;
    info.mHeight = world->height;
    info.mRowBytes = world->rowbytes;
    info.mData = world->data;
    info.mColorSpace = ColorSpace::RGB;
    // Every host world is described as un-premultiplied.
    info.mPreMultiplication = PreMultiplication::UnPreMultiplied;

    const PF_PixelFormat format = WorldSuite().GetPixelFormat(world);
    switch (format) {
    case PF_PixelFormat_ARGB32:
        info.mPixelChannels = PixelChannels::ARGB;
        info.mChannelFormat = ChannelFormat::U8;
        break;
    case PF_PixelFormat_ARGB64:
        info.mPixelChannels = PixelChannels::ARGB;
        info.mChannelFormat = ChannelFormat::I16;
        break;
    case PF_PixelFormat_ARGB128:
        info.mPixelChannels = PixelChannels::ARGB;
        info.mChannelFormat = ChannelFormat::F32;
        break;
    default:
        if (IsUnsupportedFormat(format)) {
            NQ_THROW("Unsupported image format {}", format);
        }
        NQ_THROW("Unknown image format {}", format);
    }
    return info;
}

void OutputDataAE::Init() {
    // Works only inside a smart render, since the output is checked out through that call's extra
    // record; the host fills mWorld.
    const PF_Err err = nq::SmartRenderExtra()->cb->checkout_output(nq::InData()->effect_ref, &mWorld);
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call nq::SmartRenderExtra()->cb->checkout_output( nq::InData()->effect_ref, &mWorld)");
    }
}

ImageInfo OutputDataAE::GetImageInfo() const { return GetImageInfoByEffectWorldAE(mWorld); }

void ClipDataAE::Init(int index, Time time) {
    // Cleared so that nothing left from an earlier checkout is read as this one's world.
    mParamDef = PF_ParamDef{};
    const PF_Err err = PF_CHECKOUT_PARAM(nq::InData(), index, time.mTime, time.mTimeStep, time.mTimeScale, &mParamDef);
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call PF_CHECKOUT_PARAM(nq::InData(), index, time.mTime, time.mTimeStep, "
                           "time.mTimeScale, &mParamDef)");
    }
}

void ClipDataAE::Cleanup() {
    const PF_Err err = PF_CHECKIN_PARAM(nq::InData(), &mParamDef);
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call PF_CHECKIN_PARAM(nq::InData(), &mParamDef)");
    }
}

ImageInfo ClipDataAE::GetImageInfo() const { return GetImageInfoByEffectWorldAE(&mParamDef.u.ld); }

// False when the host handed back a layer world with no pixel data.
bool ClipDataAE::HasData() const { return mParamDef.u.ld.data != nullptr; }

}  // namespace nq
