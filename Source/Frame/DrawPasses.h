#pragma once

// The wire draws: the tubes plain with fog, with an environment-map
// reflection, as a depth pass, and the depth pass's black background. Each
// wrapper binds its embedded vertex/pixel shader pair to its root
// parameters; the frame renderer sets attachments, pipeline state, buffers
// and constants before each draw. The wrappers live in the per-thread frame
// cache and belong to its thread.

#include "FrameRecords.h"
#include "WireRecords.h"

#include <PackedParameters.h>

#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>

#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

// The vertex layout of the tube draws: Vertex records, stride 48.
class DrawWireBase : public nq::RenderShaderWrapperBase {
public:
    ~DrawWireBase() override;

    int32_t GetVertexStride() override { return static_cast<int32_t>(sizeof(Vertex)); }
    nq::render::DefineSet GetDefines() override { return {}; }

    void SetConstants(const DrawConstants& constants) { mConstants = constants; }
    const DrawConstants& GetConstants() const noexcept { return mConstants; }

protected:
    DrawWireBase(nq::render::Device& device, std::string_view name);

    DrawConstants mConstants{};
    nq::DynamicConstantsBuffer mConstantsBuffer;
};

// What the coloured tube draws read besides the draw constants: the
// effect's parameters, and the gradient texture with its sampler.
class DrawColouredWireBase : public DrawWireBase {
public:
    ~DrawColouredWireBase() override;

    void SetAllParameters(const AllParameters& parameters) { mAllParameters = parameters; }
    void SetSamplerDescription(const nq::render::SamplerDescription& description) { mSampler = description; }
    void SetGradients(nq::render::Texture* texture) { mGradients = texture; }

    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;

protected:
    DrawColouredWireBase(nq::render::Device& device, std::string_view name);

    AllParameters mAllParameters{};
    nq::DynamicConstantsBuffer mAllParametersBuffer;
    nq::render::SamplerDescription mSampler;
    nq::render::Texture* mGradients = nullptr;
};

// Tubes in their vertex colours, with fog.
class DrawWire : public DrawColouredWireBase {
public:
    explicit DrawWire(nq::render::Device& device);
    ~DrawWire() override;

    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;
};

// Tubes with the environment map reflected in them, then fog.
class DrawWireEnvMap : public DrawColouredWireBase {
public:
    explicit DrawWireEnvMap(nq::render::Device& device);
    ~DrawWireEnvMap() override;

    void SetEnvMap(nq::render::Texture* texture) { mEnvMap = texture; }

    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    nq::render::Texture* mEnvMap = nullptr;
};

// Tubes as grey levels of their distance from the camera: white at the near
// distance, black at and beyond the far one.
class DrawWireDepth : public DrawWireBase {
public:
    explicit DrawWireDepth(nq::render::Device& device);
    ~DrawWireDepth() override;

    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;
};

// Opaque black over the whole target: the far value of the depth pass.
class DrawDepthBackground : public nq::RenderShaderWrapperBase {
public:
    explicit DrawDepthBackground(nq::render::Device& device);
    ~DrawDepthBackground() override;

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;
};

// Constants of the previews (fixed by the shaders).
struct DrawObjConstants {
    glm::mat4 mWorldViewProj;
    glm::vec4 mColor;
};
static_assert(sizeof(DrawObjConstants) == 80);

struct DrawContourConstants {
    glm::vec4 mColor;
    glm::mat4 mWorldViewProj;
};
static_assert(sizeof(DrawContourConstants) == 80);

struct DrawSourceQuadConstants {
    glm::mat4 mWorldViewProj;
    ClipAtlasInfo mSourceInfo;
};
static_assert(sizeof(DrawSourceQuadConstants) == 112);

struct DrawSourceQuadDepthConstants {
    glm::mat4 mWorldView;
    glm::mat4 mWorldViewProj;
    ClipAtlasInfo mSourceInfo;
    float mZDepthNear;
    float mInvZDepthRange;
    float mPadding[2];
};
static_assert(sizeof(DrawSourceQuadDepthConstants) == 192);

