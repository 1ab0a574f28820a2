/*
 * Records one frame of the effect for a target into a command list that is handed back to the
 * caller. PluginRender makes the cache's fixed objects and checks a mesh against the device
 * limits. It then uploads the ramps, gradients, mesh and outlines, and records either one view or,
 * with depth of field, one view per lens sample, accumulated and resolved into the target. A
 * ViewRecording records each view in a fixed order: batch planning, depth background, wire pass
 * setup, per-batch compute and draw, model preview, source layer, contour preview, and a clear
 * when nothing drew. Colour and depth attachments are cleared by the first pass that takes them
 * and loaded by every later pass, so the order of these steps decides what gets cleared.
 */
#include "FrameRender.h"

#include "CameraProjection.h"
#include "DepthOfField.h"
#include "FrameLook.h"
#include "ModelMatrix.h"
#include "WireWrappers.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/EulerRotation.h>
#include <PluginBase/RenderUtils/LBVHBuilder.h>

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

// What NQ_THROW writes in front of the messages of
// FrameRenderContext::CheckMeshFitsDevice: "FrameRender.cpp(123): Throw in
// function FrameRenderContext::CheckMeshFitsDevice() with message \"" takes
// 96 bytes with a line number of three digits, 97 with four.
constexpr size_t kMeshCheckPrefixBytes = 97;

// "{mesh}: {sizes}", the mesh's name (a model's file name has any length)
// shortened in its middle where it would push the sizes out of what the
// host shows.
std::string MeshAndSizes(const std::string& mesh, const std::string& sizes) {
    // The second argument counts every byte of the message besides the name: the prefix, the two
    // bytes of ": " and the sizes text. A longer sizes text therefore leaves less room for the
    // name.
    return fmt::format("{}: {}", nq::NameWithinHostMessage(mesh, kMeshCheckPrefixBytes + 2 + sizes.size()), sizes);
}

}  // namespace

namespace {

// A determinant that is zero, infinite or NaN counts as not invertible, so a matrix that
// overflowed is rejected along with a flat one.
bool IsInvertible(const glm::mat4& m) {
    const float determinant = glm::determinant(m);
    return determinant != 0.0f && std::isfinite(determinant);
}

// The matrix that carries normals through `world`: the transpose of its
// inverse, or, when a zero scale flattens the scene, the cofactors of its
// upper 3 x 3 (the same directions wherever they exist, finite where the
// inverse is not).
glm::mat4 NormalMatrix(const glm::mat4& world) {
    if (IsInvertible(world)) {
        return glm::transpose(glm::inverse(world));
    }
    // The cross products of column pairs are the columns of the cofactor matrix, which is the
    // inverse transpose times the determinant. For a scale of (2, 0, 1), c2 × c0 = (0, 2, 0) and
    // the other two columns are zero, so every normal goes to the y axis, the normal of the
    // flattened surface.
    const glm::vec3 c0(world[0]);
    const glm::vec3 c1(world[1]);
    const glm::vec3 c2(world[2]);
    glm::mat4 normal(0.0f);
    normal[0] = glm::vec4(glm::cross(c1, c2), 0.0f);
    normal[1] = glm::vec4(glm::cross(c2, c0), 0.0f);
    normal[2] = glm::vec4(glm::cross(c0, c1), 0.0f);
    // The fourth column is left at zero apart from w, so the world translation never reaches the
    // normals.
    normal[3][3] = 1.0f;
    return normal;
}

}  // namespace

// Only Sphere and RoundedBox are analytic; every other source type counts as a mesh source here.
bool FrameRenderContext::IsAnalyticSource() const noexcept {
    const auto type = static_cast<SourceType>(mCppParameters.wiresSource_sourceType);
    return type == SourceType::Sphere || type == SourceType::RoundedBox;
}

// Uses the source-quad wrapper only for its clear load action. Depth and stencil are detached so
// only colour is touched. The colour attachment it leaves set is overwritten by the next pass that
// uses the wrapper.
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

// Throws before any recording when one of the mesh's buffers, or its hierarchy, would exceed the
// device's largest buffer. A reported limit of 0 skips both checks.
void FrameRenderContext::CheckMeshFitsDevice() const {
    const uint64_t limit = mDevice->GetMaxBufferSize();
    if (limit == 0) {
        return;
    }
    const Mesh& mesh = *mMesh;
    // The division drops a trailing partial triangle when the index count is not a multiple of 3.
    const uint64_t triangles = mesh.indices.size() / 3;
    // The largest of the mesh's own buffers: texture coordinates and
    // positions of 16 bytes each, indices of 4, triangle normals of 16.
    const uint64_t bytes = std::max({uint64_t{16} * mesh.texCoords.size(), uint64_t{16} * mesh.positions.size(),
                                     uint64_t{4} * mesh.indices.size(), uint64_t{16} * triangles});
    const auto hierarchyTriangles = static_cast<uint64_t>(nq::LBVHBuilder::GetMaxTriangleCount(*mDevice));
    // The model and the sizes come first: the host shows only the start.
    if (bytes > limit) {
        // With 1,000,000 vertices and 3,000,000 indices, bytes is 16,000,000: positions and
        // triangle normals tie, above the indices' 12,000,000. A device whose largest buffer is 8
        // MiB throws here.
        NQ_THROW("{} on device \"{}\"",
                 MeshAndSizes(mMeshName, fmt::format("{} triangles and {} vertices need a buffer of {} bytes, above "
                                                     "the largest of {} bytes",
                                                     triangles, mesh.positions.size(), bytes, limit)),
                 mDevice->GetName());
    }
    // Checked second: a mesh whose buffers fit may still have more triangles than the builder can
    // make a hierarchy for on this device.
    if (triangles > hierarchyTriangles) {
        NQ_THROW("{} on device \"{}\"",
                 MeshAndSizes(mMeshName, fmt::format("{} triangles need a hierarchy larger than the largest buffer "
                                                     "of {} bytes (at most {} triangles)",
                                                     triangles, limit, hierarchyTriangles)),
                 mDevice->GetName());
    }
}

