/*
 * Records one frame's GPU work on a fresh command list. PluginRender creates the cached resources,
 * then either only clears the target when there is neither an analytic source nor a mesh, or
 * uploads ramps, mesh data and contours and renders one frame (RenderSingleFrame) or the
 * depth-of-field set. RenderSingleFrame builds the matrices, plans wire batches, and runs each
 * batch as compute wires, tube-generation arguments, tubes, draw arguments, then an indirect draw.
 * The model, source and contour previews follow. All passes share the Cache's wrappers and
 * buffers, and one colour load action that only the first pass to take the target clears.
 */
#include "FrameRender.h"

#include "CameraProjection.h"
#include "DepthOfField.h"
#include "ModelMatrix.h"
#include "WireWrappers.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/EulerRotation.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

using nq::render::BlendFactor;
using nq::render::BlendOp;
using nq::render::ComparisonFunc;
using nq::render::CullMode;
using nq::render::FillMode;
using nq::render::FrontFace;
using nq::render::LoadAction;
using nq::render::TextureState;
using Attachment = nq::RenderShaderWrapperBase::Attachment;

namespace {

// Clip textures the frame reads, by parameter position.
constexpr int kSourceLayer = 0;
constexpr int kModelTextureLayer = 14;
constexpr int kGradientImageLayer = 128;
constexpr int kEnvironmentMapLayer = 160;

}  // namespace

namespace {

// A NaN or infinite determinant fails isfinite, so both count as not invertible, as does a zero
// scale (determinant 0).
bool IsInvertible(const glm::mat4& m) {
    const float determinant = glm::determinant(m);
    return determinant != 0.0f && std::isfinite(determinant);
}

// The matrix that carries normals through `world`: the transpose of its
// inverse, or, when a zero scale flattens the scene, the cofactors of its
// upper 3 x 3 (the same directions wherever they exist, finite where the
// inverse is not).
glm::mat4 NormalMatrix(const glm::mat4& world) {
    // The usual normal matrix; translation drops out because normals carry w = 0.
    if (IsInvertible(world)) {
        return glm::transpose(glm::inverse(world));
    }
    // Each column of the result is the cross product of the other two axis columns, i.e. the
    // determinant times the inverse transpose without the division. Example: world = diag(2, 3, 0)
    // gives columns 0, 0 and (0, 0, 6), so every normal is sent along z, the flattened plane's
    // normal.
    const glm::vec3 c0(world[0]);
    const glm::vec3 c1(world[1]);
    const glm::vec3 c2(world[2]);
    glm::mat4 normal(0.0f);
    normal[0] = glm::vec4(glm::cross(c1, c2), 0.0f);
    normal[1] = glm::vec4(glm::cross(c2, c0), 0.0f);
    normal[2] = glm::vec4(glm::cross(c0, c1), 0.0f);
    // The translation column stays zero; the 1 keeps the matrix homogeneous and does not touch w =
    // 0 normals.
    normal[3][3] = 1.0f;
    return normal;
}

}  // namespace

// These two sources are computed from their type alone; every other type reads mesh buffers.
bool FrameRenderContext::IsAnalyticSource() const noexcept {
    const auto type = static_cast<SourceType>(mCppParameters.wiresSource_sourceType);
    return type == SourceType::Sphere || type == SourceType::RoundedBox;
}

// Borrows the cached DrawSourceQuad wrapper only for its attachment state. Its attachments,
// viewport and scissor are overwritten here, so any later use of that wrapper must set them again,
// as the source pass does.
void FrameRenderContext::ClearTarget(nq::CommandListWrapper& list, nq::render::Texture& target) {
    DrawSourceQuad& wrapper = *mCache->mDrawSourceQuad;
    wrapper.mColorAttachments = {
        {&target, static_cast<int32_t>(LoadAction::Clear), static_cast<int32_t>(TextureState::RenderTarget)}};
    wrapper.mDepthAttachment = nullptr;
    wrapper.mStencilAttachment = nullptr;
    // The encoder sets them even though nothing is drawn.
    const nq::render::TextureDescription& size = target.GetDescription();
    wrapper.mViewport = {0.0f, 0.0f, static_cast<float>(size.width), static_cast<float>(size.height), 0.0f, 1.0f};
    wrapper.mScissorRect = {0, 0, size.width, size.height};
    wrapper.Clear(list);
}

// Only texture coordinates are uploaded here; positions and indices go to the mesh preparer
// together with the same model matrix RenderSingleFrame builds, so prepared data and wire
// constants agree. With no texture coordinates the buffer is left as it was, and ComputeWire is
// then told not to use them.
void FrameRenderContext::UploadAndPrepareMesh(nq::CommandListWrapper& list) {
    {
        nq::ScopedMarker marker(list, "UploadModel");
        if (!mMesh->texCoords.empty()) {
            StructuredBuffer<glm::vec4>& texCoords = *mCache->mObjModelTexCoords;
            texCoords.Resize(static_cast<int32_t>(mMesh->texCoords.size()));
            std::memcpy(texCoords.Map(), mMesh->texCoords.data(), mMesh->texCoords.size() * sizeof(glm::vec4));
            texCoords.Unmap();
        }
    }
    const glm::mat4 model = MakeFrameModelMatrix(*mDrawContext, mCppParameters, HasContours());
    mCache->GetOrCreateMeshPreparer(*mDevice).PrepareMesh(list, mMesh->positions, mMesh->indices, model);
}

