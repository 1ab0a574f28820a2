// An input layer as the shaders see it: one definition for C++ and the
// shaders (PluginBase/RenderUtils/GpuRecord.h).

#ifndef MIRVO_CLIP_ATLAS_RECORDS_H
#define MIRVO_CLIP_ATLAS_RECORDS_H

#include "PluginBase/RenderUtils/GpuRecord.h"

// An input layer cut into parts of a texture array: part (kx, ky) of the
// image is slice mPartsCount.x * ky + kx, holding mPartContentSize pixels at
// mPartContentOffset inside a slice of mPartFullSize pixels.
struct ClipAtlasInfo {
    NQ_GPU_RECORD_TYPES
    uint mIsEmpty NQ_GPU_DEFAULT(1);  // non-zero: no image
    uint mUnused NQ_GPU_DEFAULT(0);
    float2 mFullSize NQ_GPU_DEFAULT(0.0f);
    float2 mPartContentOffset NQ_GPU_DEFAULT(0.0f);
    float2 mPartContentSize NQ_GPU_DEFAULT(0.0f);
    float2 mPartFullSize NQ_GPU_DEFAULT(0.0f);
    float2 mPartsCount NQ_GPU_DEFAULT(0.0f);  // parts per row (x) and rows (y)
};

#ifdef __cplusplus
static_assert(sizeof(ClipAtlasInfo) == 48);

namespace nq {
struct ClipTexture;
}

// The atlas numbers of one of the framework's clip textures.
ClipAtlasInfo MakeClipAtlasInfo(const nq::ClipTexture& clip);
#endif

#endif