void FrameRenderContext::UploadAndPrepareMesh(nq::CommandListWrapper& list) {
    {
        nq::ScopedMarker marker(list, "UploadModel");
        // Texture coordinates are uploaded only when the mesh has them. When it has none,
        // SetUseTexCoords later tells ComputeWire not to read them.
        if (!mMesh->texCoords.empty()) {
            StructuredBuffer<glm::vec4>& texCoords = *mCache->mObjModelTexCoords;
            // Resize may replace the buffer without keeping its contents, so the whole range is
            // written right after it.
            texCoords.Resize(static_cast<int32_t>(mMesh->texCoords.size()));
            std::memcpy(texCoords.Map(), mMesh->texCoords.data(), mMesh->texCoords.size() * sizeof(glm::vec4));
            texCoords.Unmap();
        }
    }
    // The preparer receives the same model matrix that each view builds in its constructor,
    // together with the mesh's positions and indices.
    const glm::mat4 model = MakeFrameModelMatrix(*mDrawContext, mCppParameters, HasContours());
    mCache->GetOrCreateMeshPreparer(*mDevice).PrepareMeshIfChanged(list, mMesh->positions, mMesh->indices, model);
}

// The list reaches the caller through commandList only after recording ends. An exception anywhere
// leaves commandList as it was, and the local list is destroyed without being submitted.
void FrameRenderContext::PluginRender(nq::render::UniquePtr<nq::render::CommandList>& commandList,
                                      nq::render::Texture& target) {
    mCache->CreateResources(*mDevice, *mThreadContext);
    const bool meshSource = !IsAnalyticSource() && !mMesh->indices.empty();
    if (meshSource) {
        // Throws before any list is made, so a mesh too large for the device records nothing.
        CheckMeshFitsDevice();
        // Made before the frame's list: making it may run a probe on this
        // thread's queue.
        mCache->GetOrCreateMeshPreparer(*mDevice);
    }
    // Sized to this target before any pass takes the depth texture as an attachment.
    mCache->UpdateDepthTexture(*mDevice, target);
    auto list = mThreadContext->mCommandQueue->CreateCommandList("MainCommandList");
    list->SetDescriptorHeaps(
        mThreadContext->GetDescriptorHeap(nq::render::DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess),
        &mThreadContext->GetDescriptorHeap(nq::render::DescriptorHeapType::Sampler));
    // A list abandoned part-way, or dropped before it is submitted, never
    // runs the preparation it may hold: the preparer holds it only once the
    // list ran (MeshPreparer::PrepareMeshIfChanged).
    {
        nq::CommandListWrapper wrapper(*list);
        nq::ScopedMarker marker(wrapper, "PluginRender");
        // A mesh source with no triangles gives an empty frame: the target is only cleared, with
        // no uploads and no views.
        if (!IsAnalyticSource() && mMesh->indices.empty()) {
            ClearTarget(wrapper, target);
            wrapper.EndCopyEncoding();
        } else {
            // Every input layer the views read is looked up before anything
            // is recorded: a frame missing one fails before any work.
            for (const int layer : {kSourceLayer, kModelTextureLayer, kGradientImageLayer, kEnvironmentMapLayer}) {
                // at() throws std::out_of_range for a missing layer. The result is thrown away;
                // the lookup itself is the check.
                mDrawContext->mClipsTextures.at(layer);
            }
            mCache->UpdateRampsAndGradientsTextures(wrapper, *mDrawContext->mPackedParameters);
            if (meshSource) {
                UploadAndPrepareMesh(wrapper);
            }
            if (HasContours()) {
                mCache->UploadContours(wrapper, *mContours);
            }
            // The uploads' copy encoding is closed before any view records its passes.
            wrapper.EndCopyEncoding();
            if (mDOFEnabled) {
                RenderDepthOfField(wrapper, target);
            } else {
                // Without depth of field, the single view draws straight into the target with a
                // centred lens.
                RenderSingleFrame(*list, {0.0f, 0.0f}, target);
            }
        }
    }
    commandList = std::move(list);
}

// Each lens sample gives a view drawn into the target and then added to the accumulation. After
// the last view, Resolve writes the accumulated result back.
void FrameRenderContext::RenderDepthOfField(nq::CommandListWrapper& list, nq::render::Texture& target) {
    nq::ScopedMarker marker(list, "DepthOfField");
    const AllParameters& parameters = mAllParameters;
    const std::vector<glm::vec2> samples =
        MakeLensSamples(parameters.renderSettings_dOFShiftType, parameters.renderSettings_dOFIterations,
                        parameters.renderSettings_dOFRandomSeed);
    LensViewAccumulation accumulation(*mCache, *mDevice, target, mOutputWidth, mOutputHeight, samples.size());
    // Tubes held from an earlier frame are never drawn here: the first view that draws always
    // generates its own.
    mTubesHeld = false;
    const std::vector<LensView> views = MakeLensViews(samples, GetLensScale(mDrawContext->mCameraInfo));
    for (size_t i = 0; i < views.size(); ++i) {
        // A repeated view is still in the target: it is accumulated again.
        if (views[i].draw) {
            // The views after the first draw the tubes of the first view
            // that generated them, when they fit in one batch.
            mDrawHeldTubes = i > 0 && !mGenerateWiresPerView;
            // The flag is cleared on every way out, a throw included, so a later frame without
            // depth of field never draws held tubes.
            try {
                RenderSingleFrame(list, views[i].offset, target);
            } catch (...) {
                mDrawHeldTubes = false;
                throw;
            }
            mDrawHeldTubes = false;
        }
        // The second argument marks only index 0 as the first sample, whether or not that view was
        // drawn.
        accumulation.Add(list, i == 0);
    }
    accumulation.Resolve(list);
    list.EndCopyEncoding();
}

