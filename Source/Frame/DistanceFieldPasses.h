#pragma once

// The distance field of a layer's shape, on the GPU: FindEdges sorts the
// pixels of the layer's clip atlas into inside and outside by alpha, and
// repeated JumpFloodAlgorithmStep passes (steps halving down to 1, reading
// one four-float texture and writing another) leave in every pixel the
// vector to the nearest pixel on the other side of the edge and its squared
// length. The frame does not use them; whoever does owns the wrappers, on
// one thread, like every shader wrapper.

#include "FrameRecords.h"

#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <glm/vec2.hpp>

class DistanceFieldPassBase : public nq::ComputeShaderWrapperBase {
public:
    ~DistanceFieldPassBase() override;

    nq::render::DefineSet GetDefines() override { return {}; }
    void SetConstants(const DistanceFieldConstants& constants) { mConstants = constants; }
    // Output: a four-float texture that allows unordered access.
    void SetOutputTexture(nq::render::Texture* texture) { mOutputTexture = texture; }

    // One thread per pixel of the constants' image; fails for a negative
    // width or height.
    void Dispatch(nq::CommandListWrapper& list);

protected:
    DistanceFieldPassBase(nq::render::Device& device, std::string_view name);

    void SetConstantsParameter(nq::render::GraphicsAndComputeCommandEncoderBase& encoder);

    DistanceFieldConstants mConstants;
    nq::DynamicConstantsBuffer mConstantsBuffer;
    nq::render::Texture* mOutputTexture = nullptr;
};

// (mMaxInitDist, mMaxInitDist, 2 mMaxInitDist², side) per pixel, the side 1
// where the alpha sampled at the pixel centre from the input atlas
// (described by mInTextureInfo) is above mAlphaThreshold, else 0.
class FindEdges : public DistanceFieldPassBase {
public:
    explicit FindEdges(nq::render::Device& device);
    ~FindEdges() override;

    void SetSamplerDescription(const nq::render::SamplerDescription& description) { mSampler = description; }
    // A texture array holding the image's atlas.
    void SetInputTexture(nq::render::Texture* texture) { mInputTexture = texture; }

    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    nq::render::SamplerDescription mSampler;
    nq::render::Texture* mInputTexture = nullptr;
};

// One flooding step of distance mStep from the input texture (the previous
// step's output, a four-float texture with unordered access) to the output.
class JumpFloodAlgorithmStep : public DistanceFieldPassBase {
public:
    explicit JumpFloodAlgorithmStep(nq::render::Device& device);
    ~JumpFloodAlgorithmStep() override;

    void SetInputTexture(nq::render::Texture* texture) { mInputTexture = texture; }

    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    nq::render::Texture* mInputTexture = nullptr;
};
