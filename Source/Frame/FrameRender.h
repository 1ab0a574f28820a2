#pragma once

// The recording of one frame (one tile of it): the frame driver's per-call
// record and the single-view render. Everything is recorded anew for every
// tile into one command list that the plug-in base executes; only the
// per-thread frame cache outlives a call.

#include "FrameCache.h"
#include "Mesh.h"
#include "SourceContours.h"
#include "WireBatchPlan.h"

#include <PackedParameters.h>

#include <PluginBase/DrawContext.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/TimestampQueries.h>
#include <PluginBase/Render/UniquePtr.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

struct FrameRenderContext {
    nq::render::Device* mDevice = nullptr;
    nq::DrawContext* mDrawContext = nullptr;
    const Mesh* mMesh = nullptr;  // never null; empty for no mesh
    // What the mesh is, for messages: the OBJ model's file or the layer
    // whose outlines were traced.
    std::string mMeshName = "The mesh";
    const SourceContours* mContours = nullptr;  // the traced outlines; null or empty for none
    nq::render::ThreadContext* mThreadContext = nullptr;
    Cache* mCache = nullptr;
    AllParameters mAllParameters{};
    CppParameters mCppParameters{};
    bool mDOFEnabled = false;
    int32_t mFullWidth = 0;
    int32_t mFullHeight = 0;
    int32_t mOutputWidth = 0;
    int32_t mOutputHeight = 0;
    // For measuring the phases of the wire batches (the frame benchmark);
    // null in the effect. When set, batch b writes slots 4b to 4b + 3: before
    // its wires are generated, after them, after its tubes and after its
    // draw. It needs four slots per batch; with depth of field the last view
    // leaves its times.
    nq::render::TimestampQueries* mBatchTimestamps = nullptr;
    // Set by the depth-of-field loop for the views after the first: when
    // all wires fit in one batch, the view draws the tubes that the view
    // before it left in the frame cache instead of generating them again
    // (wires and tubes do not depend on the view).
    bool mDrawHeldTubes = false;
    // Set by a view of this frame that generated every tube in one batch:
    // only then do the frame cache's tubes belong to this frame. A view
    // whose projection places nothing generates none, so a later view
    // generates them itself instead of drawing another frame's.
    bool mTubesHeld = false;
    // Every lens view generates its own wires and tubes (the frame
    // benchmark's comparison).
    bool mGenerateWiresPerView = false;

    bool IsAnalyticSource() const noexcept;
    // The frame was traced from the source layer (the contour layout of the
    // model matrix).
    bool HasContours() const noexcept { return mContours != nullptr && !mContours->contours.empty(); }

    // Creates "MainCommandList", records the frame and hands it out.
    void PluginRender(nq::render::UniquePtr<nq::render::CommandList>& commandList, nq::render::Texture& target);
    // The lens views of the tile, each drawn into `target` and added to the
    // sum, and their average left in `target` (DepthOfField.h). The frame's
    // renderSettings_dOFIterations views (at least one) are drawn through
    // `list`, so that the barriers of each view follow the buffer uses of the
    // views before it.
    void RenderDepthOfField(nq::CommandListWrapper& list, nq::render::Texture& target);
    // One view through the camera moved by the lens offset.
    void RenderSingleFrame(nq::render::CommandList& commandList, glm::vec2 lensOffset, nq::render::Texture& target);
    // The same through the caller's wrapper: a view recorded after others in
    // one list must see their buffer uses to place its barriers.
    void RenderSingleFrame(nq::CommandListWrapper& list, glm::vec2 lensOffset, nq::render::Texture& target);
    // Clears the target to its clear value and draws nothing.
    void ClearTarget(nq::CommandListWrapper& list, nq::render::Texture& target);
    // Throws, naming the mesh, its size and the device's limit, when one of
    // the mesh's buffers (texture coordinates, positions, indices, triangle
    // data, hierarchy) would exceed the device's largest buffer.
    void CheckMeshFitsDevice() const;
    // The mesh's texture coordinates and its preparation (positions in scene
    // space, area sums, normals, hierarchy), for a mesh source.
    void UploadAndPrepareMesh(nq::CommandListWrapper& list);
};