// Ownership of the recorded list passes to `commandList` only at the end. Anything thrown before
// that leaves the caller's pointer untouched.
void FrameRenderContext::PluginRender(nq::render::UniquePtr<nq::render::CommandList>& commandList,
                                      nq::render::Texture& target) {
    // Must come first: every later step reads wrappers and buffers from the cache.
    mCache->CreateResources(*mDevice, *mThreadContext);
    // A mesh source needs indices; an analytic source never uses the mesh, even if one is present.
    const bool meshSource = !IsAnalyticSource() && !mMesh->indices.empty();
    if (meshSource) {
        // Made before the frame's list: making it may run a probe on this
        // thread's queue.
        mCache->GetOrCreateMeshPreparer(*mDevice);
    }
    // Sizes the cached depth texture to the target so the depth attachments below match it.
    mCache->UpdateDepthTexture(*mDevice, target);
    auto list = mThreadContext->mCommandQueue->CreateCommandList("MainCommandList");
    list->SetDescriptorHeaps(
        mThreadContext->GetDescriptorHeap(nq::render::DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess),
        &mThreadContext->GetDescriptorHeap(nq::render::DescriptorHeapType::Sampler));
    {
        nq::CommandListWrapper wrapper(*list);
        nq::ScopedMarker marker(wrapper, "PluginRender");
        // Nothing to seed wires from: the target is only cleared, and ramps, mesh and contours are
        // not touched.
        if (!IsAnalyticSource() && mMesh->indices.empty()) {
            ClearTarget(wrapper, target);
            // Closes the wrapper's copy encoding before the list is handed over, as the other
            // branch does before its draws.
            wrapper.EndCopyEncoding();
        } else {
            // Refreshed from the packed parameters on every frame before any pass samples them.
            mCache->UpdateRampsAndGradientsTextures(wrapper, *mDrawContext->mPackedParameters);
            if (meshSource) {
                UploadAndPrepareMesh(wrapper);
            }
            if (HasContours()) {
                mCache->UploadContours(wrapper, *mContours);
            }
            wrapper.EndCopyEncoding();
            mDrawContext->mClipsTextures.at(kSourceLayer);
            // Either the depth-of-field path or a single frame with a zero lens offset, which
            // RenderSingleFrame treats as no lens shift.
            if (mDOFEnabled) {
                RenderDepthOfField(*this, wrapper, target);
            } else {
                RenderSingleFrame(*list, {0.0f, 0.0f}, target);
            }
        }
    }
    // The caller receives the finished list; this function keeps no reference to it.
    commandList = std::move(list);
}

