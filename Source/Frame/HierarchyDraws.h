#pragma once

// The bounding-volume debug view of a mesh source: the boxes of one level
// of the mesh's hierarchy with a test point and the mesh point closest to
// it (DrawLBVH), and the mesh's triangles with the one holding that point
// picked out (DrawLBVHTriangles). Both draw lines from the vertex index
// alone, reading the prepared mesh buffers and the hierarchy's nodes; the
// caller sets attachments, viewport, scissor and buffers. The wrappers live
// in the per-thread frame cache and belong to its thread.

#include "FrameRecords.h"

#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

// The mesh and hierarchy buffers read by the vertex stage: uint indices,
// float4 positions and LBVHNode records.
class DrawLBVHBase : public nq::RenderShaderWrapperBase {
public:
    ~DrawLBVHBase() override;

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

    void SetConstants(const DrawLBVHConstants& constants) { mConstants = constants; }
    const DrawLBVHConstants& GetConstants() const noexcept { return mConstants; }
    void SetIndexes(nq::render::Buffer* buffer, int32_t offset) { mIndexes = {buffer, offset}; }
    void SetPositions(nq::render::Buffer* buffer, int32_t offset) { mPositions = {buffer, offset}; }
    void SetNodes(nq::render::Buffer* buffer, int32_t offset) { mNodes = {buffer, offset}; }

protected:
    DrawLBVHBase(nq::render::Device& device, std::string_view name);

private:
    struct BufferBinding {
        nq::render::Buffer* buffer = nullptr;
        int32_t offset = 0;
    };

    DrawLBVHConstants mConstants;
    nq::DynamicConstantsBuffer mConstantsBuffer;
    BufferBinding mIndexes;
    BufferBinding mPositions;
    BufferBinding mNodes;
};

class DrawLBVH : public DrawLBVHBase {
public:
    static constexpr uint32_t kVerticesPerBox = 24;  // twelve edges

    explicit DrawLBVH(nq::render::Device& device);
    ~DrawLBVH() override;

    // The two point markers, then the boxes of the constants' level among
    // the 2 n - 1 nodes of a hierarchy over n = mTrianglesCount triangles.
    void DrawHierarchy(nq::CommandListWrapper& list);
};

class DrawLBVHTriangles : public DrawLBVHBase {
public:
    static constexpr uint32_t kVerticesPerTriangle = 6;  // three edges

    explicit DrawLBVHTriangles(nq::render::Device& device);
    ~DrawLBVHTriangles() override;

    // The outlines of the constants' mTrianglesCount triangles.
    void DrawTriangles(nq::CommandListWrapper& list);
};
