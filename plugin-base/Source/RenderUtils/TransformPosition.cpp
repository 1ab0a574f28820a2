/*
 * A compute wrapper that transforms positions using a root constant buffer. It works either in
 * place on one read-write buffer, or from an input buffer into a separate output buffer. mInPlace
 * chooses the shader variant through its define. The flag must agree across the root signature,
 * the declared uses and the bound parameters, because registers 1 and 2 change meaning between the
 * two modes.
 */
#include <PluginBase/RenderUtils/TransformPosition.h>

using nq::render::ShaderType;
using nq::render::ShaderVisibility;

TransformPosition::TransformPosition(nq::render::Device& device)
    : ComputeShaderWrapperBase(device, "TransformPosition", 256, 1, 1),
      mConstantsBuffer(device, "TransformPositionConstants", 256, 16) {}

TransformPosition::~TransformPosition() = default;

nq::render::DefineSet TransformPosition::GetDefines() {
    if (mInPlace) {
        return {"NQ_MODIFY_POSITION=1"};
    }
    return {};
}

// Slot 0 always holds the constants. In place, the read-write buffer takes slot 1; otherwise the
// input takes slot 1 and the output slot 2. These slots match the root indices used in
// SetRootParameters.
void TransformPosition::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    if (mInPlace) {
        rootSignature.AddUnorderedAccessBufferView(0, 1, ShaderVisibility::All);
    } else {
        rootSignature.AddShaderResourceBufferView(0, 1, ShaderVisibility::All);
        rootSignature.AddUnorderedAccessBufferView(0, 2, ShaderVisibility::All);
    }
}

// Feeds ParametersUsing so that the buffers reach a read or unordered-access state for the compute
// stage before the dispatch.
void TransformPosition::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    if (mInPlace) {
        parametersUsing.UseUnorderedAccessBuffer("_RWBuffer", mReadWriteBuffer, ShaderType::Compute);
    } else {
        parametersUsing.UseShaderResourceBuffer("_InBuffer", mInputBuffer, ShaderType::Compute);
        parametersUsing.UseUnorderedAccessBuffer("_OutBuffer", mOutputBuffer, ShaderType::Compute);
    }
}

void TransformPosition::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    if (mInPlace) {
        SetUnorderedAccessBuffer(encoder, "_RWBuffer", 1, mReadWriteBuffer, mReadWriteOffset);
    } else {
        SetShaderResourceBuffer(encoder, "_InBuffer", 1, mInputBuffer, mInputOffset);
        SetUnorderedAccessBuffer(encoder, "_OutBuffer", 2, mOutputBuffer, mOutputOffset);
    }
}