namespace {

// Makes an upload buffer of at least `bytes` for the contour preview.
void EnsureUploadBuffer(nq::render::Device& device, nq::render::UniquePtr<nq::render::Buffer>& buffer,
                        std::string_view name, uint64_t bytes, nq::render::BufferUsage usage) {
    // A buffer at least as large is kept, so these buffers only grow. A larger request drops the
    // old buffer and makes one of exactly `bytes`.
    if (buffer && buffer->GetSize() >= bytes) {
        return;
    }
    // Released before the new buffer is made, so the old and new buffers are never held at the
    // same time.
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
        // An outline whose endPoint is at or before its firstPoint counts as having no points.
        const int64_t n = std::max<int64_t>(0, static_cast<int64_t>(contour.endPoint) - contour.firstPoint);
        total += n;
        if (n >= 2) {
            // An outline of n points gives n − 1 segments of two indices each, so 5 points give 8
            // indices. A one-point outline adds a vertex but no segment.
            lineIndices += 2 * n - 2;
        }
    }
    if (total <= 0 || lineIndices <= 0) {
        return;
    }
    nq::render::Device& device = cache.mDrawContour->GetDevice();
    // 16 bytes per vec4 vertex and 4 per uint32 index: one outline of 5 points needs 80 and 32
    // bytes.
    EnsureUploadBuffer(device, cache.mContourVertBuffer, "ContourVertBuffer", static_cast<uint64_t>(total) * 16,
                       nq::render::BufferUsage::Vertex);
    EnsureUploadBuffer(device, cache.mContourIndBuffer, "ContourIndBuffer", static_cast<uint64_t>(lineIndices) * 4,
                       nq::render::BufferUsage::Index);
    auto* vertices = static_cast<glm::vec4*>(cache.mContourVertBuffer->Map(0, 0));
    auto* indices = static_cast<uint32_t*>(cache.mContourIndBuffer->Map(0, 0));
    uint32_t base = 0;
    size_t written = 0;
    try {
        for (const ContourInfo& contour : contours.contours) {
            const int32_t n = std::max(0, contour.endPoint - contour.firstPoint);
            for (int32_t k = 0; k < n; ++k) {
                // at() throws for an outline that reaches past the points. The catch below unmaps
                // both buffers before rethrowing.
                const glm::vec2 point = contours.points.at(static_cast<size_t>(contour.firstPoint) + k);
                // The origin is taken off so the vertices are in the layer's own pixels. z of 0
                // and w of 1 put them in the layer's plane for worldViewProj.
                vertices[base + static_cast<uint32_t>(k)] =
                    glm::vec4(point.x - contours.origin.x, point.y - contours.origin.y, 0.0f, 1.0f);
            }
            // Each point is paired with the next inside one outline. `base` keeps outlines apart,
            // so no segment joins the end of one outline to the start of the next.
            for (int32_t k = 0; k + 1 < n; ++k) {
                indices[written++] = base + static_cast<uint32_t>(k);
                indices[written++] = base + static_cast<uint32_t>(k) + 1;
            }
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
    draw.SetConstants({glm::vec4(1.0f), worldViewProj});
    // The colour attachment is taken only after the empty check, so a preview that draws nothing
    // leaves the target's clear pending.
    draw.mColorAttachments = {takeColorAttachment()};
    draw.mDepthAttachment = nullptr;
    draw.mStencilAttachment = nullptr;
    draw.mViewport = viewport;
    draw.mScissorRect = scissor;
    auto& settings = draw.mPipelineSettings;
    // No depth test, so the lines draw over whatever the earlier passes left.
    ApplyOverState(settings, /*depth=*/false);
    settings.fillMode = FillMode::Solid;
    settings.cullMode = CullMode::None;
    settings.primitiveTopology = nq::render::PrimitiveTopology::LineList;
    draw.SetVertexBuffer(cache.mContourVertBuffer.get(), 0);
    draw.SetIndexBuffer(cache.mContourIndBuffer.get(), nq::render::IndexFormat::Uint32, 0);
    // Equals the number of indices written above: both loops add nothing for outlines of fewer
    // than two points.
    draw.DrawIndexed(list, 0, static_cast<uint32_t>(lineIndices));
}

}  // namespace

namespace {

// The recording of one view, one function per step in the order they are
// recorded. The colour target is cleared by the first pass that draws into
// it (or, when none does, at the end) and the depth texture by the first
// pass that tests depth.
class ViewRecording {
public:
    ViewRecording(FrameRenderContext& frame, nq::CommandListWrapper& list, glm::vec2 lensOffset,
                  nq::render::Texture& target);

