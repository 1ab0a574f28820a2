#pragma once

// GPU records that the frame's passes share with the CPU. Their layouts are
// fixed by the shaders (Shaders/FrameRecords.hlsli holds the HLSL side);
// every field is four bytes, little-endian.

#include <cstddef>
#include <cstdint>

#include <glm/vec4.hpp>

// One wire of a batch: where its dots start and how many were written.
struct Wire {
    uint32_t dotsOffset;
    uint32_t dotsCount;
    float padding[2];
};
static_assert(sizeof(Wire) == 16);

// One sample along a wire, in scene space before the global transform.
struct WireDot {
    float pos[3];
    float radius;
    float color[4];
};
static_assert(sizeof(WireDot) == 32);

// One tube vertex: position after the global transform (w included), the
// dot's colour and a unit normal with w = 0. Also the vertex layout of the
// wire draws (POSITION, COLOR, NORMAL at 0, 16, 32).
struct Vertex {
    glm::vec4 pos;
    glm::vec4 color;
    glm::vec4 normal;
};
static_assert(sizeof(Vertex) == 48);
static_assert(offsetof(Vertex, color) == 16 && offsetof(Vertex, normal) == 32);

// The arguments of one indexed indirect draw.
struct DrawIndexedInstancedIndirectArguments {
    uint32_t mIndexCountPerInstance;
    uint32_t mInstanceCount;
    uint32_t mStartIndexLocation;
    int32_t mBaseVertexLocation;
    uint32_t mStartInstanceLocation;
    uint32_t mPadding0;
    uint32_t mPadding1[2];
};
static_assert(sizeof(DrawIndexedInstancedIndirectArguments) == 32);

// An input layer cut into parts of a texture array, as the shaders address
// it: part (kx, ky) is slice mPartsCount.x * ky + kx, holding
// mPartContentSize pixels at mPartContentOffset of a slice of mPartFullSize.
struct ClipAtlasInfo {
    uint32_t mIsEmpty;  // non-zero: no image
    uint32_t mUnused;
    float mFullSize[2];
    float mPartContentOffset[2];
    float mPartContentSize[2];
    float mPartFullSize[2];
    float mPartsCount[2];
};
static_assert(sizeof(ClipAtlasInfo) == 48);
