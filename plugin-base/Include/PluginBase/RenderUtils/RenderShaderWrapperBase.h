#pragma once

// The base of every draw pass: a shader wrapper whose shader has a vertex and
// a pixel stage, plus the pass's pipeline settings, attachments, vertex and
// index buffers, viewport and scissor as public members. Each time it opens
// a graphics encoder it derives the render pass and the pipeline from those
// members and caches both under short texts of the settings that differ from
// their defaults, so a caller that changes blending or attachment formats
// between draws gets the matching pipeline without managing pipelines.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <PluginBase/Render/PipelineState.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/RenderUtils/ShaderWrapperBase.h>

namespace nq {

struct RenderPassObjects {
    render::UniquePtr<render::RenderPass> mRenderPass;
    std::unordered_map<std::string, render::UniquePtr<render::GraphicsPipelineState>> mPipelines;
};

struct GraphicsPipelineObjects {
    render::UniquePtr<render::ShaderLibrary> mShaderLibrary;
    render::UniquePtr<render::Shader> mVertexShader;
    render::UniquePtr<render::Shader> mPixelShader;
    render::UniquePtr<render::RootSignature> mRootSignature;
    std::unordered_map<std::string, RenderPassObjects> mRenderPasses;

    GraphicsPipelineObjects() = default;
    GraphicsPipelineObjects(GraphicsPipelineObjects&&) = default;
    GraphicsPipelineObjects& operator=(GraphicsPipelineObjects&&) = default;
    // Render passes (each after its pipelines) go before the root signature,
    // the shaders and the library.
    ~GraphicsPipelineObjects() { mRenderPasses.clear(); }
};

// Key pieces of one attachment: "format=..", "loadAction=..",
// "initialState=..", "finalState=.." for the fields off their defaults
// (final state 11), joined with ", ".
std::string GetAttachmentText(render::Format format, render::LoadAction loadAction, render::TextureState initialState,
                              render::TextureState finalState);
// Key text of a render pass: its attachments, sample count and quality.
std::string GetRenderPassDescriptionText(const render::RenderPassDescription& description);
// Key text of the fixed-function settings of a pipeline description.
std::string GetPipelineDescriptionText(const render::GraphicsPipelineStateDescription& description);

class RenderShaderWrapperBase : public ShaderWrapperBase {
public:
    struct Attachment {
        render::Texture* mTexture = nullptr;
        // 0 DontCare, 1 Load, 2 Clear (with the texture's clear value).
        int32_t loadAction = 0;
        // A TextureState number.
        int32_t finalState = static_cast<int32_t>(render::TextureState::UnorderedAccess);
    };

    ~RenderShaderWrapperBase() override;

    // Bytes per vertex of the vertex buffer.
    virtual int32_t GetVertexStride() { return 0; }

    // Runs the attachments' load actions without drawing.
    void Clear(CommandListWrapper& list);
    void Draw(CommandListWrapper& list, uint32_t startVertex, uint32_t vertexCount);
    void DrawInstanced(CommandListWrapper& list, uint32_t startVertex, uint32_t vertexCount, uint32_t startInstance,
                       uint32_t instanceCount);
    void DrawIndexed(CommandListWrapper& list, uint32_t startIndex, uint32_t indexCount);
    void DrawIndexedIndirect(CommandListWrapper& list, render::Buffer& arguments, int32_t offset);

    // Opens the render pass of the current attachments; with bindPipeline,
    // binds root signature, pipeline, root parameters and vertex input too.
    render::UniquePtr<render::GraphicsCommandEncoder> CreateGraphicsCommandEncoder(CommandListWrapper& list,
                                                                                   bool bindPipeline);
    // Colour attachments to RenderTarget, depth and stencil to DepthWrite.
    void TransitionAttachments(CommandListWrapper& list);

    std::string GetPipelineDescriptionText() const { return nq::GetPipelineDescriptionText(mPipelineSettings); }

    size_t GetVariantCount() const noexcept { return mRenderVariants.size(); }
    const std::unordered_map<std::string, GraphicsPipelineObjects>& GetRenderVariants() const noexcept {
        return mRenderVariants;
    }

private:
    std::unordered_map<std::string, GraphicsPipelineObjects> mRenderVariants;

public:
    std::vector<render::InputElementDescription> mInputLayout;
    render::GraphicsPipelineStateDescription mPipelineSettings;
    render::Viewport mViewport{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    render::ScissorRect mScissorRect;
    // In render-target order, at most 8.
    std::vector<Attachment> mColorAttachments;
    Attachment* mDepthAttachment = nullptr;
    Attachment* mStencilAttachment = nullptr;
    int32_t mVertexBufferOffset = 0;
    render::Buffer* mVertexBuffer = nullptr;
    int32_t mIndexBufferOffset = 0;
    render::Buffer* mIndexBuffer = nullptr;
    render::IndexFormat mIndexFormat = render::IndexFormat::Uint32;

    void SetVertexBuffer(render::Buffer* buffer, int32_t offset) {
        mVertexBuffer = buffer;
        mVertexBufferOffset = offset;
    }
    void SetIndexBuffer(render::Buffer* buffer, render::IndexFormat format, int32_t offset) {
        mIndexBuffer = buffer;
        mIndexFormat = format;
        mIndexBufferOffset = offset;
    }

protected:
    RenderShaderWrapperBase(render::Device& device, std::string_view name);

private:
    struct PassObjects {
        render::RootSignature* mRootSignature;
        render::RenderPass* mRenderPass;
        render::GraphicsPipelineState* mPipelineState;
    };

    render::RenderPassDescription BuildRenderPassDescription() const;
    PassObjects GetPassObjects(const render::RenderPassDescription& description);
    void PrepareDraw(CommandListWrapper& list, render::Buffer* arguments);
};

}  // namespace nq
