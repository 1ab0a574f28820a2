#pragma once

// The effect's per-thread frame cache: every GPU object that the frame
// renderer reuses from tile to tile. One Cache lives in each render thread
// context (as its device cache) for as long as that context; only the thread
// holding the context touches it, so it has no lock.
//
// Buffers whose size follows the frame are BufferWrappers: they grow to the
// size a frame asks for and never shrink. Fixed buffers, textures and the
// shader wrappers are made once by CreateResources; the depth texture follows
// the size of the last tile drawn.

#include "DepthOfFieldPasses.h"
#include "DrawPasses.h"
#include "HierarchyDraws.h"
#include "ModelPreparation.h"
#include "SeedSurfaceCache.h"
#include "SourceContours.h"
#include "WireRecords.h"
#include "WireWrappers.h"

#include <PluginBase/PluginState.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/DeviceCache.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/UniquePtr.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

// A GPU buffer of a number of equal elements that grows on demand. Resize
// makes a buffer of exactly the requested size when the held one is smaller
// (old contents are not carried over) and keeps the held one otherwise.
class BufferWrapper {
public:
    BufferWrapper(nq::render::Device& device, std::string_view name, int32_t elementSize,
                  nq::render::HeapType heapType, nq::render::BufferUsages usages,
                  nq::render::BufferState initialState, nq::render::BufferFlags flags);
    virtual ~BufferWrapper();

    BufferWrapper(const BufferWrapper&) = delete;
    BufferWrapper& operator=(const BufferWrapper&) = delete;

    // True when a new buffer was made. Fails for a negative count, and (in
    // the device) for a size of 0 or above the device's largest buffer.
    bool Resize(int32_t count);

    // The held buffer mapped for writing; callers write the whole range they
    // resized for, then Unmap.
    void* Map();
    void Unmap();

    nq::render::Buffer* GetBuffer() const noexcept { return mBuffer.get(); }
    const std::string& GetName() const noexcept { return mName; }
    // Bytes per element (a size of 0 counts as 4).
    int32_t GetElementSize() const noexcept { return mElementSize == 0 ? 4 : mElementSize; }
    int32_t GetRequestedCount() const noexcept { return mRequestedCount; }

private:
    nq::render::Device* mDevice;
    std::string mName;
    int32_t mElementSize;
    nq::render::HeapType mHeapType;
    nq::render::BufferUsages mUsages;
    nq::render::BufferState mInitialState;
    nq::render::BufferFlags mFlags;
    nq::render::UniquePtr<nq::render::Buffer> mBuffer;
    int32_t mRequestedCount = 0;
};

template <typename T>
class StructuredBuffer : public BufferWrapper {
public:
    StructuredBuffer(nq::render::Device& device, std::string_view name, nq::render::HeapType heapType,
                     nq::render::BufferUsages usages, nq::render::BufferState initialState,
                     nq::render::BufferFlags flags)
        : BufferWrapper(device, name, static_cast<int32_t>(sizeof(T)), heapType, std::move(usages), initialState,
                        flags) {}
};

template <typename T>
using StructuredBufferPtr = std::unique_ptr<StructuredBuffer<T>, std::function<void(StructuredBuffer<T>*)>>;

template <typename T>
StructuredBufferPtr<T> MakeStructuredBuffer(nq::render::Device& device, std::string_view name,
                                            nq::render::HeapType heapType, nq::render::BufferUsages usages,
                                            nq::render::BufferState initialState, nq::render::BufferFlags flags) {
    return StructuredBufferPtr<T>(new StructuredBuffer<T>(device, name, heapType, std::move(usages), initialState, flags),
                                  [](StructuredBuffer<T>* buffer) { delete buffer; });
}

template <typename T>
using WrapperPtr = std::unique_ptr<T, std::function<void(T*)>>;

class Cache : public nq::render::DeviceCache {
public:
    // Bytes of the Ramps pack (nine rows of 1024 floats) and of the
    // Gradients pack (three rows of 1024 RGBA colours): the textures' rows.
    static constexpr int32_t kRampRows = 9;
    static constexpr int32_t kGradientRows = 3;
    static constexpr int32_t kRowLength = 1024;
    static constexpr int32_t kRampsBytes = kRampRows * kRowLength * 4;
    static constexpr int32_t kGradientsBytes = kGradientRows * kRowLength * 16;

    Cache();
    ~Cache() override;

    // Makes every fixed object once; does nothing when the cache is complete.
    // A failure part-way leaves the cache incomplete, and the next call makes
    // what is missing.
    void CreateResources(nq::render::Device& device, nq::render::ThreadContext& threadContext);
    bool IsComplete() const noexcept { return mComplete; }

    // Remakes the depth texture when it is missing or its size differs from
    // the target's.
    void UpdateDepthTexture(nq::render::Device& device, const nq::render::Texture& target);