namespace {

// Defaults are the opaque, depth-tested state.
struct BlendAndDepth {
    bool blend = false;
    bool depth = true;
};

// The wire state: Normal blending is opaque with the depth test, Add blends
// additively without it. The depth pass always draws Normal.
BlendAndDepth WireBlendAndDepth(const AllParameters& parameters) {
    // Add is honoured only without the depth pass. Example: Add with drawDepth enabled yields
    // {false, true}, the Normal state.
    const bool add = parameters.blendMode == static_cast<int32_t>(BlendMode::Add) &&
                     parameters.renderSettings_drawDepth_enabled == 0;
    return add ? BlendAndDepth{true, false} : BlendAndDepth{false, true};
}

// Opaque state is One/Zero, which overwrites the target. Additive state adds colour scaled by
// source alpha, and alpha composes as src + dst * (1 - srcAlpha).
void ApplyWireState(nq::render::GraphicsPipelineStateDescription& settings, const BlendAndDepth& state) {
    settings.blendEnable = state.blend;
    settings.srcBlend = state.blend ? BlendFactor::SrcAlpha : BlendFactor::One;
    settings.destBlend = state.blend ? BlendFactor::One : BlendFactor::Zero;
    settings.blendOp = BlendOp::Add;
    settings.srcBlendAlpha = BlendFactor::One;
    settings.destBlendAlpha = state.blend ? BlendFactor::InvSrcAlpha : BlendFactor::Zero;
    settings.blendOpAlpha = BlendOp::Add;
    settings.depthEnable = state.depth;
    settings.depthWriteEnable = state.depth;
    settings.depthFunc = state.depth ? ComparisonFunc::Less : ComparisonFunc::None;
}

// The second draw of a batch's tubes with the depth test. Tubes are placed in
// their buffers in the order the GPU's threads reserve room, so the order in
// which they are drawn changes from run to run; where two wires meet at the
// same depth value (tubes crossing within the depth buffer's precision), the
// first one drawn would win the pixel. The first draw leaves the nearest
// depth; this one lets through only the fragments at exactly that depth and
// keeps the largest of their colours, channel by channel, so every pixel
// comes out the same whatever the order.
void ApplyEqualDepthResolveState(nq::render::GraphicsPipelineStateDescription& settings) {
    settings.blendEnable = true;
    settings.srcBlend = BlendFactor::One;
    settings.destBlend = BlendFactor::One;
    settings.blendOp = BlendOp::Max;
    settings.srcBlendAlpha = BlendFactor::One;
    settings.destBlendAlpha = BlendFactor::One;
    settings.blendOpAlpha = BlendOp::Max;
    settings.depthEnable = true;
    // Depth is not written, so the nearest depth left by the first draw stays the reference for
    // every fragment tested Equal.
    settings.depthWriteEnable = false;
    settings.depthFunc = ComparisonFunc::Equal;
}

// Alpha-over blending of the previews, with or without the depth
// test and write.
void ApplyOverState(nq::render::GraphicsPipelineStateDescription& settings, bool depth) {
    // Straight-alpha over: colour is src * a + dst * (1 - a), alpha is a + dstAlpha * (1 - a).
    // Example: a = 0.5 over an opaque target keeps alpha 1.
    settings.blendEnable = true;
    settings.srcBlend = BlendFactor::SrcAlpha;
    settings.destBlend = BlendFactor::InvSrcAlpha;
    settings.blendOp = BlendOp::Add;
    settings.srcBlendAlpha = BlendFactor::One;
    settings.destBlendAlpha = BlendFactor::InvSrcAlpha;
    settings.blendOpAlpha = BlendOp::Add;
    settings.depthEnable = depth;
    settings.depthWriteEnable = depth;
    settings.depthFunc = depth ? ComparisonFunc::Less : ComparisonFunc::None;
}

// Makes an upload buffer of at least `bytes` for the contour preview.
void EnsureUploadBuffer(nq::render::Device& device, nq::render::UniquePtr<nq::render::Buffer>& buffer,
                        std::string_view name, uint64_t bytes, nq::render::BufferUsage usage) {
    // Buffers only grow: a smaller request reuses the larger buffer. The old buffer is released
    // before the new one is made.
    if (buffer && buffer->GetSize() >= bytes) {
        return;
    }
    buffer.reset();
    buffer = device.CreateBuffer(name, bytes, nq::render::HeapType::Upload, {usage},
                                 nq::render::BufferState::GenericRead, nq::render::BufferFlags::None);
}

// The outlines as line segments between consecutive points, in the source
// layer's pixels (origin removed; `worldViewProj` places them). Records
// nothing, and takes no attachment, when no outline has two points.
template <typename TakeColorAttachment>
void RecordContourPreview(nq::CommandListWrapper& list, Cache& cache, const SourceContours& contours,
                          const glm::mat4& worldViewProj, TakeColorAttachment&& takeColorAttachment,
                          const nq::render::Viewport& viewport, const nq::render::ScissorRect& scissor) {
    nq::ScopedMarker marker(list, "DrawContours");
    int64_t total = 0;
    int64_t lineIndices = 0;
    for (const ContourInfo& contour : contours.contours) {
        // A contour whose end lies before its start counts as zero points. Each contour of n >= 2
        // points is an open polyline of n - 1 segments, 2n - 2 indices. Example: 4 points give
        // indices 0-1, 1-2, 2-3, and no segment back to the start.
        const int64_t n = std::max<int64_t>(0, static_cast<int64_t>(contour.endPoint) - contour.firstPoint);
        // Single-point contours still take vertex slots, which keeps `base` in step with the
        // second loop below.
        total += n;
        if (n >= 2) {
            lineIndices += 2 * n - 2;
        }
    }
    // Returning before calling takeColorAttachment leaves the colour load action unchanged, so a
    // frame with nothing else drawn still gets the final clear.
    if (total <= 0 || lineIndices <= 0) {
        return;
    }
    nq::render::Device& device = cache.mDrawContour->GetDevice();
    // 16 bytes per vec4 vertex and 4 bytes per uint32 index.
    EnsureUploadBuffer(device, cache.mContourVertBuffer, "ContourVertBuffer", static_cast<uint64_t>(total) * 16,
                       nq::render::BufferUsage::Vertex);
    EnsureUploadBuffer(device, cache.mContourIndBuffer, "ContourIndBuffer", static_cast<uint64_t>(lineIndices) * 4,
                       nq::render::BufferUsage::Index);
    auto* vertices = static_cast<glm::vec4*>(cache.mContourVertBuffer->Map(0, 0));
    auto* indices = static_cast<uint32_t*>(cache.mContourIndBuffer->Map(0, 0));
    uint32_t base = 0;
    size_t written = 0;
    // points.at throws on a contour that runs past the point array; the handler unmaps both
    // buffers before rethrowing, so neither stays mapped.
    try {
        for (const ContourInfo& contour : contours.contours) {
            const int32_t n = std::max(0, contour.endPoint - contour.firstPoint);
            for (int32_t k = 0; k < n; ++k) {
                const glm::vec2 point = contours.points.at(static_cast<size_t>(contour.firstPoint) + k);
                // The contours' origin is subtracted so points are relative to it; the passed
                // matrix places them in the scene.
                vertices[base + static_cast<uint32_t>(k)] =
                    glm::vec4(point.x - contours.origin.x, point.y - contours.origin.y, 0.0f, 1.0f);
            }
            for (int32_t k = 0; k + 1 < n; ++k) {
                indices[written++] = base + static_cast<uint32_t>(k);
                indices[written++] = base + static_cast<uint32_t>(k) + 1;
            }
            // Advances by this contour's point count so the next contour's indices address its own
            // vertices.
            base += static_cast<uint32_t>(n);
        }
    } catch (...) {
        cache.mContourIndBuffer->Unmap();
        cache.mContourVertBuffer->Unmap();
        throw;
    }
    cache.mContourIndBuffer->Unmap();
    cache.mContourVertBuffer->Unmap();

    DrawContour& draw = *cache.mDrawContour;
    // White line colour and the caller's full transform.
    draw.SetConstants({glm::vec4(1.0f), worldViewProj});
    // Taken only after the early return, so the load action advances only when lines are really
    // drawn.
    draw.mColorAttachments = {takeColorAttachment()};
    draw.mDepthAttachment = nullptr;
    draw.mStencilAttachment = nullptr;
    draw.mViewport = viewport;
    draw.mScissorRect = scissor;
    auto& settings = draw.mPipelineSettings;
    // No depth test: the outlines show over wires and source alike.
    ApplyOverState(settings, /*depth=*/false);
    settings.fillMode = FillMode::Solid;
    settings.cullMode = CullMode::None;
    settings.primitiveTopology = nq::render::PrimitiveTopology::LineList;
    draw.SetVertexBuffer(cache.mContourVertBuffer.get(), 0);
    draw.SetIndexBuffer(cache.mContourIndBuffer.get(), nq::render::IndexFormat::Uint32, 0);
    draw.DrawIndexed(list, 0, static_cast<uint32_t>(lineIndices));
}

}  // namespace

