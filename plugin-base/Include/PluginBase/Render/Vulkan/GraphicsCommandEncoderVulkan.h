#pragma once

// One render pass with its draws. The constructor makes a framebuffer of
// the attachments' views and begins the pass (clearing what the pass
// clears); EndEncoding ends it, gives the attachments their final states
// and hands the framebuffer and the descriptor set to the command list.
// Barriers cannot be recorded while the pass is open: the attachments and
// resources are transitioned before, on a copy or compute encoder. Order of
// use: SetRootSignature and SetPipelineState, root parameters, vertex and
// index buffers, viewport and scissor, draws, EndEncoding. One thread
// records with it.

#include <string_view>

#include <volk.h>

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/Vulkan/CommandEncoderCommonVulkan.h>

namespace nq::render {

class CommandListVulkan;
class DeviceVulkan;
class GraphicsPipelineStateVulkan;

class GraphicsCommandEncoderVulkan : public GraphicsCommandEncoder {
public:
    static constexpr std::string_view kTypeName = "GraphicsCommandEncoderVulkan";

    GraphicsCommandEncoderVulkan(DeviceVulkan& device, CommandListVulkan& commandList,
                                 const GraphicsCommandEncoderDescription& description);
    // Without EndEncoding the framebuffer is destroyed at once.
    ~GraphicsCommandEncoderVulkan() override;

    GraphicsCommandEncoderVulkan(const GraphicsCommandEncoderVulkan&) = delete;
    GraphicsCommandEncoderVulkan& operator=(const GraphicsCommandEncoderVulkan&) = delete;

    // Fail with "Barriers cannot be recorded inside the render pass of a
    // graphics encoder" until EndEncoding.
    void DoTextureTransitionBarrier(Texture& texture, TextureState state) override;
    void DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                 PipelineStage destination) override;
    void TextureUnorderedAccessBarrier(Texture& texture) override;
    void BufferUnorderedAccessBarrier(Buffer& buffer) override;
    void EndEncoding() override;

    void SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) override;
    void DoSetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void DoSetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void DoSetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) override;
    CommandList& GetCommandList() override;

    // Bound at binding 0 before the next draw, with the view's stride where
    // the pipeline takes strides per draw; otherwise the view's stride must
    // be the pipeline's.
    void DoSetVertexBuffer(const VertexBufferView& view, uint32_t slot) override;
    void DoSetIndexBuffer(const IndexBufferView& view) override;
    void SetViewport(const Viewport& viewport) override;
    void SetScissorRect(const ScissorRect& rect) override;
    void SetPipelineState(GraphicsPipelineState& pipelineState) override;
    void SetRootSignature(RootSignature& rootSignature) override;
    void Draw(uint32_t startVertex, uint32_t vertexCount) override;
    void DrawInstanced(uint32_t startVertex, uint32_t vertexCount, uint32_t startInstance,
                       uint32_t instanceCount) override;
    void DrawIndexed(uint32_t startIndex, uint32_t indexCount) override;
    void DrawIndexedInstanced(uint32_t startIndex, uint32_t indexCount, uint32_t startInstance,
                              uint32_t instanceCount) override;
    void DoDrawInstancedIndirect(Buffer& argumentBuffer, int32_t offset) override;
    void DoDrawIndexedInstancedIndirect(Buffer& argumentBuffer, int32_t offset) override;

private:
    void Init();
    void CheckPassEnded() const;
    void PrepareDraw();

    DeviceVulkan& mDevice;
    CommandListVulkan& mCommandList;
    GraphicsCommandEncoderDescription mDescription;
    CommandEncoderCommonVulkan mCommon;
    VkFramebuffer mFramebuffer = VK_NULL_HANDLE;
    bool mPassOpen = false;
    GraphicsPipelineStateVulkan* mPipeline = nullptr;
    VertexBufferView mVertexBuffer;
    bool mVertexBufferDirty = false;
};

}  // namespace nq::render
