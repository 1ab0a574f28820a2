// GPU records of the bounding boxes and the bounding-volume hierarchy, byte
// for byte as the kernels read and write them: one definition, compiled by
// C++ and by the shaders (PluginBase/RenderUtils/GpuRecord.h).

#ifndef NQ_BOUNDING_VOLUME_RECORDS_H
#define NQ_BOUNDING_VOLUME_RECORDS_H

#include "GpuRecord.h"
#include "IndirectArgumentRecords.h"

// One axis-aligned box; the kernels write w = 1 in both corners. Boxes are
// read with a stride of 32.
struct AABBMinMax {
    NQ_GPU_RECORD_TYPES
    float4 mMinPos;
    float4 mMaxPos;
};

// One node of the hierarchy: leaves 0 .. N - 1, internal nodes N .. 2N - 2.
// Nodes are read with a stride of 48.
struct LBVHNode {
    NQ_GPU_RECORD_TYPES
    float4 mBoundsMin;
    float4 mBoundsMax;
    uint mParent;
    uint mChildL;
    uint mChildR;
    uint mPrimitiveIndex;
};

// The absent link: no parent (root), no child (leaf), no triangle (internal).
NQ_GPU_UINT_CONSTANT kLBVHNullIndex = 0xFFFFFFFFu;

struct ComputeTriangleAABBConstants {
    int mCount;
    int mStructSizeBytes;
};

struct ComputePointAABBConstants {
    int mCount;
    int mStructSizeBytes;
};

struct ComputeTriangleCentroidsConstants {
    int mCount;
    int mStructSizeBytes;
};

struct CountConstants {
    int mCount;
};

struct SetIndexesWrappedConstants {
    int mCount;
};

// Leaf and internal counts, and the band of levels a bounds pass works on
// (0 and 0 outside the bands).
struct LBVHBuildConstants {
    int mLeafCount;
    int mInternalCount;
    int mLevelBegin;
    int mLevelEnd;
};

#ifdef __cplusplus
static_assert(sizeof(AABBMinMax) == 32);
static_assert(sizeof(LBVHNode) == 48);
static_assert(offsetof(LBVHNode, mParent) == 32);
static_assert(sizeof(ComputeTriangleAABBConstants) == 8);
static_assert(sizeof(ComputePointAABBConstants) == 8);
static_assert(sizeof(ComputeTriangleCentroidsConstants) == 8);
static_assert(sizeof(CountConstants) == 4);
static_assert(sizeof(SetIndexesWrappedConstants) == 4);
static_assert(sizeof(LBVHBuildConstants) == 16);
#endif

#endif
