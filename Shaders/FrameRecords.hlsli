// Records the frame's draws share with the CPU (Source/WireRecords.h and
// Source/DrawPasses.h hold the C++ side, with their sizes checked).
#ifndef MIRVO_FRAME_RECORDS_HLSLI
#define MIRVO_FRAME_RECORDS_HLSLI

// An input layer cut into parts of a texture array.
struct ClipAtlasInfo
{
    uint mIsEmpty;  // non-zero: no image
    uint mUnused;
    float2 mFullSize;
    float2 mPartContentOffset;
    float2 mPartContentSize;
    float2 mPartFullSize;
    float2 mPartsCount;  // parts per row (x) and rows (y)
};

// Constants of the wire draws, 200 bytes.
struct DrawConstants
{
    float4x4 mView;
    float4x4 mViewProj;
    float4 mCamPos;
    ClipAtlasInfo mEnvMapInfo;
    float mZDepthNear;
    float mInvZDepthRange;
};

// Constants of the bounding-volume debug draws, 152 bytes.
struct DrawLBVHConstants
{
    float4x4 mWorldViewProj;
    float4 mTestPoint;  // w: half size of the point markers
    float4 mTrianglesColor;
    float4 mNodesColor;
    float4 mTestPointColor;
    float4 mClosestPointColor;
    uint mTrianglesCount;
    uint mLBVHDepth;
};

// Constants of the distance-field passes, 80 bytes.
struct DistanceFieldConstants
{
    int mWidth;
    int mHeight;
    float mAlphaThreshold;
    int mStep;
    float mMaxInitDist;
    float mDummy0;
    float2 mDummy1;
    ClipAtlasInfo mInTextureInfo;
};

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
