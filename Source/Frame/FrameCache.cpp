/*
 * Implements the per-thread frame cache of GPU buffers, textures and shader wrappers, and
 * BufferWrapper, a buffer that grows to a requested element count and never shrinks.
 * CreateResources builds every fixed resource and wrapper. It can be called again after a failure,
 * and it does nothing once everything is complete. The depth and accumulation textures follow the
 * size of the render target. Ramp, gradient and contour data are copied from the CPU into their
 * buffers and textures, which must exist first. GetOrCreateFrameCache attaches one cache to each
 * thread context.
 */
#include "FrameCache.h"

#include <PluginBase/Exception.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>

using nq::render::BufferFlags;
using nq::render::BufferState;
using nq::render::BufferUsage;
using nq::render::Format;
using nq::render::HeapType;
using nq::render::TextureState;
using nq::render::TextureUsage;

BufferWrapper::BufferWrapper(nq::render::Device& device, std::string_view name, int32_t elementSize,
                             HeapType heapType, nq::render::BufferUsages usages, BufferState initialState,
                             BufferFlags flags)
    : mDevice(&device), mName(name), mElementSize(elementSize), mHeapType(heapType), mUsages(std::move(usages)),
      mInitialState(initialState), mFlags(flags) {}

BufferWrapper::~BufferWrapper() = default;

// Returns true only when a new buffer replaced the old one. Callers must then treat the old
// contents as gone.
bool BufferWrapper::Resize(int32_t count) {
    // A negative count throws before mRequestedCount changes.
    if (count < 0) {
        NQ_THROW("Invalid element count of {} for the buffer {}", count, mName);
    }
    mRequestedCount = count;
    // In 64 bits: the largest count times the largest record cannot wrap.
    const int64_t bytes = static_cast<int64_t>(count) * GetElementSize();
    // The buffer is kept whenever it is already big enough. For example, with 48-byte elements,
    // count 100 needs 4800 bytes, and an 8000-byte buffer is kept with the result false. Count 200
    // needs 9600 bytes and makes a new buffer.
    if (mBuffer && mBuffer->GetSize() >= static_cast<uint64_t>(bytes)) {
        return false;
    }
    // The device refuses a size of 0 and one beyond its largest buffer, naming
    // this buffer; the held buffer stays as it was then.
    auto buffer = mDevice->CreateBuffer(mName, static_cast<uint64_t>(bytes), mHeapType, mUsages, mInitialState, mFlags);
    mBuffer = std::move(buffer);
    return true;
}

void* BufferWrapper::Map() {
    // Throws before the first successful Resize, when no storage exists yet.
    if (!mBuffer) {
        NQ_THROW("The buffer {} has no storage to map", mName);
    }
    return mBuffer->Map(0, 0);
}

void BufferWrapper::Unmap() {
    // Does nothing when there is no buffer, so it can follow any Map attempt.
    if (mBuffer) {
        mBuffer->Unmap();
    }
}

// The default sampler uses linear minification, magnification and mip filtering, anisotropy 1, and
// clamps on all three axes.
Cache::Cache() {
    mSamplerDescription.minFilter = nq::render::FilterType::Linear;
    mSamplerDescription.magFilter = nq::render::FilterType::Linear;
    mSamplerDescription.mipFilter = nq::render::FilterType::Linear;
    mSamplerDescription.maxAnisotropy = 1;
    mSamplerDescription.addressU = nq::render::TextureAddressMode::Clamp;
    mSamplerDescription.addressV = nq::render::TextureAddressMode::Clamp;
    mSamplerDescription.addressW = nq::render::TextureAddressMode::Clamp;
}