    void PlanBatches();
    void DrawDepthPassBackground();
    void SetUpWirePasses();
    void DrawBatches();
    void DrawModelPreview();
    void DrawSourceLayer();
    void DrawContourPreview();
    void ClearUntouchedTarget();

private:
    Attachment TakeColorAttachment();
    Attachment* TakeDepthAttachment();
    WireConstants MakeWireConstants() const;
    void SetUpWireDraw();
    // Source pixels to the scene: the layer's pixels placed by their layer
    // origin and the downsampling, centred on the frame like the scene.
    glm::mat4 SourcePixelsToScene() const;

    FrameRenderContext& mFrame;
    nq::CommandListWrapper& mList;
    nq::render::Texture& mTarget;
    Cache& mCache;
    const AllParameters& mParameters;
    const nq::ClipTexture& mSource;
    const nq::ClipTexture& mModelTexture;
    const nq::ClipTexture& mGradientImage;
    const nq::ClipTexture& mEnvironmentMap;
    const FrameLook mLook;

    glm::mat4 mView{1.0f};
    glm::mat4 mGlobal{1.0f};
    glm::mat4 mProjection{1.0f};
    // A translation by minus the lens offset, applied between the view and the projection.
    glm::mat4 mLens{1.0f};
    glm::mat4 mModel{1.0f};
    // A projection that is not finite (equal clip planes, a zero aperture)
    // places nothing: the passes that use it are left out.
    bool mPicture = false;

    WireBatchPlan mPlan{};
    // Null for analytic sources and before a mesh frame makes the preparer; every pass that reads
    // it checks first.
    MeshPreparer* mPreparer = nullptr;
    DrawWireBase* mDraw = nullptr;
    // Kept past SetUpWireDraw because DrawSourceLayer reuses its depth range in the depth pass.
    DrawConstants mDrawConstants{};

