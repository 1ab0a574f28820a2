/*
 * Records graphics draws from state set on the wrapper: color, depth and stencil attachments,
 * vertex and index buffers, pipeline settings, viewport and scissor. Each draw call first runs
 * PrepareDraw, which declares the subclass's parameters, transitions the buffers and attachments,
 * and applies those transitions together. CreateGraphicsCommandEncoder then checks the
 * attachments, fetches or builds cached GPU objects, creates or reuses descriptor views, and
 * returns an open encoder. Cached objects sit in three levels: the shader variant key, then the
 * render pass description text, then the pipeline description text. Each level is built only on a
 * miss.
 */
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

namespace nq {

using render::BufferState;
using render::LoadAction;
using render::PipelineStage;
using render::TextureState;

RenderShaderWrapperBase::RenderShaderWrapperBase(render::Device& device, std::string_view name)
    : ShaderWrapperBase(device, name) {}

RenderShaderWrapperBase::~RenderShaderWrapperBase() = default;

// Depth and stencil both go to DepthWrite, even when they share one texture.
void RenderShaderWrapperBase::TransitionAttachments(CommandListWrapper& list) {
    for (const auto& attachment : mColorAttachments) {
        list.TransitionTexture(attachment.mTexture, TextureState::RenderTarget);
    }
    if (mDepthAttachment != nullptr) {
        list.TransitionTexture(mDepthAttachment->mTexture, TextureState::DepthWrite);
    }
    if (mStencilAttachment != nullptr) {
        list.TransitionTexture(mStencilAttachment->mTexture, TextureState::DepthWrite);
    }
}

// Transitions are collected in parametersUsing and issued together by Apply. The indirect argument
// buffer, when present, goes to the IndirectArgument state.
void RenderShaderWrapperBase::PrepareDraw(CommandListWrapper& list, render::Buffer* arguments) {
    ParametersUsing parametersUsing(list);
    DeclareParametersUsing(parametersUsing);
    if (mVertexBuffer != nullptr) {
        list.TransitionBuffer(mVertexBuffer, BufferState::GenericRead, PipelineStage::VertexInput);
    }
    if (mIndexBuffer != nullptr) {
        list.TransitionBuffer(mIndexBuffer, BufferState::GenericRead, PipelineStage::VertexInput);
    }
    TransitionAttachments(list);
    if (arguments != nullptr) {
        list.TransitionBuffer(arguments, BufferState::IndirectArgument, PipelineStage::DrawIndirect);
    }
    parametersUsing.Apply();
}

// Declares no subclass parameters and binds no pipeline. Opening and ending the encoder only runs
// the render pass with the load actions and clear values from BuildRenderPassDescription.
void RenderShaderWrapperBase::Clear(CommandListWrapper& list) {
    ParametersUsing parametersUsing(list);
    TransitionAttachments(list);
    parametersUsing.Apply();
    auto encoder = CreateGraphicsCommandEncoder(list, false);
    encoder->EndEncoding();
}

// Each draw method follows the same order: prepare, open the encoder with the pipeline bound,
// record one draw, end encoding.
void RenderShaderWrapperBase::Draw(CommandListWrapper& list, uint32_t startVertex, uint32_t vertexCount) {
    PrepareDraw(list, nullptr);
    auto encoder = CreateGraphicsCommandEncoder(list, true);
    encoder->Draw(startVertex, vertexCount);
    encoder->EndEncoding();
}

void RenderShaderWrapperBase::DrawInstanced(CommandListWrapper& list, uint32_t startVertex, uint32_t vertexCount,
                                            uint32_t startInstance, uint32_t instanceCount) {
    PrepareDraw(list, nullptr);
    auto encoder = CreateGraphicsCommandEncoder(list, true);
    encoder->DrawInstanced(startVertex, vertexCount, startInstance, instanceCount);
    encoder->EndEncoding();
}

void RenderShaderWrapperBase::DrawIndexed(CommandListWrapper& list, uint32_t startIndex, uint32_t indexCount) {
    PrepareDraw(list, nullptr);
    auto encoder = CreateGraphicsCommandEncoder(list, true);
    encoder->DrawIndexed(startIndex, indexCount);
    encoder->EndEncoding();
}

void RenderShaderWrapperBase::DrawIndexedIndirect(CommandListWrapper& list, render::Buffer& arguments,
                                                  int32_t offset) {
    PrepareDraw(list, &arguments);
    auto encoder = CreateGraphicsCommandEncoder(list, true);
    encoder->DrawIndexedInstancedIndirect(arguments, offset);
    encoder->EndEncoding();
}

// Each attachment's initial state is the texture's current state, read after TransitionAttachments
// when called from a draw. That state is part of the pass key, so attachments in other states get
// their own cached render pass. Clear values are copied only when loadAction is Clear.
render::RenderPassDescription RenderShaderWrapperBase::BuildRenderPassDescription() const {
    render::RenderPassDescription description;
    description.colorAttachmentCount = static_cast<int32_t>(mColorAttachments.size());
    for (size_t i = 0; i < mColorAttachments.size(); ++i) {
        const auto& attachment = mColorAttachments[i];
        auto& target = description.colorAttachments.at(i);
        target.format = attachment.mTexture->GetDescription().format;
        target.loadAction = static_cast<LoadAction>(attachment.loadAction);
        target.finalState = static_cast<TextureState>(attachment.finalState);
        target.initialState = attachment.mTexture->GetState();
        if (target.loadAction == LoadAction::Clear) {
            target.clearColor = attachment.mTexture->GetDescription().clearColor;
        }
    }
    if (mDepthAttachment != nullptr) {
        auto& target = description.depthAttachment;
        target.format = mDepthAttachment->mTexture->GetDescription().format;
        target.loadAction = static_cast<LoadAction>(mDepthAttachment->loadAction);
        target.finalState = static_cast<TextureState>(mDepthAttachment->finalState);
        target.initialState = mDepthAttachment->mTexture->GetState();
        if (target.loadAction == LoadAction::Clear) {
            target.clearDepth = mDepthAttachment->mTexture->GetDescription().clearDepth;
        }
    }
    if (mStencilAttachment != nullptr) {
        auto& target = description.stencilAttachment;
        target.format = mStencilAttachment->mTexture->GetDescription().format;
        target.loadAction = static_cast<LoadAction>(mStencilAttachment->loadAction);
        target.finalState = static_cast<TextureState>(mStencilAttachment->finalState);
        target.initialState = mStencilAttachment->mTexture->GetState();
        if (target.loadAction == LoadAction::Clear) {
            target.clearStencil = mStencilAttachment->mTexture->GetDescription().clearStencil;
        }
    }
    return description;
}

// On a variant miss, builds the shader library from GetName and GetDefines, and a root signature
// filled by DefineRootSignature. Render passes are cached per variant and pipelines per render
// pass, so changing the defines, the attachment setup or the pipeline settings each adds a new
// entry instead of replacing one.
RenderShaderWrapperBase::PassObjects RenderShaderWrapperBase::GetPassObjects(
    const render::RenderPassDescription& description) {
    auto& device = GetDevice();
    const std::string variantKey = GetVariantKey();
    auto variant = mRenderVariants.find(variantKey);
    if (variant == mRenderVariants.end()) {
        GraphicsPipelineObjects objects;
        objects.mShaderLibrary = device.CreateShaderLibraryFromEmbeddedData(GetName(), GetDefines());
        objects.mVertexShader = objects.mShaderLibrary->GetShader(render::ShaderType::Vertex);
        objects.mPixelShader = objects.mShaderLibrary->GetShader(render::ShaderType::Pixel);
        objects.mRootSignature = device.CreateRootSignature(GetName() + "RootSignature");
        DefineRootSignature(*objects.mRootSignature);
        variant = mRenderVariants.emplace(variantKey, std::move(objects)).first;
    }
    auto& objects = variant->second;

    const std::string passKey = GetRenderPassDescriptionText(description);
    auto pass = objects.mRenderPasses.find(passKey);
    if (pass == objects.mRenderPasses.end()) {
        RenderPassObjects passObjects;
        passObjects.mRenderPass = device.CreateRenderPass(GetName() + "RenderPass", description);
        pass = objects.mRenderPasses.emplace(passKey, std::move(passObjects)).first;
    }
    auto& passObjects = pass->second;

    const std::string pipelineKey = GetPipelineDescriptionText();
    auto pipeline = passObjects.mPipelines.find(pipelineKey);
    if (pipeline == passObjects.mPipelines.end()) {
        // The stored settings are copied, then completed with the input layout and with pointers
        // to the cached shaders, root signature and render pass.
        render::GraphicsPipelineStateDescription settings = mPipelineSettings;
        settings.inputElements = mInputLayout;
        settings.mRootSignature = objects.mRootSignature.get();
        settings.mVertexShader = objects.mVertexShader.get();
        settings.mPixelShader = objects.mPixelShader.get();
        settings.mRenderPass = passObjects.mRenderPass.get();
        auto state = device.CreateGraphicsPipelineState(GetName() + "PipelineState", settings);
        pipeline = passObjects.mPipelines.emplace(pipelineKey, std::move(state)).first;
    }
    return {objects.mRootSignature.get(), passObjects.mRenderPass.get(), pipeline->second.get()};
}

// Checks run in this order: no color attachment, a null color texture, color sizes that differ
// from the first, too many colors, then null depth or stencil textures. Each failure throws.
render::UniquePtr<render::GraphicsCommandEncoder> RenderShaderWrapperBase::CreateGraphicsCommandEncoder(
    CommandListWrapper& list, bool bindPipeline) {
    if (mColorAttachments.empty()) {
        NQ_THROW("Color attachment was not set");
    }
    for (const auto& attachment : mColorAttachments) {
        CheckPtr("colorAttachment", attachment.mTexture);
    }
    // The first color attachment sets the encoder's width and height; the depth and stencil sizes
    // are not compared.
    const auto& first = mColorAttachments.front().mTexture->GetDescription();
    for (const auto& attachment : mColorAttachments) {
        const auto& other = attachment.mTexture->GetDescription();
        if (other.width != first.width || other.height != first.height) {
            NQ_THROW("Attachments are not of the same size");
        }
    }
    if (mColorAttachments.size() > static_cast<size_t>(render::kMaxColorAttachments)) {
        NQ_THROW("{} colour attachments exceed the limit of {}", mColorAttachments.size(),
                 render::kMaxColorAttachments);
    }
    if (mDepthAttachment != nullptr) {
        CheckPtr("depthAttachment", mDepthAttachment->mTexture);
    }
    if (mStencilAttachment != nullptr) {
        CheckPtr("stencilAttachment", mStencilAttachment->mTexture);
    }

    const auto description = BuildRenderPassDescription();
    const auto objects = GetPassObjects(description);
    auto& device = GetDevice();
    auto& commandList = list.GetCommandList();

    std::vector<render::Texture*> targets;
    for (const auto& attachment : mColorAttachments) {
        targets.push_back(attachment.mTexture);
    }
    // Views are written only when GetDescriptorTable reports a newly allocated range, so a reused
    // range keeps the views made earlier for the same textures.
    auto [targetRange, targetsReused] = GetDescriptorTable(commandList, DescriptorTableKind::RenderTarget, targets);
    if (!targetsReused) {
        for (size_t i = 0; i < targets.size(); ++i) {
            device.CreateRenderTargetView(*targetRange, static_cast<int32_t>(i), *targets[i]);
        }
    }
    render::DescriptorRange* depthRange = nullptr;
    if (mDepthAttachment != nullptr) {
        auto [range, reused] =
            GetDescriptorTable(commandList, DescriptorTableKind::DepthStencil, {mDepthAttachment->mTexture});
        if (!reused) {
            device.CreateDepthStencilView(*range, 0, *mDepthAttachment->mTexture);
        }
        depthRange = range;
    }
    render::DescriptorRange* stencilRange = nullptr;
    if (mStencilAttachment != nullptr) {
        auto [range, reused] =
            GetDescriptorTable(commandList, DescriptorTableKind::DepthStencil, {mStencilAttachment->mTexture});
        if (!reused) {
            device.CreateDepthStencilView(*range, 0, *mStencilAttachment->mTexture);
        }
        stencilRange = range;
    }

    render::GraphicsCommandEncoderDescription encoderDescription;
    encoderDescription.mRenderPass = objects.mRenderPass;
    encoderDescription.width = static_cast<uint32_t>(first.width);
    encoderDescription.height = static_cast<uint32_t>(first.height);
    encoderDescription.mColorAttachments = targetRange;
    encoderDescription.mDepthAttachment = depthRange;
    encoderDescription.mStencilAttachment = stencilRange;
    auto encoder = commandList.CreateGraphicsCommandEncoder(encoderDescription);

    // Clear passes false and so gets an encoder with no root signature, pipeline or vertex
    // buffers.
    if (bindPipeline) {
        encoder->SetRootSignature(*objects.mRootSignature);
        encoder->SetPipelineState(*objects.mPipelineState);
        SetRootParameters(*encoder);
        // A vertex buffer is required only when there is an input layout. Each view runs from the
        // set offset to the end of its buffer, and the index buffer stays optional.
        if (!mInputLayout.empty()) {
            if (mVertexBuffer == nullptr) {
                NQ_THROW("Vertex buffer was not set");
            }
            const auto vertexOffset = static_cast<uint64_t>(mVertexBufferOffset);
            encoder->SetVertexBuffer(mVertexBuffer->GetVertexBufferView(
                                         vertexOffset, mVertexBuffer->GetSize() - vertexOffset, GetVertexStride()),
                                     0);
            if (mIndexBuffer != nullptr) {
                const auto indexOffset = static_cast<uint64_t>(mIndexBufferOffset);
                encoder->SetIndexBuffer(mIndexBuffer->GetIndexBufferView(
                    indexOffset, mIndexBuffer->GetSize() - indexOffset, mIndexFormat));
            }
        }
    }
    // Viewport and scissor are set whether or not the pipeline was bound.
    encoder->SetViewport(mViewport);
    encoder->SetScissorRect(mScissorRect);
    return encoder;
}

}  // namespace nq