Cache::~Cache() {
    // Reverse order of creation.
    mAccumulationTexture.reset();
    mContourIndBuffer.reset();
    mContourVertBuffer.reset();
    mMeshPreparer.reset();
    mDepthTexture.reset();
    mDrawSourceQuadDepth.reset();
    mDrawSourceQuad.reset();
    mDrawLBVHTriangles.reset();
    mDrawLBVH.reset();
    mDrawObj.reset();
    mDrawWireDepth.reset();
    mDrawWireEnvMap.reset();
    mDrawWire.reset();
    mDrawContour.reset();
    mDrawDepthBackground.reset();
    mDOFResolve.reset();
    mDOFAccumulate.reset();
    mDOFSet.reset();
    mCalcDrawArgs.reset();
    mGenerateTube.reset();
    mCalcGeometryArgs.reset();
    mPlaceTubes.reset();
    mComputeWire.reset();
    mGradientsTexture.reset();
    mGradientsUploadBuffer.reset();
    mRampsTexture.reset();
    mRampsUploadBuffer.reset();
    mDrawIndirectArgs.reset();
    mVertexes.reset();
    mIndexes.reset();
    mTubePlacements.reset();
    mWireSlots.reset();
    mVertIndCounters.reset();
    mGeometryIndirectArgs.reset();
    mWireDotsBuffer.reset();
    mWireBuffer.reset();
    mWireCounters.reset();
    mContourPoints.reset();
    mContourInfo.reset();
    mObjModelTexCoords.reset();
    mUploadZeroCounters.reset();
}

namespace {

template <typename T>
WrapperPtr<T> MakeWrapper(nq::render::Device& device) {
    // The deleter deletes through the concrete type T.
    return WrapperPtr<T>(new T(device), [](T* wrapper) { delete wrapper; });
}

// A texture kRowLength wide with one row per entry, in the default heap with no usage flags.
// UploadRows fills it by a copy from an upload buffer.
nq::render::UniquePtr<nq::render::Texture> MakeRowTexture(nq::render::Device& device, std::string_view name,
                                                          Format format, int32_t rows) {
    nq::render::TextureDescription description;
    description.format = format;
    description.width = Cache::kRowLength;
    description.height = rows;
    description.usage = TextureUsage::None;
    return device.CreateTexture(name, description, HeapType::Default, TextureState::Common);
}

}  // namespace

