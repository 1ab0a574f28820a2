#pragma once

// GPU records of one batch of wires and of their tubes, byte for byte as the
// effect's shaders read and write them (Shaders/WireRecords.hlsli).

#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace nq {
struct ClipTexture;
}

// One wire of a batch: its dots are dotsCount records from dotsOffset.
struct Wire {
    uint32_t dotsOffset = 0;
    uint32_t dotsCount = 0;
    glm::vec2 padding{0.0f};
};
static_assert(sizeof(Wire) == 16);

// One sample along a wire: scene-space position (before the global
// transform), tube radius, colour (alpha 1).
struct WireDot {
    glm::vec3 pos{0.0f};
    float radius = 0.0f;
    glm::vec4 color{0.0f};
};
static_assert(sizeof(WireDot) == 32);
static_assert(offsetof(WireDot, color) == 16);

// Wires written and dots reserved in the current batch.
struct WireCounters {
    uint32_t wiresCount = 0;
    uint32_t wireDotsCount = 0;
    glm::vec2 padding{0.0f};
};
static_assert(sizeof(WireCounters) == 16);

struct WireBatchConstants {
    int32_t mBatchIndexOffset = 0;  // global index of the batch's first wire
    int32_t mBatchIndexCount = 0;   // wires in this batch
};
static_assert(sizeof(WireBatchConstants) == 8);

// An input layer cut into parts of a texture array: part (kx, ky) of the
// image is slice mPartsCount.x * ky + kx, holding mPartContentSize pixels at
// mPartContentOffset inside a slice of mPartFullSize pixels.
struct ClipAtlasInfo {
    uint32_t mIsEmpty = 1;  // non-zero: no image
    uint32_t mUnused = 0;
    glm::vec2 mFullSize{0.0f};
    glm::vec2 mPartContentOffset{0.0f};
    glm::vec2 mPartContentSize{0.0f};
    glm::vec2 mPartFullSize{0.0f};
    glm::vec2 mPartsCount{0.0f};
};
static_assert(sizeof(ClipAtlasInfo) == 48);

// The atlas numbers of one of the framework's clip textures.
ClipAtlasInfo MakeClipAtlasInfo(const nq::ClipTexture& clip);

struct WireConstants {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mModelTrianglesCount = 0;
    float mFlipNormals = 1.0f;
    glm::vec4 mVectorDir{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec4 mStuckVectorDir{1.0f, 0.0f, 0.0f, 0.0f};
    glm::mat4 mModelTransform{1.0f};  // column-major
    glm::mat4 mInvModelTransform{1.0f};
    ClipAtlasInfo mSourceInfo;
    ClipAtlasInfo mModelTextureInfo;
    ClipAtlasInfo mGradientTextureInfo;
};
static_assert(sizeof(WireConstants) == 320);
static_assert(offsetof(WireConstants, mModelTransform) == 48);
static_assert(offsetof(WireConstants, mSourceInfo) == 176);
static_assert(offsetof(WireConstants, mGradientTextureInfo) == 272);

struct DispatchIndirectArguments {
    uint32_t mThreadGroupCountX = 0;
    uint32_t mThreadGroupCountY = 0;
    uint32_t mThreadGroupCountZ = 0;
    uint32_t mPadding0 = 0;
};
static_assert(sizeof(DispatchIndirectArguments) == 16);

// Vertices and indices reserved by the tubes of the current batch.
struct VertIndCounters {
    uint32_t vertsCount = 0;
    uint32_t indsCount = 0;
    glm::vec2 padding{0.0f};
};
static_assert(sizeof(VertIndCounters) == 16);

// One tube vertex: position after the global transform, the dot's colour,
// unit normal (w = 0).
struct Vertex {
    glm::vec4 pos{0.0f};
    glm::vec4 color{0.0f};
    glm::vec4 normal{0.0f};
};
static_assert(sizeof(Vertex) == 48);

struct DrawIndexedInstancedIndirectArguments {
    uint32_t mIndexCountPerInstance = 0;
    uint32_t mInstanceCount = 0;
    uint32_t mStartIndexLocation = 0;
    int32_t mBaseVertexLocation = 0;
    uint32_t mStartInstanceLocation = 0;
    uint32_t mPadding0 = 0;
    uint32_t mPadding1[2] = {0, 0};
};
static_assert(sizeof(DrawIndexedInstancedIndirectArguments) == 32);

struct GeometryConstants {
    glm::mat4 mWorld{1.0f};
    glm::mat4 mNormalWorld{1.0f};  // transpose of the inverse of mWorld
};
static_assert(sizeof(GeometryConstants) == 128);
