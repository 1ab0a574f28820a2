/*
 * Implements the two hierarchy debug line draws on a shared base. The base declares one constants
 * view and three vertex-stage buffers, and binds whatever the header's setters last stored. Each
 * subclass only works out how many vertices and instances to draw from mTrianglesCount.
 */
#include "HierarchyDraws.h"
#include "WireWrappers.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/RootSignature.h>

#include <limits>

using nq::render::ShaderType;
using nq::render::ShaderVisibility;

namespace {

// Vertices or instances of a draw, which the device counts in 32 bits.
uint32_t DrawCount(uint64_t count, std::string_view what) {
    // A count above 4,294,967,295 throws instead of being cut to 32 bits; 2^32, for example, would
    // otherwise become 0.
    if (count > std::numeric_limits<uint32_t>::max()) {
        NQ_THROW("Too many {} for one debug draw: {}", what, count);
    }
    return static_cast<uint32_t>(count);
}

}  // namespace

DrawLBVHBase::DrawLBVHBase(nq::render::Device& device, std::string_view name)
    : RenderShaderWrapperBase(device, name),
      mConstantsBuffer(device, "DrawLBVHConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {
    // With a line list every two vertices make one segment, which is why a box takes 24 vertices
    // for its twelve edges and a triangle takes 6 for its three.
    mPipelineSettings.primitiveTopology = nq::render::PrimitiveTopology::LineList;
}

DrawLBVHBase::~DrawLBVHBase() = default;

void DrawLBVHBase::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::Vertex);
    rootSignature.AddShaderResourceBufferView(0, 2, ShaderVisibility::Vertex);
    rootSignature.AddShaderResourceBufferView(1, 3, ShaderVisibility::Vertex);
    rootSignature.AddShaderResourceBufferView(2, 4, ShaderVisibility::Vertex);
}

void DrawLBVHBase::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceBuffer("_ObjModelIndexes", mIndexes.buffer, ShaderType::Vertex);
    parametersUsing.UseShaderResourceBuffer("_ObjModelPositions", mPositions.buffer, ShaderType::Vertex);
    parametersUsing.UseShaderResourceBuffer("_ObjModelLBVHNodes", mNodes.buffer, ShaderType::Vertex);
}

// Slots 0 to 3 follow the order in which DefineRootSignature adds the views, so the two methods
// change together.
void DrawLBVHBase::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    SetShaderResourceBuffer(encoder, "_ObjModelIndexes", 1, mIndexes.buffer, mIndexes.offset);
    SetShaderResourceBuffer(encoder, "_ObjModelPositions", 2, mPositions.buffer, mPositions.offset);
    SetShaderResourceBuffer(encoder, "_ObjModelLBVHNodes", 3, mNodes.buffer, mNodes.offset);
}

DrawLBVH::DrawLBVH(nq::render::Device& device) : DrawLBVHBase(device, "DrawLBVH") {}

DrawLBVH::~DrawLBVH() = default;

void DrawLBVH::DrawHierarchy(nq::CommandListWrapper& list) {
    const uint64_t n = GetConstants().mTrianglesCount;
    // The zero case is needed because 2 * 0 - 1 in uint64_t would wrap to a huge count. For n = 4
    // there are 7 nodes, so 9 instances of 24 vertices are drawn.
    const uint64_t nodes = n == 0 ? 0 : 2 * n - 1;
    DrawInstanced(list, 0, kVerticesPerBox, 0, DrawCount(2 + nodes, "hierarchy boxes"));
}

DrawLBVHTriangles::DrawLBVHTriangles(nq::render::Device& device) : DrawLBVHBase(device, "DrawLBVHTriangles") {}

DrawLBVHTriangles::~DrawLBVHTriangles() = default;

void DrawLBVHTriangles::DrawTriangles(nq::CommandListWrapper& list) {
    const uint64_t n = GetConstants().mTrianglesCount;
    // With no triangles nothing is recorded.
    if (n == 0) {
        return;
    }
    // For n = 3 this gives 18 vertices.
    Draw(list, 0, DrawCount(kVerticesPerTriangle * n, "triangle vertices"));
}
