/*
 * Sets up the GPU compute passes used to build a linear BVH (triangle centroids, Morton codes,
 * leaf node setup and hierarchy linking) as table-driven BufferPassWrapper subclasses, and a
 * hand-written index-filling pass. Each BufferPassWrapper constructor passes a kernel name, the
 * name of its constants struct and a slot list that says which named buffers the kernel reads or
 * writes. SetIndexesWrapped instead builds its own root signature and bindings, and mIndirect
 * switches it between a count passed as a root constant and a count read on the GPU from
 * mCountBuffer. All four of its overrides branch on mIndirect, so that flag must not change
 * between compiling the shader and binding its parameters.
 */
#include <PluginBase/RenderUtils/LBVHWrappers.h>

using Access = nq::BufferSlotDescription::Access;
using nq::render::ShaderType;
using nq::render::ShaderVisibility;

// Reads the _Positions buffer and writes two outputs, _Indexes and _OutCentroids, so one dispatch
// fills both.
ComputeTriangleCentroids::ComputeTriangleCentroids(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeTriangleCentroids", 256, "ComputeTriangleCentroidsConstants",
                        {{Access::Read, 0, 2, "_Positions"},
                         {Access::Write, 0, 1, "_Indexes"},
                         {Access::Write, 1, 3, "_OutCentroids"}}) {}

ComputeTriangleCentroids::~ComputeTriangleCentroids() = default;

// Combines each position with the scene bounds in _InAABBMinMax to produce one Morton code per
// primitive in _OutMortonCodes.
ComputeMortonCodes::ComputeMortonCodes(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeMortonCodes", 256, "CountConstants",
                        {{Access::Read, 0, 1, "_InPositions"},
                         {Access::Read, 1, 2, "_InAABBMinMax"},
                         {Access::Write, 0, 3, "_OutMortonCodes"}}) {}

ComputeMortonCodes::~ComputeMortonCodes() = default;

// Builds the node buffer from the sorted primitive order and the per-triangle AABBs. It must run
// after the sort and before ComputeLBVHHierarchy, which updates the same nodes.
ComputeLBVHInitNodes::ComputeLBVHInitNodes(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeLBVHInitNodes", 256, "LBVHBuildConstants",
                        {{Access::Read, 0, 1, "_InSortedPrimitiveIndexes"},
                         {Access::Read, 1, 2, "_InTriangleAABBs"},
                         {Access::Write, 0, 3, "_OutLBVHNodes"}}) {}

ComputeLBVHInitNodes::~ComputeLBVHInitNodes() = default;

// The nodes are one write slot that the kernel reads and updates in place, as its _InOut name
// says. The only read input is the sorted Morton codes.
ComputeLBVHHierarchy::ComputeLBVHHierarchy(nq::render::Device& device)
    : BufferPassWrapper(device, "ComputeLBVHHierarchy", 256, "LBVHBuildConstants",
                        {{Access::Read, 0, 1, "_InSortedMortonCodes"}, {Access::Write, 0, 2, "_InOutLBVHNodes"}}) {}

ComputeLBVHHierarchy::~ComputeLBVHHierarchy() = default;

SetIndexesWrapped::SetIndexesWrapped(nq::render::Device& device)
    : ComputeShaderWrapperBase(device, "SetIndexesWrapped", 256, 1, 1),
      mConstantsBuffer(device, "SetIndexesWrappedConstants", 256, 16) {}

SetIndexesWrapped::~SetIndexesWrapped() = default;

// The NQ_INDIRECT define selects the shader variant that reads its count from a buffer. An empty
// set selects the variant that reads the count from constants.
nq::render::DefineSet SetIndexesWrapped::GetDefines() {
    if (mIndirect) {
        return {"NQ_INDIRECT=1"};
    }
    return {};
}

// The count comes in as a shader resource in indirect mode and as a constant buffer otherwise.
// Both use register 0 with the same visibility, so only the view kind changes.
void SetIndexesWrapped::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddUnorderedAccessBufferView(0, 1, ShaderVisibility::All);
    if (mIndirect) {
        rootSignature.AddShaderResourceBufferView(0, 0, ShaderVisibility::All);
    } else {
        rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    }
}

// The count buffer is declared only in indirect mode. In direct mode the count is a constant and
// needs no state transition.
void SetIndexesWrapped::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    if (mIndirect) {
        parametersUsing.UseShaderResourceBuffer("CountBuffer", mCountBuffer, ShaderType::Compute);
    }
    parametersUsing.UseUnorderedAccessBuffer("Indexes", mIndexes, ShaderType::Compute);
}

// The second parameter holds either the count buffer or the root constant, depending on mIndirect.
// This matches the choice made in DefineRootSignature.
void SetIndexesWrapped::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    SetUnorderedAccessBuffer(encoder, "Indexes", 0, mIndexes, mIndexesOffset);
    if (mIndirect) {
        SetShaderResourceBuffer(encoder, "CountBuffer", 1, mCountBuffer, mCountBufferOffset);
    } else {
        // In direct mode the count is packed into SetIndexesWrappedConstants and uploaded through
        // mConstantsBuffer on every call, so mCount is read when the pass is bound.
        nq::SetRootConstant(encoder, mConstantsBuffer, 1, SetIndexesWrappedConstants{mCount});
    }
}