    // Makes the depth-of-field passes on the first frame that asks for them.
    void CreateDOFWrappers(nq::render::Device& device);
    // Remakes the accumulation texture of depth of field when it is missing
    // or its size differs from the target's.
    void UpdateAccumulationTexture(nq::render::Device& device, const nq::render::Texture& target);

    // Copies the Ramps and Gradients packs into their textures.
    void UpdateRampsAndGradientsTextures(nq::CommandListWrapper& list, const nq::PackedParametersView& packs);

    // Copies the traced outlines' records and points into ContourInfo and
    // ContourPoints (each grown to at least one element); does nothing for
    // a frame without outlines.
    void UploadContours(nq::CommandListWrapper& list, const SourceContours& contours);

    // In the order of their creation; destroyed in reverse.
    nq::render::UniquePtr<nq::render::Buffer> mUploadZeroCounters;
    StructuredBufferPtr<glm::vec4> mObjModelTexCoords;
    // The traced outlines of the frame (upload heap).
    StructuredBufferPtr<ContourInfo> mContourInfo;
    StructuredBufferPtr<glm::vec2> mContourPoints;
    nq::render::UniquePtr<nq::render::Buffer> mWireCounters;
    StructuredBufferPtr<Wire> mWireBuffer;
    StructuredBufferPtr<WireDot> mWireDotsBuffer;
    nq::render::UniquePtr<nq::render::Buffer> mGeometryIndirectArgs;
    nq::render::UniquePtr<nq::render::Buffer> mVertIndCounters;
    // The record slot of each wire of a batch, by batch index, and the
    // placement of each written wire's tube.
    StructuredBufferPtr<uint32_t> mWireSlots;
    StructuredBufferPtr<TubePlacement> mTubePlacements;
    StructuredBufferPtr<uint32_t> mIndexes;
    StructuredBufferPtr<Vertex> mVertexes;
    nq::render::UniquePtr<nq::render::Buffer> mDrawIndirectArgs;
    nq::render::UniquePtr<nq::render::Buffer> mRampsUploadBuffer;
    nq::render::UniquePtr<nq::render::Texture> mRampsTexture;
    nq::render::UniquePtr<nq::render::Buffer> mGradientsUploadBuffer;
    nq::render::UniquePtr<nq::render::Texture> mGradientsTexture;
    // Linear filtering, clamped in every direction.
    nq::render::SamplerDescription mSamplerDescription;
    WrapperPtr<ComputeWire> mComputeWire;
    WrapperPtr<PlaceTubes> mPlaceTubes;
    WrapperPtr<CalcGeometryArgs> mCalcGeometryArgs;
    WrapperPtr<GenerateTube> mGenerateTube;
    WrapperPtr<CalcDrawArgs> mCalcDrawArgs;
    WrapperPtr<DOFSet> mDOFSet;
    WrapperPtr<DOFAccumulate> mDOFAccumulate;
    WrapperPtr<DOFResolve> mDOFResolve;
    WrapperPtr<DrawDepthBackground> mDrawDepthBackground;
    WrapperPtr<DrawContour> mDrawContour;
    WrapperPtr<DrawWire> mDrawWire;
    WrapperPtr<DrawWireEnvMap> mDrawWireEnvMap;
    WrapperPtr<DrawWireDepth> mDrawWireDepth;
    WrapperPtr<DrawObj> mDrawObj;
    WrapperPtr<DrawLBVH> mDrawLBVH;
    WrapperPtr<DrawLBVHTriangles> mDrawLBVHTriangles;
    WrapperPtr<DrawSourceQuad> mDrawSourceQuad;
    WrapperPtr<DrawSourceQuadDepth> mDrawSourceQuadDepth;
    nq::render::UniquePtr<nq::render::Texture> mDepthTexture;
    // Four floats per pixel, the target's size.
    nq::render::UniquePtr<nq::render::Texture> mAccumulationTexture;

    // The mesh preparation, made on the first frame with a mesh (making it
    // probes the device, which frames of analytic surfaces never need).
    MeshPreparer& GetOrCreateMeshPreparer(nq::render::Device& device);
    MeshPreparer* GetMeshPreparer() const noexcept { return mMeshPreparer.get(); }
    // The contour preview's lines (upload heap), grown on demand.
    nq::render::UniquePtr<nq::render::Buffer> mContourVertBuffer;
    nq::render::UniquePtr<nq::render::Buffer> mContourIndBuffer;

    // The source layer's outlines and contour mesh, kept while the layer and
    // the settings that shape them stay the same.
    SeedSurfaceCache mSeedSurface;

private:
    std::unique_ptr<MeshPreparer> mMeshPreparer;
    bool mComplete = false;
};

// The calling thread's frame cache, made empty on the thread context's first
// frame. Fails with std::bad_cast when the context's device cache is of
// another type.
Cache& GetOrCreateFrameCache(nq::render::ThreadContext& threadContext);