// mComplete is set only after the last member is made, so if a creation throws, the next call runs
// again.
void Cache::CreateResources(nq::render::Device& device, nq::render::ThreadContext&) {
    if (mComplete) {
        return;
    }
    // Each member is made only when missing, so a call after a failure
    // completes the cache without remaking what stands.
    // One record of zeros resets the wire counters before each batch (the
    // tube totals are written whole by PlaceTubes).
    if (!mUploadZeroCounters) {
        // The buffer is filled once at creation and never written again.
        auto zeros = device.CreateBuffer("UploadZeroCounters", sizeof(WireCounters), HeapType::Upload, {},
                                         BufferState::GenericRead, BufferFlags::None);
        std::memset(zeros->Map(0, 0), 0, sizeof(WireCounters));
        zeros->Unmap();
        mUploadZeroCounters = std::move(zeros);
    }
    if (!mObjModelTexCoords) {
        // These upload-heap buffers are written from the CPU. UploadElements resizes them before
        // writing, so creation needs no count.
        mObjModelTexCoords = MakeStructuredBuffer<glm::vec4>(device, "ObjModelTexCoords", HeapType::Upload,
                                                             {BufferUsage::Storage}, BufferState::GenericRead,
                                                             BufferFlags::None);
    }
    if (!mContourInfo) {
        mContourInfo = MakeStructuredBuffer<ContourInfo>(device, "ContourInfo", HeapType::Upload,
                                                         {BufferUsage::Uniform}, BufferState::GenericRead,
                                                         BufferFlags::None);
    }
    if (!mContourPoints) {
        mContourPoints = MakeStructuredBuffer<glm::vec2>(device, "ContourPoints", HeapType::Upload,
                                                         {BufferUsage::Uniform}, BufferState::GenericRead,
                                                         BufferFlags::None);
    }
    // Makes fixed-size, GPU-written records in the default heap with unordered access, starting in
    // the common state.
    auto counters = [&](std::string_view name, uint64_t size, nq::render::BufferUsages usages) {
        return device.CreateBuffer(name, size, HeapType::Default, std::move(usages), BufferState::Common,
                                   BufferFlags::AllowUnorderedAccess);
    };
    if (!mWireCounters) {
        mWireCounters = counters("WireCounters", sizeof(WireCounters), {BufferUsage::Storage});
    }
    if (!mWireBuffer) {
        mWireBuffer = MakeStructuredBuffer<Wire>(device, "WireBuffer", HeapType::Default, {BufferUsage::Storage},
                                                 BufferState::Common, BufferFlags::AllowUnorderedAccess);
    }
    if (!mWireDotsBuffer) {
        mWireDotsBuffer = MakeStructuredBuffer<WireDot>(device, "WireDotsBuffer", HeapType::Default,
                                                        {BufferUsage::Storage}, BufferState::Common,
                                                        BufferFlags::AllowUnorderedAccess);
    }
    if (!mGeometryIndirectArgs) {
        // Indirect usage lets the GPU-computed arguments drive a later dispatch. DrawIndirectArgs
        // does the same for a later draw.
        mGeometryIndirectArgs = counters("GeometryIndirectArgs", sizeof(DispatchIndirectArguments),
                                         {BufferUsage::Storage, BufferUsage::Indirect});
    }
    if (!mVertIndCounters) {
        mVertIndCounters = counters("VertIndCounters", sizeof(VertIndCounters), {BufferUsage::Storage});
    }
    if (!mWireSlots) {
        mWireSlots = MakeStructuredBuffer<uint32_t>(device, "WireSlots", HeapType::Default, {BufferUsage::Storage},
                                                    BufferState::Common, BufferFlags::AllowUnorderedAccess);
    }
    if (!mTubePlacements) {
        mTubePlacements = MakeStructuredBuffer<TubePlacement>(device, "TubePlacements", HeapType::Default,
                                                              {BufferUsage::Storage}, BufferState::Common,
                                                              BufferFlags::AllowUnorderedAccess);
    }
    if (!mIndexes) {
        // The index and vertex buffers are written as storage and then read as index and vertex
        // input, so each needs both usages.
        mIndexes = MakeStructuredBuffer<uint32_t>(device, "Indexes", HeapType::Default,
                                                  {BufferUsage::Storage, BufferUsage::Index}, BufferState::Common,
                                                  BufferFlags::AllowUnorderedAccess);
    }
    if (!mVertexes) {
        mVertexes = MakeStructuredBuffer<Vertex>(device, "Vertexes", HeapType::Default,
                                                 {BufferUsage::Storage, BufferUsage::Vertex}, BufferState::Common,
                                                 BufferFlags::AllowUnorderedAccess);
    }
    if (!mDrawIndirectArgs) {
        mDrawIndirectArgs = counters("DrawIndirectArgs", sizeof(DrawIndexedInstancedIndirectArguments),
                                     {BufferUsage::Storage, BufferUsage::Indirect});
    }
    if (!mRampsUploadBuffer) {
        // The upload buffers are exactly kRampsBytes and kGradientsBytes long, which are the sizes
        // UploadRows demands of the packs.
        mRampsUploadBuffer = device.CreateBuffer("RampsUploadBuffer", kRampsBytes, HeapType::Upload, {},
                                                 BufferState::GenericRead, BufferFlags::None);
    }
    if (!mRampsTexture) {
        mRampsTexture = MakeRowTexture(device, "RampsTexture", Format::R32Float, kRampRows);
    }
    if (!mGradientsUploadBuffer) {
        mGradientsUploadBuffer = device.CreateBuffer("GradientsUploadBuffer", kGradientsBytes, HeapType::Upload, {},
                                                     BufferState::GenericRead, BufferFlags::None);
    }
    if (!mGradientsTexture) {
        mGradientsTexture = MakeRowTexture(device, "GradientsTexture", Format::R32G32B32A32Float, kGradientRows);
    }
    // The wrappers are made after the buffers. The destructor releases them before the buffers.
    if (!mComputeWire) {
        mComputeWire = MakeWrapper<ComputeWire>(device);
    }
    if (!mPlaceTubes) {
        mPlaceTubes = MakeWrapper<PlaceTubes>(device);
    }
    if (!mCalcGeometryArgs) {
        mCalcGeometryArgs = MakeWrapper<CalcGeometryArgs>(device);
    }
    if (!mGenerateTube) {
        mGenerateTube = MakeWrapper<GenerateTube>(device);
    }
    if (!mCalcDrawArgs) {
        mCalcDrawArgs = MakeWrapper<CalcDrawArgs>(device);
    }
    if (!mDrawDepthBackground) {
        mDrawDepthBackground = MakeWrapper<DrawDepthBackground>(device);
    }
    if (!mDrawContour) {
        mDrawContour = MakeWrapper<DrawContour>(device);
    }
    if (!mDrawWire) {
        mDrawWire = MakeWrapper<DrawWire>(device);
    }
    if (!mDrawWireEnvMap) {
        mDrawWireEnvMap = MakeWrapper<DrawWireEnvMap>(device);
    }
    if (!mDrawWireDepth) {
        mDrawWireDepth = MakeWrapper<DrawWireDepth>(device);
    }
    if (!mDrawObj) {
        mDrawObj = MakeWrapper<DrawObj>(device);
    }
    if (!mDrawLBVH) {
        mDrawLBVH = MakeWrapper<DrawLBVH>(device);
    }
    if (!mDrawLBVHTriangles) {
        mDrawLBVHTriangles = MakeWrapper<DrawLBVHTriangles>(device);
    }
    if (!mDrawSourceQuad) {
        mDrawSourceQuad = MakeWrapper<DrawSourceQuad>(device);
    }
    if (!mDrawSourceQuadDepth) {
        mDrawSourceQuadDepth = MakeWrapper<DrawSourceQuadDepth>(device);
    }
    mComplete = true;
}

