/*
 * Declares the Direct3D 12 compute, graphics and copy encoders, each of which owns an
 * EncoderCoreDX12 bound to the CommandListDX12 that made it. Every barrier, root binding and
 * command goes through that core to the one native list. The core's barriers also update the
 * owning list's recorded states through SetRecordedState, so later commands in the same list see
 * the state the GPU will be in. Because the core keeps references to the list and its device, an
 * encoder must be destroyed before its list. Since nothing is deferred, encoders of one list can
 * follow one another without any flush step.
 */
#pragma once

// The Direct3D 12 encoders: each records at once into its list's native
// command list. Barriers keep the resources' tracked states and record no
// transition to the state a resource is in (CommandEncoder.h); buffers on
// the upload heap stay in GenericRead and record no transition; ending an
// encoder records nothing.

#include <string_view>

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/DX12/NativeDX12.h>

namespace nq::render {

class CommandListDX12;
class DeviceDX12;

// Barriers and root bindings shared by the three encoders.
class EncoderCoreDX12 {
public:
    // Binds the core to one list for its whole life; the references cannot be rebound, so the list
    // must outlive every encoder built on it.
    explicit EncoderCoreDX12(CommandListDX12& commandList);

    // Besides recording the barrier, this moves the resource's tracked state through the list. If
    // the list is destroyed unexecuted, the list can then give back the state the resource had
    // before its first change.
    void TextureTransitionBarrier(Texture& texture, TextureState state);
    void BufferTransitionBarrier(Buffer& buffer, BufferState state);
    // An unordered-access barrier only orders writes to the same resource against later access and
    // leaves the tracked state as it is.
    void TextureUnorderedAccessBarrier(Texture& texture);
    void BufferUnorderedAccessBarrier(Buffer& buffer);

    // The list that receives every recorded command and keeps the resource states changed by the
    // barriers.
    CommandListDX12& mCommandList;
    DeviceDX12& mDevice;
    // Raw pointer whose lifetime rests on the list's own reference to the native command list.
    ID3D12GraphicsCommandList* mNative;
};

// Encoder for dispatches; its barrier and root-binding overrides go through mCore, the same as the
// other two encoders.
class ComputeCommandEncoderDX12 : public ComputeCommandEncoder {
public:
    static constexpr std::string_view kTypeName = "ComputeCommandEncoderDX12";

    explicit ComputeCommandEncoderDX12(CommandListDX12& commandList) : mCore(commandList) {}

    void DoTextureTransitionBarrier(Texture& texture, TextureState state) override;
    void DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                 PipelineStage destination) override;
    void TextureUnorderedAccessBarrier(Texture& texture) override;
    void BufferUnorderedAccessBarrier(Buffer& buffer) override;
    // Empty because every call was already written to the native list, so there is nothing to
    // flush.
    void EndEncoding() override {}
    CommandList& GetCommandList() override;
    void SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) override;
    void DoSetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void DoSetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void DoSetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) override;
    void SetPipelineState(ComputePipelineState& pipelineState) override;
    void SetRootSignature(RootSignature& rootSignature) override;
    void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ, uint32_t threadGroupSizeX,
                  uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) override;
    void DoDispatchIndirect(Buffer& indirectBuffer, int32_t offset, uint32_t threadGroupSizeX,
                          uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) override;

private:
    EncoderCoreDX12 mCore;
};

// Encoder for one render pass; the constructor both binds targets and records clears, so a failure
// there leaves those commands in the list.
class GraphicsCommandEncoderDX12 : public GraphicsCommandEncoder {
public:
    static constexpr std::string_view kTypeName = "GraphicsCommandEncoderDX12";

    // Binds the render targets and records the clears of the render pass at once.
    GraphicsCommandEncoderDX12(CommandListDX12& commandList, const GraphicsCommandEncoderDescription& description);

    void DoTextureTransitionBarrier(Texture& texture, TextureState state) override;
    void DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                 PipelineStage destination) override;
    void TextureUnorderedAccessBarrier(Texture& texture) override;
    void BufferUnorderedAccessBarrier(Buffer& buffer) override;
    void EndEncoding() override {}
    CommandList& GetCommandList() override;
    void SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) override;
    void DoSetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void DoSetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void DoSetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) override;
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
    void DoDrawInstancedIndirect(Buffer& indirectBuffer, int32_t offset) override;
    void DoDrawIndexedInstancedIndirect(Buffer& indirectBuffer, int32_t offset) override;

private:
    void Init();
    // Records the pending topology, then leaves it Undefined for the next draw.
    void ApplyTopology();

    EncoderCoreDX12 mCore;
    // A copy of the description held for the encoder's lifetime, so the caller's description need
    // not outlive it.
    GraphicsCommandEncoderDescription mDescription;
    // Undefined means no topology is pending; a pipeline or draw path sets it and ApplyTopology
    // records it once before the next draw.
    PrimitiveTopology mTopology = PrimitiveTopology::Undefined;
};

// Encoder for copies between buffers and textures; transitions it needs are recorded through mCore
// like any other barrier.
class CopyCommandEncoderDX12 : public CopyCommandEncoder {
public:
    static constexpr std::string_view kTypeName = "CopyCommandEncoderDX12";

    explicit CopyCommandEncoderDX12(CommandListDX12& commandList) : mCore(commandList) {}

    void DoTextureTransitionBarrier(Texture& texture, TextureState state) override;
    void DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                 PipelineStage destination) override;
    void TextureUnorderedAccessBarrier(Texture& texture) override;
    void BufferUnorderedAccessBarrier(Buffer& buffer) override;
    void EndEncoding() override {}
    void DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, uint32_t dstX, uint32_t dstY, Buffer& src,
                                 const SubresourceFootprint& srcFootprint, int32_t srcOffset) override;
    void DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, Buffer& src, int32_t srcOffset) override;
    void DoCopyToBufferFromTexture(Buffer& dst, const SubresourceFootprint& dstFootprint, int32_t dstOffset,
                                 uint32_t dstX, uint32_t dstY, Texture& src, Subresource srcSubresource, uint32_t srcX,
                                 uint32_t srcY, uint32_t width, uint32_t height) override;
    void DoCopyToBufferFromTexture(Buffer& dst, int32_t dstOffset, Texture& src, Subresource srcSubresource) override;
    void CopyTexture(Texture& dst, Subresource dstSubresource, Texture& src, Subresource srcSubresource) override;
    void DoCopyBuffer(Buffer& dst, Buffer& src) override;
    // Offsets and size are signed 32-bit values, unlike the 64-bit buffer size used at creation.
    void DoCopyBufferRegion(Buffer& dst, int32_t dstOffset, Buffer& src, int32_t srcOffset, int32_t size) override;

private:
    EncoderCoreDX12 mCore;
};

}  // namespace nq::render
