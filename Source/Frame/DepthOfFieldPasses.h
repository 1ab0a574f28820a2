#pragma once

// The GPU passes of depth of field. Each lens view of a tile is drawn into
// the tile's target; DOFSet copies the first view into the float
// accumulation texture, DOFAccumulate adds every further one, and DOFResolve
// draws the average back into the target.
//
// The target holds premultiplied colour (the plug-in base un-premultiplies
// on output where the host asks for it), so views are summed as they are.
// The resolve is a draw rather than a compute pass: a render target of any
// format the effect draws in (8-bit, 16-bit, half and full float) can be its
// colour attachment, while a storage image of those formats would need the
// device's format-less or extended storage-image features.
//
// Same ownership and thread rules as every shader wrapper: the wrappers live
// in the per-thread frame cache.

#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>

#include <cstdint>
#include <string_view>

// The constants of the three passes (fixed by the shaders): the tile size,
// and 1 / the number of views.
struct DOFConstants {
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    float mInvFramesCount = 1.0f;
};
static_assert(sizeof(DOFConstants) == 12);

// One thread per pixel of the tile: reads the input texture (a view), writes
// the four-float output texture (the accumulation).
class DOFAccumulatePassBase : public nq::ComputeShaderWrapperBase {
public:
    ~DOFAccumulatePassBase() override;

    void SetConstants(const DOFConstants& constants) { mConstants = constants; }
    void SetInputTexture(nq::render::Texture* texture) { mInputTexture = texture; }
    void SetOutputTexture(nq::render::Texture* texture) { mOutputTexture = texture; }

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

protected:
    DOFAccumulatePassBase(nq::render::Device& device, std::string_view name);

private:
    DOFConstants mConstants;
    nq::DynamicConstantsBuffer mConstantsBuffer;
    nq::render::Texture* mInputTexture = nullptr;
    nq::render::Texture* mOutputTexture = nullptr;
};

// Output = input: the first view.
class DOFSet : public DOFAccumulatePassBase {
public:
    explicit DOFSet(nq::render::Device& device);
    ~DOFSet() override;
};

// Output += input: every further view.
class DOFAccumulate : public DOFAccumulatePassBase {
public:
    explicit DOFAccumulate(nq::render::Device& device);
    ~DOFAccumulate() override;
};

// Draws the accumulation times 1 / the number of views into the colour
// attachment, pixel for pixel over the viewport; the caller sets the
// attachment, viewport and scissor.
class DOFResolve : public nq::RenderShaderWrapperBase {
public:
    explicit DOFResolve(nq::render::Device& device);
    ~DOFResolve() override;

    void SetConstants(const DOFConstants& constants) { mConstants = constants; }
    void SetInputTexture(nq::render::Texture* texture) { mInputTexture = texture; }

    nq::render::DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(nq::render::RootSignature& rootSignature) override;
    void DeclareParametersUsing(ParametersUsing& parametersUsing) override;
    void SetRootParameters(nq::render::GraphicsAndComputeCommandEncoderBase& encoder) override;

private:
    DOFConstants mConstants;
    nq::DynamicConstantsBuffer mConstantsBuffer;
    nq::render::Texture* mInputTexture = nullptr;
};
