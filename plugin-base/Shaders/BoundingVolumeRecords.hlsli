// GPU records of the bounding boxes and the hierarchy (the C++ side is
// PluginBase/RenderUtils/BoundingVolumeRecords.h).

#ifndef NQ_BOUNDING_VOLUME_RECORDS_HLSLI
#define NQ_BOUNDING_VOLUME_RECORDS_HLSLI

struct AABBMinMax
{
    float4 mMinPos;
    float4 mMaxPos;
};

struct LBVHNode
{
    float4 mBoundsMin;
    float4 mBoundsMax;
    uint mParent;
    uint mChildL;
    uint mChildR;
    uint mPrimitiveIndex;
};

struct LBVHBuildConstants
{
    int mLeafCount;
    int mInternalCount;
    int mLevelBegin;
    int mLevelEnd;
};

static const uint kLBVHNullIndex = 0xFFFFFFFFu;

// Subtree roots a group of the band pass finishes at once, one per thread
// (the pass's group size).
#define kLBVHRangeRootsPerGroup 256

// The most groups one dimension of a dispatch may have; a band with more
// subtree roots than its groups' threads has each thread take every
// (kLBVHMaxBandGroups x kLBVHRangeRootsPerGroup)-th root.
static const uint kLBVHMaxBandGroups = 65535u;

// The largest finite float: the empty box runs from +kFloatMax to -kFloatMax.
static const float kFloatMax = 3.402823466e+38f;

#endif