    const nq::render::Viewport mViewport;
    const nq::render::ScissorRect mScissor;
    int32_t mColorLoad;
    int32_t mDepthLoad = static_cast<int32_t>(LoadAction::Clear);
    // Held in the object because TakeDepthAttachment returns its address. The draw wrappers keep
    // that pointer until each pass resets it to nullptr.
    Attachment mDepthAttachment;
};

// mLook and mColorLoad read members declared above them, so reordering the fields would make them
// read values not yet set. The environment map counts as present only when it is enabled and its
// layer is not empty. In the depth pass the colour load starts as Load: the background is the
// first draw, and the target is never cleared.
ViewRecording::ViewRecording(FrameRenderContext& frame, nq::CommandListWrapper& list, glm::vec2 lensOffset,
                             nq::render::Texture& target)
    : mFrame(frame),
      mList(list),
      mTarget(target),
      mCache(*frame.mCache),
      mParameters(frame.mAllParameters),
      mSource(frame.mDrawContext->mClipsTextures.at(kSourceLayer)),
      mModelTexture(frame.mDrawContext->mClipsTextures.at(kModelTextureLayer)),
      mGradientImage(frame.mDrawContext->mClipsTextures.at(kGradientImageLayer)),
      mEnvironmentMap(frame.mDrawContext->mClipsTextures.at(kEnvironmentMapLayer)),
      mLook(MakeFrameLook(frame.mAllParameters,
                          frame.mAllParameters.environmentMap_enabled != 0 && mEnvironmentMap.isEmpty == 0)),
      mViewport{0.0f, 0.0f, static_cast<float>(frame.mOutputWidth), static_cast<float>(frame.mOutputHeight),
                0.0f, 1.0f},
      mScissor{0, 0, frame.mOutputWidth, frame.mOutputHeight},
      mColorLoad(static_cast<int32_t>(mLook.depthPass ? LoadAction::Load : LoadAction::Clear)) {
    const nq::DrawContext& context = *frame.mDrawContext;
    mView = context.mCameraInfo.mView;
    mGlobal = context.mGlobalTransform;
    // Only a lens sample off the centre shifts the frustum; the plain view
    // needs no focus distance.
    const bool lensShift = frame.mDOFEnabled && (lensOffset.x != 0.0f || lensOffset.y != 0.0f);
    // Only an off-centre sample with depth of field on gets the lens shift. mLens moves the view
    // by minus the same offset.
    mProjection = GetProjectionMatrix(context.mOutputInfo, context.mCameraInfo, lensShift, lensOffset);
    mLens = glm::translate(glm::mat4(1.0f), glm::vec3(-lensOffset.x, -lensOffset.y, 0.0f));
    mModel = MakeFrameModelMatrix(context, frame.mCppParameters, frame.HasContours());
    // When false, PlanBatches sets no batches, and the model preview, the source layer and the
    // contour preview return early.
    mPicture = GivesPicture(mProjection);
    // Analytic sources ignore a preparer left over from an earlier mesh frame.
    mPreparer = frame.IsAnalyticSource() ? nullptr : mCache.GetMeshPreparer();
}

// Hands out the pending load action and turns later ones to Load, so only the first taker clears.
Attachment ViewRecording::TakeColorAttachment() {
    Attachment attachment{&mTarget, mColorLoad, static_cast<int32_t>(TextureState::RenderTarget)};
    mColorLoad = static_cast<int32_t>(LoadAction::Load);
    return attachment;
}

Attachment* ViewRecording::TakeDepthAttachment() {
    mDepthAttachment = {mCache.mDepthTexture.get(), mDepthLoad, static_cast<int32_t>(TextureState::DepthWrite)};
    mDepthLoad = static_cast<int32_t>(LoadAction::Load);
    return &mDepthAttachment;
}

// Plans from the wire length, the segment settings, the wire count and the device's budget.
// Buffers are resized only when at least one batch remains, so a frame without wires keeps the
// sizes the cache already held.
void ViewRecording::PlanBatches() {
    const AllParameters& ap = mParameters;
    mPlan = PlanWireBatches(ap.wireLength, ap.wireSegmentLength, ap.wire_wireSegments, ap.wiresCount,
                            GetWireBatchBudget(*mFrame.mDevice));
    // An align scale of 0 shrinks the seed surface to a point: no wire can be
    // seen, and its inverse would carry infinities to the GPU.
    if (!IsInvertible(mModel) || !mPicture) {
        mPlan.batchCount = 0;
    }
    if (mPlan.batchCount > 0) {
        // Each count is at most the budget (256 MiB) over its record size.
        mCache.mWireBuffer->Resize(static_cast<int32_t>(mPlan.wireElements));
        // Slots and placements are one per wire like the wire records, so all three are resized to
        // wireElements.
        mCache.mWireSlots->Resize(static_cast<int32_t>(mPlan.wireElements));
        mCache.mTubePlacements->Resize(static_cast<int32_t>(mPlan.wireElements));
        mCache.mWireDotsBuffer->Resize(static_cast<int32_t>(mPlan.dotElements));
        mCache.mVertexes->Resize(static_cast<int32_t>(mPlan.vertexElements));
        mCache.mIndexes->Resize(static_cast<int32_t>(mPlan.indexElements));
    }
}

WireConstants ViewRecording::MakeWireConstants() const {
    const AllParameters& ap = mParameters;
    WireConstants wireConstants{};
    wireConstants.mWidth = mFrame.mFullWidth;
    wireConstants.mHeight = mFrame.mFullHeight;
    wireConstants.mModelTrianglesCount = static_cast<int32_t>(mFrame.mMesh->indices.size() / 3);
    wireConstants.mFlipNormals = ap.flipNormalsDirection != 0 ? -1.0f : 1.0f;
    // Turns the x axis by the XYZ Euler angles; all-zero angles leave (1, 0, 0). A w of 0 keeps
    // the result a direction.
    const auto rotation = [](const PackedFloat3& angles) {
        return nq::MakeRotationXYZ(glm::vec3(angles.x, angles.y, angles.z)) * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    };
    wireConstants.mVectorDir = rotation(ap.flowVector_rotation);
    wireConstants.mStuckVectorDir = rotation(ap.stuck_vector_rotation);
    wireConstants.mModelTransform = mModel;
    // PlanBatches keeps batches only for an invertible model, so the inverse is taken only when it
    // is finite. Otherwise the identity is sent.
    wireConstants.mInvModelTransform = mPlan.batchCount > 0 ? glm::inverse(mModel) : glm::mat4(1.0f);
    wireConstants.mSourceInfo = MakeClipAtlasInfo(mSource);
    wireConstants.mModelTextureInfo = MakeClipAtlasInfo(mModelTexture);
    wireConstants.mGradientTextureInfo = MakeClipAtlasInfo(mGradientImage);
    return wireConstants;
}

// Binds the wire chain's compute passes to the cache's buffers in the order DrawBatches dispatches
// them. ComputeWire writes wires and dots; PlaceTubes gives each wire its slot and tube placement;
// CalcGeometryArgs fills GenerateTube's indirect arguments; GenerateTube writes the vertices and
// indices; CalcDrawArgs fills the draw's indirect arguments.
void ViewRecording::SetUpWirePasses() {
    const AllParameters& ap = mParameters;
    Cache& cache = mCache;
    const auto type = static_cast<SourceType>(mFrame.mCppParameters.wiresSource_sourceType);
    ComputeWire& computeWire = *cache.mComputeWire;
    // Any source type other than Sphere and RoundedBox uses the mesh model.
    computeWire.SetModelType(type == SourceType::Sphere       ? ComputeWire::kModelSphere
                             : type == SourceType::RoundedBox ? ComputeWire::kModelBox
                                                              : ComputeWire::kModelMesh);
    computeWire.SetUseTexCoords(mFrame.IsAnalyticSource() || !mFrame.mMesh->texCoords.empty());
    computeWire.SetAllParameters(ap);
    computeWire.SetWireConstants(MakeWireConstants());
    computeWire.SetSampler(cache.mSamplerDescription);
    computeWire.SetRamps(cache.mRampsTexture.get());
    computeWire.SetGradients(cache.mGradientsTexture.get());
    computeWire.SetGradientTexture(mGradientImage.texture);
    computeWire.SetSource(mSource.texture);
    computeWire.SetModelTexture(mModelTexture.texture);
    computeWire.SetWireCounters(cache.mWireCounters.get());
    computeWire.SetOutputWires(cache.mWireBuffer->GetBuffer());
    computeWire.SetOutputWireDots(cache.mWireDotsBuffer->GetBuffer());
    // The mesh buffers are bound only when the pass uses the mesh and a preparer exists.
    if (computeWire.UsesMesh() && mPreparer != nullptr) {
        computeWire.SetObjModelIndexes(mPreparer->GetIndexes());
        computeWire.SetObjModelPositions(mPreparer->GetPositions());
        computeWire.SetObjModelTriangleAreaSum(mPreparer->GetTriangleAreaSum());
        computeWire.SetObjModelLBVHNodes(mPreparer->GetNodes());
        computeWire.SetObjModelTexCoords(cache.mObjModelTexCoords->GetBuffer());
    }
    PlaceTubes& placeTubes = *cache.mPlaceTubes;
    placeTubes.SetWireCounters(cache.mWireCounters.get());
    placeTubes.SetWires(cache.mWireBuffer->GetBuffer());
    placeTubes.SetWireSlots(cache.mWireSlots->GetBuffer());
    placeTubes.SetTubePlacements(cache.mTubePlacements->GetBuffer());
    placeTubes.SetVertIndCounters(cache.mVertIndCounters.get());
    cache.mCalcGeometryArgs->SetInput(cache.mWireCounters.get());
    cache.mCalcGeometryArgs->SetOutput(cache.mGeometryIndirectArgs.get());
    GeometryConstants geometryConstants;
    geometryConstants.mWorld = mGlobal;
    // The tubes' normals follow mGlobal through NormalMatrix, which stays finite when a zero scale
    // flattens the scene.
    geometryConstants.mNormalWorld = NormalMatrix(mGlobal);
    GenerateTube& tubes = *cache.mGenerateTube;
    tubes.SetAllParameters(ap);
    tubes.SetGeometryConstants(geometryConstants);
    tubes.SetWireCounters(cache.mWireCounters.get());
    tubes.SetWires(cache.mWireBuffer->GetBuffer());
    tubes.SetWireDots(cache.mWireDotsBuffer->GetBuffer());
    tubes.SetTubePlacements(cache.mTubePlacements->GetBuffer());
    tubes.SetOutputVertexes(cache.mVertexes->GetBuffer());
    tubes.SetOutputIndexes(cache.mIndexes->GetBuffer());
    cache.mCalcDrawArgs->SetInput(cache.mVertIndCounters.get());
    cache.mCalcDrawArgs->SetOutput(cache.mDrawIndirectArgs.get());
    SetUpWireDraw();
}

void ViewRecording::SetUpWireDraw() {
    const AllParameters& ap = mParameters;
    Cache& cache = mCache;
    // Only the plain and environment-map draws are given the parameters, the sampler and the
    // gradients; the depth draw gets the constants alone.
    switch (mLook.wireDraw) {
        case WireDraw::Depth:
            mDraw = cache.mDrawWireDepth.get();
            break;
        case WireDraw::EnvironmentMap:
            mDraw = cache.mDrawWireEnvMap.get();
            cache.mDrawWireEnvMap->SetAllParameters(ap);
            cache.mDrawWireEnvMap->SetSamplerDescription(cache.mSamplerDescription);
            cache.mDrawWireEnvMap->SetGradients(cache.mGradientsTexture.get());
            cache.mDrawWireEnvMap->SetEnvMap(mEnvironmentMap.texture);
            break;
        case WireDraw::Plain:
            mDraw = cache.mDrawWire.get();
            cache.mDrawWire->SetAllParameters(ap);
            cache.mDrawWire->SetSamplerDescription(cache.mSamplerDescription);
            cache.mDrawWire->SetGradients(cache.mGradientsTexture.get());
            break;
    }
    mDrawConstants.mView = mView;
    // View, then lens shift, then projection: the lens moves the camera in view space before
    // projecting.
    mDrawConstants.mViewProj = mProjection * mLens * mView;
    // The camera position is the translation of the inverse view, the camera-to-world matrix.
    mDrawConstants.mCamPos = glm::vec4(glm::vec3(glm::inverse(mView)[3]), 1.0f);
    mDrawConstants.mEnvMapInfo = MakeClipAtlasInfo(mEnvironmentMap);
    mDrawConstants.mZDepthNear = ap.renderSettings_drawDepth_near;
    // The range is held at 0.000001 or more, so far equal to or below near gives 1,000,000 instead
    // of a division by zero or a negative scale.
    mDrawConstants.mInvZDepthRange =
        1.0f / std::max(0.000001f, ap.renderSettings_drawDepth_far - ap.renderSettings_drawDepth_near);
    mDraw->SetConstants(mDrawConstants);
    mDraw->mViewport = mViewport;
    mDraw->mScissorRect = mScissor;
    mDraw->mStencilAttachment = nullptr;
    ApplyWireState(mDraw->mPipelineSettings, mLook.wires);
    mDraw->mPipelineSettings.fillMode = ap.renderSettings_wireframe != 0 ? FillMode::Wireframe : FillMode::Solid;
    mDraw->mPipelineSettings.cullMode = CullMode::Back;
    mDraw->mPipelineSettings.frontFace = FrontFace::Clockwise;
}

// Six vertices with no depth attachment. It does not check mPicture, so the depth pass shows its
// background even when nothing else can be placed.
void ViewRecording::DrawDepthPassBackground() {
    if (!mLook.depthPass) {
        return;
    }
    DrawDepthBackground& background = *mCache.mDrawDepthBackground;
    background.mColorAttachments = {TakeColorAttachment()};
    background.mDepthAttachment = nullptr;
    background.mViewport = mViewport;
    background.mScissorRect = mScissor;
    background.Draw(mList, 0, 6);
}

void ViewRecording::DrawBatches() {
    Cache& cache = mCache;
    ComputeWire& computeWire = *cache.mComputeWire;
    GenerateTube& tubes = *cache.mGenerateTube;
    PlaceTubes& placeTubes = *cache.mPlaceTubes;

    // Batch b covers wires [b·batchSize, b·batchSize + count), the last one shorter: 1000 wires in
    // batches of 400 give counts 400, 400 and 200.
    for (int32_t batch = 0; batch < mPlan.batchCount; ++batch) {
        const int32_t first = batch * mPlan.batchSize;
        const int32_t count = std::min(mPlan.batchSize, mParameters.wiresCount - first);
        // With a timestamp heap, four stamps per batch at slots 4·batch + phase: before compute,
        // after ComputeWire, before the draw and after it. The copy encoding is ended before each
        // stamp.
        const auto stamp = [&](int32_t phase) {
            if (mFrame.mBatchTimestamps != nullptr) {
                mList.EndCopyEncoding();
                mList.GetCommandList().WriteTimestamp(*mFrame.mBatchTimestamps,
                                                      static_cast<uint32_t>(4 * batch + phase));
            }
        };
        stamp(0);
        // Generation is skipped only when this view may draw held tubes, a previous view's tubes
        // are held, and the plan has one batch. With several batches, each batch overwrites the
        // same buffers, so nothing is held.
        if (!(mFrame.mDrawHeldTubes && mFrame.mTubesHeld && mPlan.batchCount == 1)) {
            // The counters are reset from the zero upload buffer before every ComputeWire, so
            // counts never carry over from the previous batch or view.
            mList.CopyBuffer(cache.mWireCounters.get(), cache.mUploadZeroCounters.get());
            computeWire.SetBatchConstants({first, count, static_cast<uint32_t>(mPlan.dotsPerWire)});
            computeWire.Dispatch(mList, count, 1, 1);
            stamp(1);
            placeTubes.SetConstants({count, mParameters.wire_wireSegments});
            // Dispatched with kGroupSize in x whatever the batch count; the count itself goes in
            // the constants.
            placeTubes.Dispatch(mList, PlaceTubes::kGroupSize, 1, 1);
            cache.mCalcGeometryArgs->Dispatch(mList, 1, 1, 1);
            // GenerateTube's size comes from the arguments that CalcGeometryArgs just wrote on the
            // GPU, so no count is read back.
            tubes.DispatchIndirect(mList, *cache.mGeometryIndirectArgs, 0);
            cache.mCalcDrawArgs->Dispatch(mList, 1, 1, 1);
            mFrame.mTubesHeld = mPlan.batchCount == 1;
        } else {
            stamp(1);
            // The held tubes' draw arguments are recomputed all the same
            // (one thread, the same result). On the software device a view
            // whose wire draw came right after the background draw, with no
            // compute pass between them, drew its tubes two to five times
            // slower in most runs; with it, views draw held tubes as fast as
            // freshly generated ones.
            cache.mCalcDrawArgs->Dispatch(mList, 1, 1, 1);
        }
        stamp(2);

        // The attachments are taken again for every batch. Only the first pass to take each one
        // clears it, so later batches add their tubes to the earlier ones.
        mDraw->mColorAttachments = {TakeColorAttachment()};
        mDraw->mDepthAttachment = TakeDepthAttachment();
        mDraw->SetVertexBuffer(cache.mVertexes->GetBuffer(), 0);
        mDraw->SetIndexBuffer(cache.mIndexes->GetBuffer(), nq::render::IndexFormat::Uint32, 0);
        mDraw->DrawIndexedIndirect(mList, *cache.mDrawIndirectArgs, 0);
        stamp(3);
    }
    // Detached so the wrapper holds no pointer into this view after it ends; this needs mDraw, so
    // SetUpWireDraw must have run even with zero batches.
    mDraw->mDepthAttachment = nullptr;
}

// The prepared mesh's triangle edges in the model colour, with the wires'
// blending and depth.
void ViewRecording::DrawModelPreview() {
    // Skipped when there is no picture, the preview is off, the source is analytic (no preparer),
    // the mesh is empty, or the preparer has no buffers yet.
    const AllParameters& ap = mParameters;
    const Mesh& mesh = *mFrame.mMesh;
    if (!mPicture || ap.wiresSource_previewModel == 0 || mPreparer == nullptr || mesh.indices.empty() ||
        mPreparer->GetPositions() == nullptr || mPreparer->GetIndexes() == nullptr) {
        return;
    }
    nq::ScopedMarker modelMarker(mList, "DrawObj");
    DrawObj& preview = *mCache.mDrawObj;
    preview.SetConstants({mProjection * mLens * mView * mGlobal,
                          glm::vec4(ap.wiresSource_modelColor.x, ap.wiresSource_modelColor.y,
                                    ap.wiresSource_modelColor.z, 1.0f)});
    preview.mColorAttachments = {TakeColorAttachment()};
    preview.mDepthAttachment = TakeDepthAttachment();
    preview.mStencilAttachment = nullptr;
    preview.mViewport = mViewport;
    preview.mScissorRect = mScissor;
    ApplyWireState(preview.mPipelineSettings, mLook.wires);
    preview.mPipelineSettings.fillMode = FillMode::Wireframe;
    preview.mPipelineSettings.cullMode = CullMode::None;
    preview.SetVertexBuffer(mPreparer->GetPositions(), 0);
    preview.SetIndexBuffer(mPreparer->GetIndexes(), nq::render::IndexFormat::Uint32, 0);
    // Draws every index of the mesh; the wireframe fill shows the triangles' edges.
    preview.DrawIndexed(mList, 0, static_cast<uint32_t>(mesh.indices.size()));
    preview.mDepthAttachment = nullptr;
}

// A pixel p goes to (p + origin) · k / scale − full size / 2. For example, with origin (10, 20),
// no MSAA, scales of 0.5 and a full size of 1920 × 1080, pixel (0, 0) lands at (−940, −500).
glm::mat4 ViewRecording::SourcePixelsToScene() const {
    const nq::OutputInfo& output = mFrame.mDrawContext->mOutputInfo;
    const float k = mFrame.mDrawContext->mMSAA ? 2.0f : 1.0f;
    glm::mat4 q = glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f * static_cast<float>(mFrame.mFullWidth),
                                                             -0.5f * static_cast<float>(mFrame.mFullHeight), 0.0f));
    q = glm::scale(q, glm::vec3(k, k, 1.0f));
    q = glm::scale(q, glm::vec3(1.0f / output.mScaleX, 1.0f / output.mScaleY, 1.0f));
    return glm::translate(q,
                          glm::vec3(static_cast<float>(mSource.origin.x), static_cast<float>(mSource.origin.y), 0.0f));
}

