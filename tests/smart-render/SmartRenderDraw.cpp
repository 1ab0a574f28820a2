// The test effect's draw: the pattern of shaders/Pattern.hlsl over the whole
// target when asked for, else nothing (the base then clears the tile). Every
// call records what the tile's context said.

#include "SmartRenderPlugin.h"

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/ThreadResourcesCache.h>

#include <cstring>
#include <memory>

namespace smartrender {

namespace {

// What the pattern draw makes; kept until its list has finished.
struct PatternObjects {
    nq::render::UniquePtr<nq::render::ShaderLibrary> library;
    nq::render::UniquePtr<nq::render::Shader> vertexShader;
    nq::render::UniquePtr<nq::render::Shader> pixelShader;
    nq::render::UniquePtr<nq::render::RootSignature> rootSignature;
    nq::render::UniquePtr<nq::render::GraphicsPipelineState> pipeline;
    nq::render::UniquePtr<nq::render::Buffer> constants;
    nq::render::UniquePtr<nq::render::DescriptorRange> targetRange;
};

}  // namespace

void SmartRenderPlugin::Draw(nq::render::UniquePtr<nq::render::CommandList>& list, nq::render::Device& device,
                             nq::DrawContext& context, nq::render::Texture& target) {
    TileRecord record;
    record.output = context.mOutputInfo;
    record.msaa = context.mMSAA;
    record.targetWidth = target.GetDescription().width;
    record.targetHeight = target.GetDescription().height;
    record.targetFormat = target.GetDescription().format;
    record.clips.insert(context.mClipsTextures.begin(), context.mClipsTextures.end());
    record.inputContents = context.mInputContents ? context.mInputContents->size() : 0;
    RecordTile(std::move(record));
    if (!Get().drawPattern) {
        return;
    }

    nq::render::ThreadContext& threadContext = device.GetCurrentThreadContext();
    auto objects = std::make_shared<PatternObjects>();
    objects->library = device.CreateShaderLibraryFromEmbeddedData("Pattern", {});
    objects->vertexShader = objects->library->GetShader(nq::render::ShaderType::Vertex);
    objects->pixelShader = objects->library->GetShader(nq::render::ShaderType::Pixel);
    objects->rootSignature = device.CreateRootSignature("Pattern");
    objects->rootSignature->AddConstantBufferView(0, nq::render::ShaderVisibility::All);
    nq::render::RenderPass& pass =
        device.GetThreadResourcesCache().GetClearRenderPass(device, target.GetDescription().format);
    nq::render::GraphicsPipelineStateDescription description;
    description.mRootSignature = objects->rootSignature.get();
    description.mVertexShader = objects->vertexShader.get();
    description.mPixelShader = objects->pixelShader.get();
    description.primitiveTopology = nq::render::PrimitiveTopology::TriangleStrip;
    description.mRenderPass = &pass;
    objects->pipeline = device.CreateGraphicsPipelineState("Pattern", description);
    objects->constants = device.CreateBuffer("PatternConstants", 256, nq::render::HeapType::Upload,
                                             {nq::render::BufferUsage::Uniform},
                                             nq::render::BufferState::GenericRead, nq::render::BufferFlags::None);
    const int32_t constants[4] = {context.mOutputInfo.mPivotX, context.mOutputInfo.mPivotY, context.mMSAA ? 2 : 1,
                                  0};
    std::memcpy(objects->constants->Map(0, 0), constants, sizeof(constants));
    objects->constants->Unmap();
    objects->targetRange =
        threadContext.GetDescriptorHeap(nq::render::DescriptorHeapType::RenderTarget).GetDescriptorRange(1);
    device.CreateRenderTargetView(*objects->targetRange, 0, target);

    list = threadContext.mCommandQueue->CreateCommandList("PatternDraw");
    list->SetDescriptorHeaps(
        threadContext.GetDescriptorHeap(nq::render::DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess),
        &threadContext.GetDescriptorHeap(nq::render::DescriptorHeapType::Sampler));
    nq::render::GraphicsCommandEncoderDescription encoderDescription;
    encoderDescription.mRenderPass = &pass;
    encoderDescription.width = static_cast<uint32_t>(record.targetWidth);
    encoderDescription.height = static_cast<uint32_t>(record.targetHeight);
    encoderDescription.mColorAttachments = objects->targetRange.get();
    auto encoder = list->CreateGraphicsCommandEncoder(encoderDescription);
    encoder->SetViewport({0.0f, 0.0f, float(record.targetWidth), float(record.targetHeight), 0.0f, 1.0f});
    encoder->SetScissorRect({0, 0, record.targetWidth, record.targetHeight});
    encoder->SetRootSignature(*objects->rootSignature);
    encoder->SetPipelineState(*objects->pipeline);
    encoder->SetRootConstantBufferView(0, *objects->constants, 0);
    encoder->Draw(0, 4);
    encoder->EndEncoding();
    list->AddFinishedCallback([objects] {});
}

}  // namespace smartrender
