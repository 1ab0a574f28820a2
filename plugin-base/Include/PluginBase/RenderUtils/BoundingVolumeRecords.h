#pragma once

// GPU records of the bounding boxes and the bounding-volume hierarchy, byte
// for byte as the kernels read and write them (see the matching structs in
// plugin-base/Shaders/BoundingVolumeRecords.hlsli).

#include <cstdint>

// One axis-aligned box; the kernels write w = 1 in both corners.
struct AABBMinMax {
    float mMinPos[4];
    float mMaxPos[4];
};
static_assert(sizeof(AABBMinMax) == 32, "boxes are read with a stride of 32");

// One node of the hierarchy: leaves 0 .. N - 1, internal nodes N .. 2N - 2.
struct LBVHNode {
    float mBoundsMin[4];
    float mBoundsMax[4];
    uint32_t mParent;
    uint32_t mChildL;
    uint32_t mChildR;
    uint32_t mPrimitiveIndex;
};
static_assert(sizeof(LBVHNode) == 48, "nodes are read with a stride of 48");

// The absent link: no parent (root), no child (leaf), no triangle (internal).
inline constexpr uint32_t kLBVHNullIndex = 0xFFFFFFFFu;

// The group counts of one indirect dispatch, padded to 16 bytes.
struct DispatchIndirectArguments {
    uint32_t mThreadGroupCountX;
    uint32_t mThreadGroupCountY;
    uint32_t mThreadGroupCountZ;
    uint32_t mPadding0;
};
static_assert(sizeof(DispatchIndirectArguments) == 16);

struct ComputeTriangleAABBConstants {
    int32_t mCount;
    int32_t mStructSizeBytes;
};
static_assert(sizeof(ComputeTriangleAABBConstants) == 8);

struct ComputePointAABBConstants {
    int32_t mCount;
    int32_t mStructSizeBytes;
};
static_assert(sizeof(ComputePointAABBConstants) == 8);

struct ComputeTriangleCentroidsConstants {
    int32_t mCount;
    int32_t mStructSizeBytes;
};
static_assert(sizeof(ComputeTriangleCentroidsConstants) == 8);

struct CountConstants {
    int32_t mCount;
};
static_assert(sizeof(CountConstants) == 4);

struct SetIndexesWrappedConstants {
    int32_t mCount;
};
static_assert(sizeof(SetIndexesWrappedConstants) == 4);

// Leaf and internal counts, and the band of levels a bounds pass works on
// (0 and 0 outside the bands).
struct LBVHBuildConstants {
    int32_t mLeafCount;
    int32_t mInternalCount;
    int32_t mLevelBegin;
    int32_t mLevelEnd;
};
static_assert(sizeof(LBVHBuildConstants) == 16);