// The source layer in the scene, over the wires, when asked for and the
// look has it.
void ViewRecording::DrawSourceLayer() {
    const AllParameters& ap = mParameters;
    if (!mPicture || ap.drawSource == 0 || !mLook.sourceInScene || mSource.isEmpty != 0) {
        return;
    }
    Cache& cache = mCache;
    nq::ScopedMarker sourceMarker(mList, "DrawSource");
    const ClipAtlasInfo sourceInfo = MakeClipAtlasInfo(mSource);
    // The layer's full size scales the quad's coordinates into source pixels before they are
    // placed.
    const glm::mat4 qs =
        glm::scale(SourcePixelsToScene(), glm::vec3(sourceInfo.mFullSize.x, sourceInfo.mFullSize.y, 1.0f));
    const glm::mat4 worldView = mView * mGlobal * qs;
    const glm::mat4 worldViewProj = mProjection * mLens * worldView;

    nq::RenderShaderWrapperBase* quad = nullptr;
    // The depth pass draws the layer through the depth quad, using the same near distance and
    // depth range as the wires.
    if (mLook.depthPass) {
        DrawSourceQuadDepth& depthQuad = *cache.mDrawSourceQuadDepth;
        DrawSourceQuadDepthConstants constants{};
        constants.mWorldView = worldView;
        constants.mWorldViewProj = worldViewProj;
        constants.mSourceInfo = sourceInfo;
        constants.mZDepthNear = mDrawConstants.mZDepthNear;
        constants.mInvZDepthRange = mDrawConstants.mInvZDepthRange;
        depthQuad.SetConstants(constants);
        depthQuad.SetSamplerDescription(cache.mSamplerDescription);
        depthQuad.SetSourceTexture(mSource.texture);
        quad = &depthQuad;
    } else {
        DrawSourceQuad& colorQuad = *cache.mDrawSourceQuad;
        colorQuad.SetConstants({worldViewProj, sourceInfo});
        colorQuad.SetSamplerDescription(cache.mSamplerDescription);
        colorQuad.SetSourceTexture(mSource.texture);
        quad = &colorQuad;
    }
    quad->mColorAttachments = {TakeColorAttachment()};
    quad->mDepthAttachment = TakeDepthAttachment();
    quad->mStencilAttachment = nullptr;
    quad->mViewport = mViewport;
    quad->mScissorRect = mScissor;
    auto& settings = quad->mPipelineSettings;
    // Blends over the wires, but with the depth test and write it is hidden behind nearer tubes
    // and hides the tubes behind it.
    ApplyOverState(settings, /*depth=*/true);
    settings.fillMode = ap.renderSettings_wireframe != 0 ? FillMode::Wireframe : FillMode::Solid;
    settings.cullMode = CullMode::None;
    quad->Draw(mList, 0, 6);
    quad->mDepthAttachment = nullptr;
}

