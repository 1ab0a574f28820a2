#pragma once

// The test effects' draw of a picture made by a pixel shader alone: the
// shader library `shader` (built on TestPattern.hlsli) draws a strip
// of four vertices over the whole target, reading one constant buffer at b0
// that holds `constants`. The list is made on the calling thread's context
// with its descriptor heaps; what it uses lives until it has finished.
// Header-only: the plug-in libraries of the tests include it as well.

#include "ContextList.h"

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/ThreadResourcesCache.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

namespace nq::test {

template <typename Constants>
void DrawPattern(nq::render::UniquePtr<nq::render::CommandList>& list, nq::render::Device& device,
                 nq::render::Texture& target, const std::string& shader, const Constants& constants) {
    static_assert(std::is_trivially_copyable_v<Constants> && sizeof(Constants) <= 256);
    // What the draw makes; kept until its list has finished.
    struct Objects {
        nq::render::UniquePtr<nq::render::ShaderLibrary> library;
        nq::render::UniquePtr<nq::render::Shader> vertexShader;
        nq::render::UniquePtr<nq::render::Shader> pixelShader;
        nq::render::UniquePtr<nq::render::RootSignature> rootSignature;
        nq::render::UniquePtr<nq::render::GraphicsPipelineState> pipeline;
        nq::render::UniquePtr<nq::render::Buffer> constants;
        nq::render::UniquePtr<nq::render::DescriptorRange> targetRange;
    };
    const int32_t width = target.GetDescription().width;
    const int32_t height = target.GetDescription().height;
    nq::render::ThreadContext& threadContext = device.GetCurrentThreadContext();
    auto objects = std::make_shared<Objects>();
    objects->library = device.CreateShaderLibraryFromEmbeddedData(shader, {});
    objects->vertexShader = objects->library->GetShader(nq::render::ShaderType::Vertex);
    objects->pixelShader = objects->library->GetShader(nq::render::ShaderType::Pixel);
    objects->rootSignature = device.CreateRootSignature(shader);
    objects->rootSignature->AddConstantBufferView(0, nq::render::ShaderVisibility::All);
    nq::render::RenderPass& pass =
        device.GetThreadResourcesCache().GetClearRenderPass(device, target.GetDescription().format);
    nq::render::GraphicsPipelineStateDescription description;
    description.mRootSignature = objects->rootSignature.get();
    description.mVertexShader = objects->vertexShader.get();
    description.mPixelShader = objects->pixelShader.get();
    description.primitiveTopology = nq::render::PrimitiveTopology::TriangleStrip;
    description.mRenderPass = &pass;
    objects->pipeline = device.CreateGraphicsPipelineState(shader, description);
    objects->constants = device.CreateBuffer(shader + "Constants", 256, nq::render::HeapType::Upload,
                                             {nq::render::BufferUsage::Uniform},
                                             nq::render::BufferState::GenericRead, nq::render::BufferFlags::None);
    std::memcpy(objects->constants->Map(0, 0), &constants, sizeof(constants));
    objects->constants->Unmap();
    objects->targetRange =
        threadContext.GetDescriptorHeap(nq::render::DescriptorHeapType::RenderTarget).GetDescriptorRange(1);
    device.CreateRenderTargetView(*objects->targetRange, 0, target);

    list = NewContextList(threadContext, shader + "Draw");
    nq::render::GraphicsCommandEncoderDescription encoderDescription;
    encoderDescription.mRenderPass = &pass;
    encoderDescription.width = static_cast<uint32_t>(width);
    encoderDescription.height = static_cast<uint32_t>(height);
    encoderDescription.mColorAttachments = objects->targetRange.get();
    auto encoder = list->CreateGraphicsCommandEncoder(encoderDescription);
    encoder->SetViewport({0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f});
    encoder->SetScissorRect({0, 0, width, height});
    encoder->SetRootSignature(*objects->rootSignature);
    encoder->SetPipelineState(*objects->pipeline);
    encoder->SetRootConstantBufferView(0, *objects->constants, 0);
    encoder->Draw(0, 4);
    encoder->EndEncoding();
    list->AddFinishedCallback([objects] {});
}

}  // namespace nq::test
