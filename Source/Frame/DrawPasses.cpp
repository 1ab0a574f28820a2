/*
 * Implements the wire draw wrappers. DrawWireBase fixes the vertex layout and owns the draw
 * constants. DrawColouredWireBase adds the effect's parameters, a sampler and the gradient
 * texture. Each concrete pass adds its root parameters in an order, and its SetRootParameters
 * binds by the index of that order. The draw constants go to both stages wherever both a vertex
 * and a pixel buffer view are added. DrawDepthBackground binds no parameters at all.
 */
#include "DrawPasses.h"
#include "WireWrappers.h"

#include <PluginBase/Render/RootSignature.h>

using nq::render::DescriptorRangeType;
using nq::render::Format;
using nq::render::ShaderType;
using nq::render::ShaderVisibility;

namespace {

// Adds one pixel-only table holding a single texture at the given shader register and binding.
void AddTextureTable(nq::render::RootSignature& rootSignature, int32_t shaderRegister, int32_t binding) {
    rootSignature.AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 1, shaderRegister, binding}},
                                     ShaderVisibility::Pixel);
}

// Adds one pixel-only table holding a single sampler.
void AddSamplerTable(nq::render::RootSignature& rootSignature, int32_t shaderRegister, int32_t binding) {
    rootSignature.AddDescriptorTable({{DescriptorRangeType::Sampler, 1, shaderRegister, binding}},
                                     ShaderVisibility::Pixel);
}

}  // namespace

DrawWireBase::DrawWireBase(nq::render::Device& device, std::string_view name)
    : RenderShaderWrapperBase(device, name),
      mConstantsBuffer(device, "DrawConstants", kPassConstantsSlotSize, kPassConstantsSlotCount) {
    // There are three float4 attributes at byte offsets 0, 16 and 32 in vertex slot 0, so a vertex
    // spans 48 bytes. This must match sizeof(Vertex), which GetVertexStride returns.
    mInputLayout = {{"POSITION", 0, Format::R32G32B32A32Float, 0, 0},
                    {"COLOR", 0, Format::R32G32B32A32Float, 0, 16},
                    {"NORMAL", 0, Format::R32G32B32A32Float, 0, 32}};
}

DrawWireBase::~DrawWireBase() = default;

DrawColouredWireBase::DrawColouredWireBase(nq::render::Device& device, std::string_view name)
    : DrawWireBase(device, name),
      mAllParametersBuffer(device, "AllParameters", kAllParametersSlotSize, kPassConstantsSlotCount) {}

DrawColouredWireBase::~DrawColouredWireBase() = default;

void DrawColouredWireBase::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    // Subclasses that bind more textures call this first, as DrawWireEnvMap does, so the gradients
    // stay declared.
    parametersUsing.UseShaderResourceTexture("_Gradients", mGradients, ShaderType::Pixel);
}

DrawWire::DrawWire(nq::render::Device& device) : DrawColouredWireBase(device, "DrawWire") {}

DrawWire::~DrawWire() = default;

// Root parameters in order: 0 vertex constants, 1 pixel parameters, 2 sampler, 3 gradients. The
// sampler table is added before the texture table, so the sampler is index 2 even though its
// binding number is 3.
void DrawWire::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 1, ShaderVisibility::Vertex);
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::Pixel);
    AddSamplerTable(rootSignature, 0, 3);
    AddTextureTable(rootSignature, 0, 2);
}

void DrawWire::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    // Index 0 is the vertex-stage view and receives the draw constants. Index 1 is the pixel-stage
    // view and receives AllParameters.
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    nq::SetRootConstant(encoder, mAllParametersBuffer, 1, mAllParameters);
    SetSampler(encoder, 2, mSampler);
    SetShaderResourceTexture(encoder, "_Gradients", 3, mGradients);
}

DrawWireEnvMap::DrawWireEnvMap(nq::render::Device& device) : DrawColouredWireBase(device, "DrawWireEnvMap") {}

DrawWireEnvMap::~DrawWireEnvMap() = default;

// Root parameters in order: 0 vertex constants, 1 pixel constants, 2 pixel parameters, 3 sampler,
// 4 gradients, 5 environment map.
void DrawWireEnvMap::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 1, ShaderVisibility::Vertex);
    rootSignature.AddConstantBufferView(1, 1, ShaderVisibility::Pixel);
    rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::Pixel);
    AddSamplerTable(rootSignature, 0, 3);
    AddTextureTable(rootSignature, 0, 2);
    AddTextureTable(rootSignature, 1, 4);
}

void DrawWireEnvMap::DeclareParametersUsing(ParametersUsing& parametersUsing) {
    DrawColouredWireBase::DeclareParametersUsing(parametersUsing);
    parametersUsing.UseShaderResourceTexture("_EnvMap", mEnvMap, ShaderType::Pixel);
}

void DrawWireEnvMap::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    // The same draw constants are bound a second time, to the pixel-stage view at index 1.
    nq::SetRootConstant(encoder, mConstantsBuffer, 1, mConstants);
    nq::SetRootConstant(encoder, mAllParametersBuffer, 2, mAllParameters);
    SetSampler(encoder, 3, mSampler);
    SetShaderResourceTexture(encoder, "_Gradients", 4, mGradients);
    SetShaderResourceTexture(encoder, "_EnvMap", 5, mEnvMap);
}

DrawWireDepth::DrawWireDepth(nq::render::Device& device) : DrawWireBase(device, "DrawWireDepth") {}

DrawWireDepth::~DrawWireDepth() = default;

// Only the draw constants are used, once for each stage. There are no textures, so
// DeclareParametersUsing declares nothing.
void DrawWireDepth::DefineRootSignature(nq::render::RootSignature& rootSignature) {
    rootSignature.AddConstantBufferView(0, 1, ShaderVisibility::Vertex);
    rootSignature.AddConstantBufferView(0, 1, ShaderVisibility::Pixel);
}

void DrawWireDepth::DeclareParametersUsing(ParametersUsing&) {}

void DrawWireDepth::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) {
    nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
    nq::SetRootConstant(encoder, mConstantsBuffer, 1, mConstants);
}

DrawDepthBackground::DrawDepthBackground(nq::render::Device& device)
    : RenderShaderWrapperBase(device, "DrawDepthBackground") {}

DrawDepthBackground::~DrawDepthBackground() = default;

// The background needs no constants, textures or samplers, so its root signature is empty.
void DrawDepthBackground::DefineRootSignature(nq::render::RootSignature&) {}

void DrawDepthBackground::DeclareParametersUsing(ParametersUsing&) {}

void DrawDepthBackground::SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase&) {}