// Wraps the raw list in its own wrapper, so its copy encoding is closed at the end of the other
// overload.
void FrameRenderContext::RenderSingleFrame(nq::render::CommandList& commandList, glm::vec2 lensOffset,
                                           nq::render::Texture& target) {
    nq::CommandListWrapper list(commandList);
    RenderSingleFrame(list, lensOffset, target);
}

void FrameRenderContext::RenderSingleFrame(nq::CommandListWrapper& list, glm::vec2 lensOffset,
                                           nq::render::Texture& target) {
    nq::render::CommandList& commandList = list.GetCommandList();
    nq::ScopedMarker marker(list, "RenderSingleFrame");
    const AllParameters& ap = mAllParameters;
    nq::DrawContext& context = *mDrawContext;

    // 1. Matrices.
    const glm::mat4 view = context.mCameraInfo.mView;
    const glm::mat4 global = context.mGlobalTransform;
    // Only a lens sample off the centre shifts the frustum; the plain view
    // needs no focus distance.
    const bool lensShift = mDOFEnabled && (lensOffset.x != 0.0f || lensOffset.y != 0.0f);
    const glm::mat4 projection = GetProjectionMatrix(context.mOutputInfo, context.mCameraInfo, lensShift, lensOffset);
    // Moves camera-space points by the opposite of the lens offset, the same as shifting the
    // camera by the offset.
    const glm::mat4 lens = glm::translate(glm::mat4(1.0f), glm::vec3(-lensOffset.x, -lensOffset.y, 0.0f));
    const glm::mat4 model = MakeFrameModelMatrix(context, mCppParameters, HasContours());
    // The inverse view's translation column is the camera's world position.
    const glm::vec3 cameraPosition = glm::vec3(glm::inverse(view)[3]);

    // 2. Batches.
    WireBatchPlan plan = PlanWireBatches(ap.wireLength, ap.wireSegmentLength, ap.wire_wireSegments, ap.wiresCount,
                                         GetWireBatchBudget(*mDevice));
    // An align scale of 0 shrinks the seed surface to a point: no wire can be
    // seen, and its inverse would carry infinities to the GPU. A projection
    // that is not finite (equal clip planes, a zero aperture) places nothing:
    // the passes that use it are left out.
    const bool picture = GivesPicture(projection);
    // Skipping every batch still lets the background, previews and final clear run. batchCount > 0
    // therefore also implies an invertible model below.
    if (!IsInvertible(model) || !picture) {
        plan.batchCount = 0;
    }
    Cache& cache = *mCache;
    if (plan.batchCount > 0) {
        // Each count is at most the budget (256 MiB) over its record size.
        cache.mWireBuffer->Resize(static_cast<int32_t>(plan.wireElements));
        cache.mWireDotsBuffer->Resize(static_cast<int32_t>(plan.dotElements));
        cache.mVertexes->Resize(static_cast<int32_t>(plan.vertexElements));
        cache.mIndexes->Resize(static_cast<int32_t>(plan.indexElements));
    }

    // 3, 4. Constants of the compute passes.
    const nq::ClipTexture& source = context.mClipsTextures.at(kSourceLayer);
    const nq::ClipTexture& modelTexture = context.mClipsTextures.at(kModelTextureLayer);
    const nq::ClipTexture& gradientImage = context.mClipsTextures.at(kGradientImageLayer);
    const nq::ClipTexture& environmentMap = context.mClipsTextures.at(kEnvironmentMapLayer);
    WireConstants wireConstants{};
    wireConstants.mWidth = mFullWidth;
    wireConstants.mHeight = mFullHeight;
    // Three indices per triangle; zero for analytic sources with no mesh.
    wireConstants.mModelTrianglesCount = static_cast<int32_t>(mMesh->indices.size() / 3);
    // A sign factor: -1 flips, +1 keeps.
    wireConstants.mFlipNormals = ap.flipNormalsDirection != 0 ? -1.0f : 1.0f;
    // Rotates the +X axis by the XYZ Euler angles into a direction with w = 0. Example: zero
    // angles give (1, 0, 0, 0).
    const auto rotation = [](const PackedFloat3& angles) {
        return nq::MakeRotationXYZ(glm::vec3(angles.x, angles.y, angles.z)) * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    };
    wireConstants.mVectorDir = rotation(ap.flowVector_rotation);
    wireConstants.mStuckVectorDir = rotation(ap.stuck_vector_rotation);
    wireConstants.mModelTransform = model;
    // Inverted only when batches run, which guarantees the model is invertible; identity otherwise
    // keeps infinities off the GPU.
    wireConstants.mInvModelTransform = plan.batchCount > 0 ? glm::inverse(model) : glm::mat4(1.0f);
    wireConstants.mSourceInfo = MakeClipAtlasInfo(source);
    wireConstants.mModelTextureInfo = MakeClipAtlasInfo(modelTexture);
    wireConstants.mGradientTextureInfo = MakeClipAtlasInfo(gradientImage);
    GeometryConstants geometryConstants;
    geometryConstants.mWorld = global;
    geometryConstants.mNormalWorld = NormalMatrix(global);

    // 5, 6. Draw state.
    const bool environmentPresent = ap.environmentMap_enabled != 0 && environmentMap.isEmpty == 0;
    const bool depthPass = ap.renderSettings_drawDepth_enabled != 0;
    const BlendAndDepth wireState = WireBlendAndDepth(ap);
    // With the depth pass the background is drawn first over the loaded target; otherwise the
    // first pass that takes the target clears it.
    int32_t colorLoad = static_cast<int32_t>(depthPass ? LoadAction::Load : LoadAction::Clear);
    int32_t depthLoad = static_cast<int32_t>(LoadAction::Clear);
    const nq::render::Viewport viewport{0.0f, 0.0f, static_cast<float>(mOutputWidth),
                                        static_cast<float>(mOutputHeight), 0.0f, 1.0f};
    const nq::render::ScissorRect scissor{0, 0, mOutputWidth, mOutputHeight};
    // Hands out the current load action and then switches to Load, so only the first taker clears.
    // Example: without the depth pass, batch 0's wire draw clears, and its resolve draw and every
    // later pass load.
    const auto colorAttachment = [&] {
        Attachment attachment{&target, colorLoad, static_cast<int32_t>(TextureState::RenderTarget)};
        colorLoad = static_cast<int32_t>(LoadAction::Load);
        return attachment;
    };
    // Wrappers keep this variable's address, so each pass rewrites it and the pointers are reset
    // to null once the pass is recorded.
    Attachment depthAttachment;

    // 7. The depth pass's background.
    if (depthPass) {
        DrawDepthBackground& background = *cache.mDrawDepthBackground;
        // Takes the colour attachment first, so it receives the Load set above; it has no depth
        // attachment and draws 6 vertices.
        background.mColorAttachments = {colorAttachment()};
        background.mDepthAttachment = nullptr;
        background.mViewport = viewport;
        background.mScissorRect = scissor;
        background.Draw(list, 0, 6);
    }

    // 8. Batches: wires, tubes, draw.
    const auto type = static_cast<SourceType>(mCppParameters.wiresSource_sourceType);
    ComputeWire& computeWire = *cache.mComputeWire;
    // Any type other than Sphere or RoundedBox selects the mesh model.
    computeWire.SetModelType(type == SourceType::Sphere       ? ComputeWire::kModelSphere
                             : type == SourceType::RoundedBox ? ComputeWire::kModelBox
                                                              : ComputeWire::kModelMesh);
    // Analytic sources always provide coordinates; a mesh provides them only when it has some.
    computeWire.SetUseTexCoords(IsAnalyticSource() || !mMesh->texCoords.empty());
    computeWire.SetAllParameters(ap);
    computeWire.SetWireConstants(wireConstants);
    computeWire.SetSampler(cache.mSamplerDescription);
    computeWire.SetRamps(cache.mRampsTexture.get());
    computeWire.SetGradients(cache.mGradientsTexture.get());
    computeWire.SetGradientTexture(gradientImage.texture);
    computeWire.SetSource(source.texture);
    computeWire.SetModelTexture(modelTexture.texture);
    computeWire.SetWireCounters(cache.mWireCounters.get());
    computeWire.SetOutputWires(cache.mWireBuffer->GetBuffer());
    computeWire.SetOutputWireDots(cache.mWireDotsBuffer->GetBuffer());
    // Analytic sources never bind a preparer, even if the cache holds one from an earlier frame.
    MeshPreparer* const preparer = IsAnalyticSource() ? nullptr : cache.GetMeshPreparer();
    // Mesh buffers are bound only when the selected shader reads them and prepared data exists.
    if (computeWire.UsesMesh() && preparer != nullptr) {
        computeWire.SetObjModelIndexes(preparer->GetIndexes());
        computeWire.SetObjModelPositions(preparer->GetPositions());
        computeWire.SetObjModelTriangleAreaSum(preparer->GetTriangleAreaSum());
        computeWire.SetObjModelLBVHNodes(preparer->GetNodes());
        computeWire.SetObjModelTexCoords(cache.mObjModelTexCoords->GetBuffer());
    }
    // The chain runs through GPU counters: wire counters become the tube dispatch arguments, and
    // vertex/index counters become the draw arguments, so the CPU never reads counts back.
    cache.mCalcGeometryArgs->SetInput(cache.mWireCounters.get());
    cache.mCalcGeometryArgs->SetOutput(cache.mGeometryIndirectArgs.get());
    GenerateTube& tubes = *cache.mGenerateTube;
    tubes.SetAllParameters(ap);
    tubes.SetGeometryConstants(geometryConstants);
    tubes.SetWireCounters(cache.mWireCounters.get());
    tubes.SetWires(cache.mWireBuffer->GetBuffer());
    tubes.SetWireDots(cache.mWireDotsBuffer->GetBuffer());
    tubes.SetVertIndCounters(cache.mVertIndCounters.get());
    tubes.SetOutputVertexes(cache.mVertexes->GetBuffer());
    tubes.SetOutputIndexes(cache.mIndexes->GetBuffer());
    cache.mCalcDrawArgs->SetInput(cache.mVertIndCounters.get());
    cache.mCalcDrawArgs->SetOutput(cache.mDrawIndirectArgs.get());

    // Priority: depth pass, then environment map, then the plain wire draw. The depth wrapper gets
    // only the constants and state set below.
    DrawWireBase* draw = cache.mDrawWire.get();
    if (depthPass) {
        draw = cache.mDrawWireDepth.get();
    } else if (environmentPresent) {
        draw = cache.mDrawWireEnvMap.get();
        cache.mDrawWireEnvMap->SetAllParameters(ap);
        cache.mDrawWireEnvMap->SetSamplerDescription(cache.mSamplerDescription);
        cache.mDrawWireEnvMap->SetGradients(cache.mGradientsTexture.get());
        cache.mDrawWireEnvMap->SetEnvMap(environmentMap.texture);
    } else {
        cache.mDrawWire->SetAllParameters(ap);
        cache.mDrawWire->SetSamplerDescription(cache.mSamplerDescription);
        cache.mDrawWire->SetGradients(cache.mGradientsTexture.get());
    }
    DrawConstants drawConstants{};
    drawConstants.mView = view;
    drawConstants.mViewProj = projection * lens * view;
    drawConstants.mCamPos = glm::vec4(cameraPosition, 1.0f);
    drawConstants.mEnvMapInfo = MakeClipAtlasInfo(environmentMap);
    drawConstants.mZDepthNear = ap.renderSettings_drawDepth_near;
    // A far plane at or below near is clamped to a range of 1e-6. Example: near 10 and far 10 give
    // 1e6 instead of a division by zero.
    drawConstants.mInvZDepthRange =
        1.0f / std::max(0.000001f, ap.renderSettings_drawDepth_far - ap.renderSettings_drawDepth_near);
    draw->SetConstants(drawConstants);
    draw->mViewport = viewport;
    draw->mScissorRect = scissor;
    draw->mStencilAttachment = nullptr;
    ApplyWireState(draw->mPipelineSettings, wireState);
    draw->mPipelineSettings.fillMode = ap.renderSettings_wireframe != 0 ? FillMode::Wireframe : FillMode::Solid;
    // Back faces are culled with clockwise fronts, so tube winding decides what shows.
    draw->mPipelineSettings.cullMode = CullMode::Back;
    draw->mPipelineSettings.frontFace = FrontFace::Clockwise;
    // Snapshot restored before each batch's first draw, since the resolve draw replaces the
    // pipeline settings.
    const nq::render::GraphicsPipelineStateDescription wireSettings = draw->mPipelineSettings;
    nq::render::GraphicsPipelineStateDescription resolveSettings = wireSettings;
    ApplyEqualDepthResolveState(resolveSettings);

    for (int32_t batch = 0; batch < plan.batchCount; ++batch) {
        // Example: 1000 wires with batchSize 300 gives four batches of 300, 300, 300 and 100.
        const int32_t first = batch * plan.batchSize;
        const int32_t count = std::min(plan.batchSize, ap.wiresCount - first);
        // Four timestamps per batch at 4 * batch + phase. Copy encoding is ended first because the
        // timestamp is written on the raw list.
        const auto stamp = [&](int32_t phase) {
            if (mBatchTimestamps != nullptr) {
                list.EndCopyEncoding();
                commandList.WriteTimestamp(*mBatchTimestamps, static_cast<uint32_t>(4 * batch + phase));
            }
        };
        stamp(0);
        // Wire counters are zeroed before each batch so that batch's counts start from nothing.
        list.CopyBuffer(cache.mWireCounters.get(), cache.mUploadZeroCounters.get());
        computeWire.SetBatchConstants({first, count});
        computeWire.Dispatch(list, count, 1, 1);
        stamp(1);
        cache.mCalcGeometryArgs->Dispatch(list, 1, 1, 1);
        // Vertex and index counters are zeroed just before tube generation fills them.
        list.CopyBuffer(cache.mVertIndCounters.get(), cache.mUploadZeroCounters.get());
        // Sized by arguments the GPU wrote from this batch's wire counters.
        tubes.DispatchIndirect(list, *cache.mGeometryIndirectArgs, 0);
        cache.mCalcDrawArgs->Dispatch(list, 1, 1, 1);
        stamp(2);

        draw->mColorAttachments = {colorAttachment()};
        // Depth clears only on its first use; later batches load it, so wires from every batch
        // test against each other.
        depthAttachment = {cache.mDepthTexture.get(), depthLoad, static_cast<int32_t>(TextureState::DepthWrite)};
        depthLoad = static_cast<int32_t>(LoadAction::Load);
        draw->mDepthAttachment = &depthAttachment;
        draw->SetVertexBuffer(cache.mVertexes->GetBuffer(), 0);
        draw->SetIndexBuffer(cache.mIndexes->GetBuffer(), nq::render::IndexFormat::Uint32, 0);
        draw->mPipelineSettings = wireSettings;
        draw->DrawIndexedIndirect(list, *cache.mDrawIndirectArgs, 0);
        // Only the depth-tested (Normal) state needs the equal-depth resolve; Add draws once.
        if (wireState.depth) {
            draw->mColorAttachments = {colorAttachment()};
            depthAttachment = {cache.mDepthTexture.get(), depthLoad, static_cast<int32_t>(TextureState::DepthWrite)};
            draw->mPipelineSettings = resolveSettings;
            draw->DrawIndexedIndirect(list, *cache.mDrawIndirectArgs, 0);
        }
        stamp(3);
    }
    // Restores the wire settings and drops the pointer to the local depth attachment.
    draw->mPipelineSettings = wireSettings;
    draw->mDepthAttachment = nullptr;

    // 9. The model preview: the prepared mesh's triangle edges in the model
    // colour, with the wires' blending and depth.
    if (picture && ap.wiresSource_previewModel != 0 && preparer != nullptr && !mMesh->indices.empty() &&
        preparer->GetPositions() != nullptr && preparer->GetIndexes() != nullptr) {
        nq::ScopedMarker modelMarker(list, "DrawObj");
        DrawObj& preview = *cache.mDrawObj;
        // Full model-view-projection and the model colour made opaque.
        preview.SetConstants({projection * lens * view * global,
                              glm::vec4(ap.wiresSource_modelColor.x, ap.wiresSource_modelColor.y,
                                        ap.wiresSource_modelColor.z, 1.0f)});
        preview.mColorAttachments = {colorAttachment()};
        depthAttachment = {cache.mDepthTexture.get(), depthLoad, static_cast<int32_t>(TextureState::DepthWrite)};
        depthLoad = static_cast<int32_t>(LoadAction::Load);
        preview.mDepthAttachment = &depthAttachment;
        preview.mStencilAttachment = nullptr;
        preview.mViewport = viewport;
        preview.mScissorRect = scissor;
        // Same blending and depth as the wires, but drawn as unculled wireframe edges.
        ApplyWireState(preview.mPipelineSettings, wireState);
        preview.mPipelineSettings.fillMode = FillMode::Wireframe;
        preview.mPipelineSettings.cullMode = CullMode::None;
        preview.SetVertexBuffer(preparer->GetPositions(), 0);
        preview.SetIndexBuffer(preparer->GetIndexes(), nq::render::IndexFormat::Uint32, 0);
        preview.DrawIndexed(list, 0, static_cast<uint32_t>(mMesh->indices.size()));
        preview.mDepthAttachment = nullptr;
    }

    // 10. Source pixels to the scene: the layer's pixels placed by their
    // layer origin and the downsampling, centred on the frame like the scene.
    const nq::OutputInfo& output = context.mOutputInfo;
    // With MSAA the factor 2 scales source pixels up.
    const float k = context.mMSAA ? 2.0f : 1.0f;
    // Read right to left, a layer pixel p becomes ((p + origin) / scale) * k - half the full size.
    // Example: a 1920-wide frame, scale 1, no MSAA, origin 0 sends x = 960 to 0.
    glm::mat4 q = glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f * static_cast<float>(mFullWidth),
                                                             -0.5f * static_cast<float>(mFullHeight), 0.0f));
    q = glm::scale(q, glm::vec3(k, k, 1.0f));
    q = glm::scale(q, glm::vec3(1.0f / output.mScaleX, 1.0f / output.mScaleY, 1.0f));
    q = glm::translate(q, glm::vec3(static_cast<float>(source.origin.x), static_cast<float>(source.origin.y), 0.0f));

    // 11. The source layer in the scene, over the wires, when asked for with
    // Normal blending.
    if (picture && ap.drawSource != 0 && ap.blendMode == static_cast<int32_t>(BlendMode::Normal) &&
        source.isEmpty == 0) {
        nq::ScopedMarker sourceMarker(list, "DrawSource");
        const ClipAtlasInfo sourceInfo = MakeClipAtlasInfo(source);
        // Scales q by the layer's full size in pixels.
        const glm::mat4 qs = glm::scale(q, glm::vec3(sourceInfo.mFullSize.x, sourceInfo.mFullSize.y, 1.0f));
        const glm::mat4 worldView = view * global * qs;
        const glm::mat4 worldViewProj = projection * lens * worldView;

        nq::RenderShaderWrapperBase* quad = nullptr;
        // The depth variant also needs the camera-space transform and depth range that the wire
        // depth draw uses.
        if (depthPass) {
            DrawSourceQuadDepth& depthQuad = *cache.mDrawSourceQuadDepth;
            DrawSourceQuadDepthConstants constants{};
            constants.mWorldView = worldView;
            constants.mWorldViewProj = worldViewProj;
            constants.mSourceInfo = sourceInfo;
            constants.mZDepthNear = drawConstants.mZDepthNear;
            constants.mInvZDepthRange = drawConstants.mInvZDepthRange;
            depthQuad.SetConstants(constants);
            depthQuad.SetSamplerDescription(cache.mSamplerDescription);
            depthQuad.SetSourceTexture(source.texture);
            quad = &depthQuad;
        } else {
            DrawSourceQuad& colorQuad = *cache.mDrawSourceQuad;
            colorQuad.SetConstants({worldViewProj, sourceInfo});
            colorQuad.SetSamplerDescription(cache.mSamplerDescription);
            colorQuad.SetSourceTexture(source.texture);
            quad = &colorQuad;
        }
        quad->mColorAttachments = {colorAttachment()};
        depthAttachment = {cache.mDepthTexture.get(), depthLoad, static_cast<int32_t>(TextureState::DepthWrite)};
        depthLoad = static_cast<int32_t>(LoadAction::Load);
        quad->mDepthAttachment = &depthAttachment;
        quad->mStencilAttachment = nullptr;
        quad->mViewport = viewport;
        quad->mScissorRect = scissor;
        auto& settings = quad->mPipelineSettings;
        // Over blending with the depth test and write, so the layer can hide or be hidden by
        // wires.
        ApplyOverState(settings, /*depth=*/true);
        settings.fillMode = ap.renderSettings_wireframe != 0 ? FillMode::Wireframe : FillMode::Solid;
        settings.cullMode = CullMode::None;
        quad->Draw(list, 0, 6);
        quad->mDepthAttachment = nullptr;
    }

    // 12. The contour preview: the traced outlines as white lines in the
    // source layer's plane.
    if (picture && ap.renderSettings_previewContours != 0 && HasContours()) {
        // Includes q, so the contour points, already relative to the contours' origin, land in the
        // source layer's plane.
        RecordContourPreview(list, cache, *mContours, projection * lens * view * global * q, colorAttachment, viewport, scissor);
    }

    // 13. Nothing touched the target: clear it.
    if (colorLoad == static_cast<int32_t>(LoadAction::Clear)) {
        ClearTarget(list, target);
    }
    // Closes copy encoding before the list is returned to the caller.
    list.EndCopyEncoding();
}
