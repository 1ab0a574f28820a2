// GPU records of one batch of wires and of their tubes (the C++ side is
// Source/WireRecords.h). Layouts are fixed: 4-byte fields, little-endian.

#ifndef MIRVO_WIRE_RECORDS_HLSLI
#define MIRVO_WIRE_RECORDS_HLSLI

// One wire of a batch: its dots are dotsCount records from dotsOffset.
struct Wire
{
    uint dotsOffset;
    uint dotsCount;
    float2 padding;
};

// One sample along a wire, in scene space before the global transform.
struct WireDot
{
    float3 pos;
    float radius;
    float4 color;
};

// Byte offsets of the WireCounters record (16 bytes).
static const uint kWireCountersWiresCount = 0u;
static const uint kWireCountersWireDotsCount = 4u;

// Byte offsets of the VertIndCounters record (16 bytes).
static const uint kVertIndCountersVertsCount = 0u;
static const uint kVertIndCountersIndsCount = 4u;

struct WireBatchConstants
{
    int mBatchIndexOffset;  // global index of the batch's first wire
    int mBatchIndexCount;   // wires in this batch
};

// An input layer cut into parts of a texture array: part (kx, ky) is slice
// mPartsCount.x * ky + kx, holding mPartContentSize pixels at
// mPartContentOffset inside a slice of mPartFullSize pixels.
struct ClipAtlasInfo
{
    uint mIsEmpty;
    uint mUnused;
    float2 mFullSize;
    float2 mPartContentOffset;
    float2 mPartContentSize;
    float2 mPartFullSize;
    float2 mPartsCount;
};

struct WireConstants
{
    int mWidth;
    int mHeight;
    int mModelTrianglesCount;
    float mFlipNormals;
    float4 mVectorDir;
    float4 mStuckVectorDir;
    float4x4 mModelTransform;
    float4x4 mInvModelTransform;
    ClipAtlasInfo mSourceInfo;
    ClipAtlasInfo mModelTextureInfo;
    ClipAtlasInfo mGradientTextureInfo;
};

// One vertex of a tube (48 bytes).
struct Vertex
{
    float4 pos;
    float4 color;
    float4 normal;
};

struct GeometryConstants
{
    float4x4 mWorld;
    float4x4 mNormalWorld;
};

#endif