// The texture is remade only when the width or height differs from the target's. For example, 1920
// × 1080 followed by 1920 × 1080 keeps the texture, and a change to 960 × 540 remakes it. The
// format is always D32Float, so it is not compared.
void Cache::UpdateDepthTexture(nq::render::Device& device, const nq::render::Texture& target) {
    const nq::render::TextureDescription& size = target.GetDescription();
    if (mDepthTexture && mDepthTexture->GetDescription().width == size.width &&
        mDepthTexture->GetDescription().height == size.height) {
        return;
    }
    nq::render::TextureDescription description;
    description.format = Format::D32Float;
    description.width = size.width;
    description.height = size.height;
    description.usage = TextureUsage::DepthStencil;
    // Clearing to depth 1.0 puts every pixel at the far plane before the draws.
    description.clearDepth = 1.0;
    // The old texture goes first: only work already finished used it.
    mDepthTexture.reset();
    mDepthTexture = device.CreateTexture("DepthTexture", description, HeapType::Default, TextureState::Common);
}

// These wrappers are made apart from CreateResources and do not count toward mComplete. Each one
// is made only when it is missing.
void Cache::CreateDOFWrappers(nq::render::Device& device) {
    if (!mDOFSet) {
        mDOFSet = MakeWrapper<DOFSet>(device);
    }
    if (!mDOFAccumulate) {
        mDOFAccumulate = MakeWrapper<DOFAccumulate>(device);
    }
    if (!mDOFResolve) {
        mDOFResolve = MakeWrapper<DOFResolve>(device);
    }
}

// Resizes the same way as the depth texture. The four-float texture allows unordered access for
// the set and accumulate passes, and it clears to zero.
void Cache::UpdateAccumulationTexture(nq::render::Device& device, const nq::render::Texture& target) {
    const nq::render::TextureDescription& size = target.GetDescription();
    if (mAccumulationTexture && mAccumulationTexture->GetDescription().width == size.width &&
        mAccumulationTexture->GetDescription().height == size.height) {
        return;
    }
    nq::render::TextureDescription description;
    description.format = Format::R32G32B32A32Float;
    description.width = size.width;
    description.height = size.height;
    description.usage = TextureUsage::RenderTargetUnorderedAccess;
    description.clearColor = {0.0, 0.0, 0.0, 0.0};
    // Only finished work used the old texture.
    mAccumulationTexture.reset();
    mAccumulationTexture =
        device.CreateTexture("AccumulationTexture", description, HeapType::Default, TextureState::Common);
}

