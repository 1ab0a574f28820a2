/*
 * Wraps the three GPU passes of depth of field. DOFSet and DOFAccumulate share one compute base
 * with 16x16x1 thread groups, a constant buffer, an input texture and a writable output texture.
 * DOFResolve is a pixel pass that reads the accumulation texture. In each pass, the root parameter
 * indexes used in SetRootParameters must match the order of DefineRootSignature, and the texture
 * names must match those declared in DeclareParametersUsing.
 */
#include "DepthOfFieldPasses.h"
#include "WireWrappers.h"

#include <PluginBase/Render/RootSignature.h>

using nq::render::DescriptorRangeType;
using nq::render::ShaderType;
using nq::render::ShaderVisibility;

// The two accumulation passes differ only by the name given to this base.
DOFAccumulatePassBase::DOFAccumulatePassBase(nq::render::Device& device, std::string_view name)
    : ComputeShaderWrapperBase(device, name, 16, 16, 1),
      mConstantsBuffer(device, "DOFConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {}

DOFAccumulatePassBase::~DOFAccumulatePassBase() = default;

// Root parameter 0 is the constants, 1 the input texture table and 2 the output texture table;
// SetRootParameters binds them by these indexes.
void DOFAccumulatePassBase::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    rootSignature.AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 1, 0, 1}}, ShaderVisibility::All);
    rootSignature.AddDescriptorTable({{DescriptorRangeType::UnorderedAccessTexture, 1, 0, 2}}, ShaderVisibility::All);
}

void DOFAccumulatePassBase::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceTexture("InputTexture", mInputTexture, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessTexture("RWTexture", mOutputTexture, ShaderType::Compute);
}

void DOFAccumulatePassBase::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    // Each pass writes its constants through its own buffer before the dispatch.
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    SetShaderResourceTexture(encoder, "InputTexture", 1, mInputTexture);
    SetUnorderedAccessTexture(encoder, "RWTexture", 2, mOutputTexture);
}

DOFSet::DOFSet(nq::render::Device& device) : DOFAccumulatePassBase(device, "DOFSet") {}

DOFSet::~DOFSet() = default;

DOFAccumulate::DOFAccumulate(nq::render::Device& device) : DOFAccumulatePassBase(device, "DOFAccumulate") {}

DOFAccumulate::~DOFAccumulate() = default;

DOFResolve::DOFResolve(nq::render::Device& device)
    : RenderShaderWrapperBase(device, "DOFResolve"),
      mConstantsBuffer(device, "DOFConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {}

DOFResolve::~DOFResolve() = default;

// Both parameters are visible to the pixel stage only, matching the single texture declared for it
// below.
void DOFResolve::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::Pixel);
    rootSignature.AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 1, 0, 1}}, ShaderVisibility::Pixel);
}

void DOFResolve::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceTexture("InputTexture", mInputTexture, ShaderType::Pixel);
}

void DOFResolve::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    SetShaderResourceTexture(encoder, "InputTexture", 1, mInputTexture);
}
