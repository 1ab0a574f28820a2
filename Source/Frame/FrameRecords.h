// Constants of the frame's draws and of the distance-field passes, byte for
// byte as the shaders read them: one definition, compiled by C++ and by the
// shaders (PluginBase/RenderUtils/GpuRecord.h).

#ifndef MIRVO_FRAME_RECORDS_H
#define MIRVO_FRAME_RECORDS_H

#include "ClipAtlasRecords.h"

#include "PluginBase/RenderUtils/GpuRecord.h"

// Constants of the wire draws.
struct DrawConstants {
    NQ_GPU_RECORD_TYPES
    float4x4 mView;
    float4x4 mViewProj;
    float4 mCamPos;
    ClipAtlasInfo mEnvMapInfo;
    float mZDepthNear;
    float mInvZDepthRange;
};

// Constants of the bounding-volume debug draws.
struct DrawLBVHConstants {
    NQ_GPU_RECORD_TYPES
    float4x4 mWorldViewProj NQ_GPU_DEFAULT(1.0f);
    float4 mTestPoint NQ_GPU_DEFAULT(0.0f);  // w: half size of the point markers, in scene units
    float4 mTrianglesColor NQ_GPU_DEFAULT(0.0f);
    float4 mNodesColor NQ_GPU_DEFAULT(0.0f);
    float4 mTestPointColor NQ_GPU_DEFAULT(0.0f);
    float4 mClosestPointColor NQ_GPU_DEFAULT(0.0f);
    uint mTrianglesCount NQ_GPU_DEFAULT(0);
    uint mLBVHDepth NQ_GPU_DEFAULT(0);  // parent steps from the root of the boxes drawn
};

// Constants of the distance-field passes.
struct DistanceFieldConstants {
    NQ_GPU_RECORD_TYPES
    int mWidth NQ_GPU_DEFAULT(0);  // the image; threads beyond it do nothing
    int mHeight NQ_GPU_DEFAULT(0);
    float mAlphaThreshold NQ_GPU_DEFAULT(0.0f);  // inside: alpha above it
    int mStep NQ_GPU_DEFAULT(1);                 // the neighbours' distance in a flooding step
    float mMaxInitDist NQ_GPU_DEFAULT(0.0f);     // both components of the starting vector
    float mDummy0 NQ_GPU_DEFAULT(0.0f);
    float2 mDummy1 NQ_GPU_DEFAULT(0.0f);
    ClipAtlasInfo mInTextureInfo;
};

#ifdef __cplusplus
static_assert(sizeof(DrawConstants) == 200);
static_assert(offsetof(DrawConstants, mEnvMapInfo) == 144 && offsetof(DrawConstants, mZDepthNear) == 192);
static_assert(sizeof(DrawLBVHConstants) == 152);
static_assert(offsetof(DrawLBVHConstants, mTrianglesCount) == 144);
static_assert(sizeof(DistanceFieldConstants) == 80);
static_assert(offsetof(DistanceFieldConstants, mInTextureInfo) == 32);
#else
// The image's pixel position p sampled from the part of the atlas that
// holds it. Positions are non-negative, so truncation is the floor.
float4 SampleClipAtlas(Texture2DArray atlas, SamplerState atlasSampler, ClipAtlasInfo info, float2 p)
{
    float2 part = trunc(p / info.mPartContentSize);
    float2 uv = (p - part * info.mPartContentSize + info.mPartContentOffset) / info.mPartFullSize;
    float slice = info.mPartsCount.x * part.y + part.x;
    return atlas.SampleLevel(atlasSampler, float3(uv, slice), 0);
}
#endif

#endif
