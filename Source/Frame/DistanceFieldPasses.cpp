/*
 * Implements the distance-field compute wrappers. The shared base owns the pass constants and
 * their dynamic constants buffer, and it dispatches one thread per pixel in 16 × 16 groups.
 * FindEdges binds a sampler, a sampled input texture and an unordered-access output.
 * JumpFloodAlgorithmStep binds two unordered-access textures, so each step reads one texture and
 * writes the other. In each subclass, the order of the DefineRootSignature calls fixes the root
 * parameter indices that its SetRootParameters passes. The constants are always at index 0.
 */
#include "DistanceFieldPasses.h"
#include "WireWrappers.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Render/RootSignature.h>

using nq::render::DescriptorRangeType;
using nq::render::ShaderType;
using nq::render::ShaderVisibility;

namespace {

// Threads per group along x and y, given to the base constructor with a depth of 1.
constexpr int32_t kGroupSize = 16;

}  // namespace

DistanceFieldPassBase::DistanceFieldPassBase(nq::render::Device& device, std::string_view name)
    : ComputeShaderWrapperBase(device, name, kGroupSize, kGroupSize, 1),
      mConstantsBuffer(device, "DistanceFieldConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {}

DistanceFieldPassBase::~DistanceFieldPassBase() = default;

// Call this after SetConstants, because the dispatch size is read from mConstants, not from the
// textures.
void DistanceFieldPassBase::Dispatch(nq::CommandListWrapper& list) {
    if (mConstants.mWidth < 0 || mConstants.mHeight < 0) {
        NQ_THROW("Invalid image size of {} x {} for the pass {}", mConstants.mWidth, mConstants.mHeight, GetName());
    }
    // The base receives the width × height × 1 thread count; the group size was fixed at
    // construction.
    ComputeShaderWrapperBase::Dispatch(list, mConstants.mWidth, mConstants.mHeight, 1);
}

void DistanceFieldPassBase::SetConstantsParameter(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    // Writes mConstants through mConstantsBuffer to root parameter 0, which is the constant buffer
    // view that every subclass adds first.
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
}

FindEdges::FindEdges(nq::render::Device& device) : DistanceFieldPassBase(device, "FindEdges") {}

FindEdges::~FindEdges() = default;

// Root parameters in order: 0 constants, 1 sampler, 2 input texture, 3 output texture. The last
// number of each range equals that index, and SetRootParameters uses the same indices.
void FindEdges::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    rootSignature.AddDescriptorTable({{DescriptorRangeType::Sampler, 1, 0, 1}}, ShaderVisibility::All);
    rootSignature.AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 1, 0, 2}}, ShaderVisibility::All);
    rootSignature.AddDescriptorTable({{DescriptorRangeType::UnorderedAccessTexture, 1, 0, 3}}, ShaderVisibility::All);
}

void FindEdges::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseShaderResourceTexture("_InTexture", mInputTexture, ShaderType::Compute);
    parametersUsing.UseUnorderedAccessTexture("_OutTexture", mOutputTexture, ShaderType::Compute);
}

void FindEdges::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    SetConstantsParameter(encoder);
    SetSampler(encoder, 1, mSampler);
    SetShaderResourceTexture(encoder, "_InTexture", 2, mInputTexture);
    SetUnorderedAccessTexture(encoder, "_OutTexture", 3, mOutputTexture);
}

JumpFloodAlgorithmStep::JumpFloodAlgorithmStep(nq::render::Device& device)
    : DistanceFieldPassBase(device, "JumpFloodAlgorithmStep") {}

JumpFloodAlgorithmStep::~JumpFloodAlgorithmStep() = default;

void JumpFloodAlgorithmStep::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    rootSignature.AddDescriptorTable({{DescriptorRangeType::UnorderedAccessTexture, 1, 0, 1}}, ShaderVisibility::All);
    // The input texture is unordered-access register 0 and the output is register 1. Both tables
    // are unordered access, so each step reads the previous step's four-float result without a
    // shader-resource view.
    rootSignature.AddDescriptorTable({{DescriptorRangeType::UnorderedAccessTexture, 1, 1, 2}}, ShaderVisibility::All);
}

void JumpFloodAlgorithmStep::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    parametersUsing.UseUnorderedAccessTexture("_InTexture", mInputTexture, ShaderType::Compute);
    // Both textures are declared as unordered access, so a ping-pong caller can swap the same two
    // textures between steps.
    parametersUsing.UseUnorderedAccessTexture("_OutTexture", mOutputTexture, ShaderType::Compute);
}

void JumpFloodAlgorithmStep::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    SetConstantsParameter(encoder);
    SetUnorderedAccessTexture(encoder, "_InTexture", 1, mInputTexture);
    SetUnorderedAccessTexture(encoder, "_OutTexture", 2, mOutputTexture);
}
