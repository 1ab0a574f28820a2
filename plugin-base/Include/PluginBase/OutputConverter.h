#pragma once

// One output conversion pass ("ConvertNone" or "ConvertUnmultiply"): the
// objects that draw a tile's drawn texture into the output render target,
// unchanged or un-premultiplied. Kept in the render context's cache, filled
// on first use, one object at a time, so a failure leaves what was made.

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/Render/UniquePtr.h>
#include <PluginBase/RenderUtils/GraphicsPipelineByFormat.h>

#include <memory>

namespace nq {

struct OutputConverter {
    render::UniquePtr<render::ShaderLibrary> mShaderLibrary;
    render::UniquePtr<render::Shader> mVertexShader;
    render::UniquePtr<render::Shader> mPixelShader;
    // One descriptor of the context's shader-resource heap: the drawn texture.
    render::UniquePtr<render::DescriptorRange> mTextureRange;
    render::UniquePtr<render::RootSignature> mRootSignature;
    // "CoverterConstants": float width, height of the tile.
    render::UniquePtr<render::Buffer> mConstants;
    std::unique_ptr<GraphicsPipelineByFormat> mPipeline;
};

}  // namespace nq
