// GPU records of one batch of wires and of their tubes, byte for byte as the
// effect's shaders read and write them: one definition, compiled by C++ and
// by the shaders (PluginBase/RenderUtils/GpuRecord.h). Layouts are fixed:
// 4-byte fields, little-endian.

#ifndef MIRVO_WIRE_RECORDS_H
#define MIRVO_WIRE_RECORDS_H

#include "ClipAtlasRecords.h"

#include "PluginBase/RenderUtils/GpuRecord.h"
#include "PluginBase/RenderUtils/IndirectArgumentRecords.h"

// One wire of a batch: its dots are dotsCount records from dotsOffset;
// batchIndex is the wire's index within the batch (global index minus the
// batch's first), which orders the tubes.
struct Wire {
    NQ_GPU_RECORD_TYPES
    uint dotsOffset NQ_GPU_DEFAULT(0);
    uint dotsCount NQ_GPU_DEFAULT(0);
    uint batchIndex NQ_GPU_DEFAULT(0);
    float padding NQ_GPU_DEFAULT(0.0f);
};

// One sample along a wire: scene-space position (before the global
// transform), tube radius, colour (alpha 1).
struct WireDot {
    NQ_GPU_RECORD_TYPES
    float3 pos NQ_GPU_DEFAULT(0.0f);
    float radius NQ_GPU_DEFAULT(0.0f);
    float4 color NQ_GPU_DEFAULT(0.0f);
};

// Wires written and dots reserved in the current batch; the kernels add to
// them atomically at the byte offsets below.
struct WireCounters {
    NQ_GPU_RECORD_TYPES
    uint wiresCount NQ_GPU_DEFAULT(0);
    uint wireDotsCount NQ_GPU_DEFAULT(0);
    float2 padding NQ_GPU_DEFAULT(0.0f);
};
NQ_GPU_UINT_CONSTANT kWireCountersWiresCount = 0u;
NQ_GPU_UINT_CONSTANT kWireCountersWireDotsCount = 4u;

// mDotsPerWire is the plan's dots per wire (the dot buffer holds that many
// per wire of the batch): no wire reserves more, whatever the device's
// division makes of its own count. ComputeWire refuses the constants of a
// batch of wires that leave it at 0.
struct WireBatchConstants {
    NQ_GPU_RECORD_TYPES
    int mBatchIndexOffset NQ_GPU_DEFAULT(0);  // global index of the batch's first wire
    int mBatchIndexCount NQ_GPU_DEFAULT(0);   // wires in this batch
    uint mDotsPerWire NQ_GPU_DEFAULT(0);      // the most dots one wire may reserve
    uint mPadding NQ_GPU_DEFAULT(0);
};

struct WireConstants {
    NQ_GPU_RECORD_TYPES
    int mWidth NQ_GPU_DEFAULT(0);
    int mHeight NQ_GPU_DEFAULT(0);
    int mModelTrianglesCount NQ_GPU_DEFAULT(0);
    float mFlipNormals NQ_GPU_DEFAULT(1.0f);
    float4 mVectorDir NQ_GPU_DEFAULT(float4(1.0f, 0.0f, 0.0f, 0.0f));
    float4 mStuckVectorDir NQ_GPU_DEFAULT(float4(1.0f, 0.0f, 0.0f, 0.0f));
    float4x4 mModelTransform NQ_GPU_DEFAULT(1.0f);  // column-major
    float4x4 mInvModelTransform NQ_GPU_DEFAULT(1.0f);
    ClipAtlasInfo mSourceInfo;
    ClipAtlasInfo mModelTextureInfo;
    ClipAtlasInfo mGradientTextureInfo;
};

// Where the tube of the i-th written wire, in batch-index order, goes: the
// wire's record slot and the first vertex and index of its ranges.
// wireSlot is kNoWireSlot for an entry that places no tube.
struct TubePlacement {
    NQ_GPU_RECORD_TYPES
    uint wireSlot NQ_GPU_DEFAULT(0);
    uint vertexBase NQ_GPU_DEFAULT(0);
    uint indexBase NQ_GPU_DEFAULT(0);
    uint padding NQ_GPU_DEFAULT(0);
};
NQ_GPU_UINT_CONSTANT kNoWireSlot = 0xFFFFFFFFu;

struct TubePlacementConstants {
    int mBatchIndexCount NQ_GPU_DEFAULT(0);  // wires in this batch
    int mRadialSegments NQ_GPU_DEFAULT(0);
};

// Vertices and indices of the tubes of the current batch, as placed.
struct VertIndCounters {
    NQ_GPU_RECORD_TYPES
    uint vertsCount NQ_GPU_DEFAULT(0);
    uint indsCount NQ_GPU_DEFAULT(0);
    float2 padding NQ_GPU_DEFAULT(0.0f);
};
NQ_GPU_UINT_CONSTANT kVertIndCountersVertsCount = 0u;
NQ_GPU_UINT_CONSTANT kVertIndCountersIndsCount = 4u;

// One tube vertex: position after the global transform, the dot's colour,
// unit normal (w = 0).
struct Vertex {
    NQ_GPU_RECORD_TYPES
    float4 pos NQ_GPU_DEFAULT(0.0f);
    float4 color NQ_GPU_DEFAULT(0.0f);
    float4 normal NQ_GPU_DEFAULT(0.0f);
};

struct GeometryConstants {
    NQ_GPU_RECORD_TYPES
    float4x4 mWorld NQ_GPU_DEFAULT(1.0f);
    float4x4 mNormalWorld NQ_GPU_DEFAULT(1.0f);  // transpose of the inverse of mWorld
};

#ifdef __cplusplus
static_assert(sizeof(Wire) == 16);
static_assert(sizeof(WireDot) == 32);
static_assert(offsetof(WireDot, color) == 16);
static_assert(sizeof(WireCounters) == 16);
static_assert(offsetof(WireCounters, wiresCount) == kWireCountersWiresCount);
static_assert(offsetof(WireCounters, wireDotsCount) == kWireCountersWireDotsCount);
static_assert(sizeof(WireBatchConstants) == 16);
static_assert(sizeof(WireConstants) == 320);
static_assert(offsetof(WireConstants, mModelTransform) == 48);
static_assert(offsetof(WireConstants, mSourceInfo) == 176);
static_assert(offsetof(WireConstants, mGradientTextureInfo) == 272);
static_assert(sizeof(VertIndCounters) == 16);
static_assert(offsetof(VertIndCounters, vertsCount) == kVertIndCountersVertsCount);
static_assert(offsetof(VertIndCounters, indsCount) == kVertIndCountersIndsCount);
static_assert(sizeof(Vertex) == 48);
static_assert(sizeof(GeometryConstants) == 128);
#endif

#endif