// The traced outlines as white lines in the source layer's plane.
void ViewRecording::DrawContourPreview() {
    if (!mPicture || mParameters.renderSettings_previewContours == 0 || !mFrame.HasContours()) {
        return;
    }
    // The outlines use the source layer's placement, so they lie in the same plane as the drawn
    // layer.
    RecordContourPreview(mList, mCache, *mFrame.mContours,
                         mProjection * mLens * mView * mGlobal * SourcePixelsToScene(),
                         [this] { return TakeColorAttachment(); }, mViewport, mScissor);
}

// Nothing touched the target: clear it.
void ViewRecording::ClearUntouchedTarget() {
    // mColorLoad is still Clear only when no pass took the colour attachment. In the depth pass it
    // starts as Load, so nothing is cleared here.
    if (mColorLoad == static_cast<int32_t>(LoadAction::Clear)) {
        mFrame.ClearTarget(mList, mTarget);
    }
    // Runs whether or not the clear did, so the view always ends with its copy encoding closed.
    mList.EndCopyEncoding();
}

}  // namespace

void FrameRenderContext::RenderSingleFrame(nq::render::CommandList& commandList, glm::vec2 lensOffset,
                                           nq::render::Texture& target) {
    nq::CommandListWrapper list(commandList);
    RenderSingleFrame(list, lensOffset, target);
}

// PlanBatches comes before SetUpWirePasses because Resize may replace buffers and the constants
// read the batch count. SetUpWirePasses comes before DrawBatches and DrawSourceLayer, which read
// mDraw and mDrawConstants. The depth background comes first so it takes the colour attachment
// before any other pass.
void FrameRenderContext::RenderSingleFrame(nq::CommandListWrapper& list, glm::vec2 lensOffset,
                                           nq::render::Texture& target) {
    nq::ScopedMarker marker(list, "RenderSingleFrame");
    ViewRecording view(*this, list, lensOffset, target);
    view.PlanBatches();
    view.DrawDepthPassBackground();
    view.SetUpWirePasses();
    view.DrawBatches();
    view.DrawModelPreview();
    view.DrawSourceLayer();
    view.DrawContourPreview();
    view.ClearUntouchedTarget();
}