// A one-colour draw of positions (float4, stride 16) with one constants
// record bound to both stages: the model and contour previews.
template <typename Constants>
class DrawPositionsBase : public nq::RenderShaderWrapperBase {
public:
    int32_t GetVertexStride() override { return 16; }
    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override {
        rootSignature.AddConstantBufferView(0, 0, nq::render::ShaderVisibility::Vertex);
        rootSignature.AddConstantBufferView(0, 0, nq::render::ShaderVisibility::Pixel);
    }
    void DeclareParametersUsing(ParametersUsing&) override {}
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override {
        nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
        nq::SetRootConstant(encoder, mConstantsBuffer, 1, mConstants);
    }

    void SetConstants(const Constants& constants) { mConstants = constants; }

protected:
    DrawPositionsBase(nq::render::Device& device, std::string_view name, std::string_view constantsName)
        : RenderShaderWrapperBase(device, name), mConstantsBuffer(device, constantsName, 256, 16) {
        mInputLayout = {{"POSITION", 0, nq::render::Format::R32G32B32A32Float, 0, 0}};
    }

private:
    Constants mConstants{};
    nq::DynamicConstantsBuffer mConstantsBuffer;
};

class DrawObj : public DrawPositionsBase<DrawObjConstants> {
public:
    explicit DrawObj(nq::render::Device& device) : DrawPositionsBase(device, "DrawObj", "DrawObjConstants") {}
};

class DrawContour : public DrawPositionsBase<DrawContourConstants> {
public:
    explicit DrawContour(nq::render::Device& device)
        : DrawPositionsBase(device, "DrawContour", "DrawContourConstants") {}
};

// The source layer as a quad in the scene (or, for the depth pass, its
// distance from the camera): six vertices from the vertex index, the
// layer's clip atlas sampled by the pixel stage.
template <typename Constants>
class DrawSourceQuadBase : public nq::RenderShaderWrapperBase {
public:
    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override {
        using nq::render::DescriptorRangeType;
        using nq::render::ShaderVisibility;
        rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::Vertex);
        rootSignature.AddConstantBufferView(0, 0, ShaderVisibility::Pixel);
        rootSignature.AddDescriptorTable({{DescriptorRangeType::Sampler, 1, 0, 2}}, ShaderVisibility::Pixel);
        rootSignature.AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 1, 0, 1}},
                                         ShaderVisibility::Pixel);
    }
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override {
        parametersUsing.UseShaderResourceTexture("SourceTexture", mSourceTexture, nq::render::ShaderType::Pixel);
    }
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override {
        nq::SetRootConstant(encoder, mConstantsBuffer, 0, mConstants);
        nq::SetRootConstant(encoder, mConstantsBuffer, 1, mConstants);
        SetSampler(encoder, 2, mSampler);
        SetShaderResourceTexture(encoder, "SourceTexture", 3, mSourceTexture);
    }

    void SetConstants(const Constants& constants) { mConstants = constants; }
    void SetSamplerDescription(const nq::render::SamplerDescription& description) { mSampler = description; }
    void SetSourceTexture(nq::render::Texture* texture) { mSourceTexture = texture; }

protected:
    DrawSourceQuadBase(nq::render::Device& device, std::string_view name, std::string_view constantsName)
        : RenderShaderWrapperBase(device, name), mConstantsBuffer(device, constantsName, 256, 16) {}

private:
    Constants mConstants{};
    nq::DynamicConstantsBuffer mConstantsBuffer;
    nq::render::SamplerDescription mSampler;
    nq::render::Texture* mSourceTexture = nullptr;
};

class DrawSourceQuad : public DrawSourceQuadBase<DrawSourceQuadConstants> {
public:
    explicit DrawSourceQuad(nq::render::Device& device)
        : DrawSourceQuadBase(device, "DrawSourceQuad", "DrawSourceQuadConstants") {}
};

class DrawSourceQuadDepth : public DrawSourceQuadBase<DrawSourceQuadDepthConstants> {
public:
    explicit DrawSourceQuadDepth(nq::render::Device& device)
        : DrawSourceQuadBase(device, "DrawSourceQuadDepth", "DrawSourceQuadDepthConstants") {}
};