namespace {

// The named pack must hold exactly the texture's byte count, otherwise the call throws before
// anything is mapped. The bytes are copied into the upload buffer, which is then copied into the
// texture starting at its origin.
void UploadRows(nq::CommandListWrapper& list, const nq::PackedParametersView& packs, std::string_view name,
                int32_t bytes, nq::render::Buffer& upload, nq::render::Texture& texture) {
    const std::span<const std::byte> pack = packs.Get(name);
    if (pack.size() != static_cast<size_t>(bytes)) {
        NQ_THROW("The packed block {} holds {} bytes, its texture {}", name, pack.size(), bytes);
    }
    std::memcpy(upload.Map(0, 0), pack.data(), pack.size());
    upload.Unmap();
    list.CopyToTextureFromBuffer(&texture, {0, 0}, &upload, 0);
}

}  // namespace

// Requires CreateResources to have run, because the upload buffers and textures are dereferenced
// unchecked. The ramps are uploaded before the gradient size is checked, so a bad gradient pack
// throws after the ramp copy is recorded.
void Cache::UpdateRampsAndGradientsTextures(nq::CommandListWrapper& list, const nq::PackedParametersView& packs) {
    nq::ScopedMarker marker(list, "UpdateRampsAndGradientsTextures");
    UploadRows(list, packs, "Ramps", kRampsBytes, *mRampsUploadBuffer, *mRampsTexture);
    UploadRows(list, packs, "Gradients", kGradientsBytes, *mGradientsUploadBuffer, *mGradientsTexture);
}

namespace {

// A count above the int32 range throws. Otherwise the buffer holds at least one element: an empty
// vector resizes to 1 and writes one zeroed record, and 5 elements resize to 5 and copy 5 ×
// sizeof(T) bytes.
template <typename T>
void UploadElements(StructuredBuffer<T>& buffer, const std::vector<T>& elements) {
    if (elements.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        NQ_THROW("Too many elements for the buffer {}: {}", buffer.GetName(), elements.size());
    }
    buffer.Resize(std::max<int32_t>(1, static_cast<int32_t>(elements.size())));
    void* mapped = buffer.Map();
    if (elements.empty()) {
        std::memset(mapped, 0, sizeof(T));
    } else {
        std::memcpy(mapped, elements.data(), elements.size() * sizeof(T));
    }
    buffer.Unmap();
}

}  // namespace

// With no contours the call returns early, and both buffers keep whatever they held before. The
// points are still uploaded when only they are empty, which leaves one zero point.
void Cache::UploadContours(nq::CommandListWrapper& list, const SourceContours& contours) {
    if (contours.contours.empty()) {
        return;
    }
    nq::ScopedMarker marker(list, "UploadContours");
    UploadElements(*mContourInfo, contours.contours);
    UploadElements(*mContourPoints, contours.points);
}

// The preparer is made on first use and then kept for the life of the cache.
MeshPreparer& Cache::GetOrCreateMeshPreparer(nq::render::Device& device) {
    if (!mMeshPreparer) {
        mMeshPreparer = std::make_unique<MeshPreparer>(device);
    }
    return *mMeshPreparer;
}

// Each thread context gets its own cache, made on its first call, and the deleter destroys it as a
// Cache. If the context already holds a DeviceCache of another type, the reference dynamic_cast
// throws std::bad_cast.
Cache& GetOrCreateFrameCache(nq::render::ThreadContext& threadContext) {
    if (!threadContext.mDeviceCache) {
        threadContext.mDeviceCache =
            nq::render::UniquePtr<nq::render::DeviceCache>(new Cache(), [](nq::render::DeviceCache* cache) {
                delete cache;
            });
    }
    return dynamic_cast<Cache&>(*threadContext.mDeviceCache);
}
