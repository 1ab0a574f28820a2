#pragma once

// Encoders are the only way to record commands into a command list: a
// graphics encoder (one render pass: render targets, pipeline, draws), a
// compute encoder (dispatches) and a copy encoder (copies). All three record
// barriers. An encoder is created by its command list, records while its
// operations are called, and is ended and destroyed by the caller before the
// list. One thread uses an encoder.
//
// What every backend promises is stated here once, and checked here where it
// can be, in front of the backends (public operations call their Do... ones):
// - Encoders keep each resource's current state in the resource, through
//   their command list (CommandList::SetRecordedState). A transition to the
//   state it is already in orders the commands before it against those after
//   it (two copies into one texture): Vulkan records a barrier in that state;
//   Direct3D 12 needs none for it and records nothing.
// - A command that reads or writes a buffer fails while the buffer is mapped
//   (Buffer::CheckUnmapped), before anything is recorded.

#include <cstdint>
#include <string_view>

#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/Texture.h>

namespace nq::render {

class Buffer;
class CommandList;
class ComputePipelineState;
class DescriptorHeap;
class DescriptorRange;
class GraphicsPipelineState;
class RenderPass;
class RootSignature;

// The argument of CommandList::CreateGraphicsCommandEncoder.
struct GraphicsCommandEncoderDescription {
    // Gives the attachments' formats, load actions and clear values.
    RenderPass* mRenderPass = nullptr;
    // Size of the attachments.
    uint32_t width = 0;
    uint32_t height = 0;
    // Render-target views, one per colour attachment, in attachment order.
    DescriptorRange* mColorAttachments = nullptr;
    // A range whose first element is the depth-stencil view, or none.
    DescriptorRange* mDepthAttachment = nullptr;
    // Likewise for a separate stencil texture, or none.
    DescriptorRange* mStencilAttachment = nullptr;
};

struct Viewport {
    float left = 0.0f;
    float top = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minDepth = 0.0f;
    float maxDepth = 1.0f;
};

// Right and bottom are exclusive.
struct ScissorRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Stages of buffer barriers, numbered as the Vulkan pipeline stages: value n
// is the stage flag with bit n. The Direct3D 12 encoders ignore them.
enum class PipelineStage : int32_t {
    TopOfPipe = 0,
    DrawIndirect = 1,
    VertexInput = 2,
    VertexShader = 3,
    TessellationControlShader = 4,
    TessellationEvaluationShader = 5,
    GeometryShader = 6,
    PixelShader = 7,
    EarlyFragmentTests = 8,
    LateFragmentTests = 9,
    ColorAttachmentOutput = 10,
    ComputeShader = 11,
    Transfer = 12,
    BottomOfPipe = 13,
    Host = 14,
    AllGraphics = 15,
    AllCommands = 16,
};

class CommandEncoder {
public:
    static constexpr std::string_view kTypeName = "CommandEncoder";

    virtual ~CommandEncoder() = default;

    void TextureTransitionBarrier(Texture& texture, TextureState state);
    void BufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source, PipelineStage destination);
    virtual void TextureUnorderedAccessBarrier(Texture& texture) = 0;
    virtual void BufferUnorderedAccessBarrier(Buffer& buffer) = 0;
    virtual void EndEncoding() = 0;

protected:
    // Also to the state the resource is in (the ordering above).
    virtual void DoTextureTransitionBarrier(Texture& texture, TextureState state) = 0;
    virtual void DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                           PipelineStage destination) = 0;
};

class GraphicsAndComputeCommandEncoderBase : public CommandEncoder {
public:
    // The list the encoder records into; binders hand it the objects that
    // must live until the GPU has finished (constant slots, descriptor tables).
    virtual CommandList& GetCommandList() = 0;
    // Binds the descriptor table that starts at element `index` of the range.
    virtual void SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) = 0;
    void SetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset);
    void SetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset);
    void SetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset);
    virtual void SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) = 0;

protected:
    virtual void DoSetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) = 0;
    virtual void DoSetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) = 0;
    virtual void DoSetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) = 0;
};

class GraphicsCommandEncoder : public GraphicsAndComputeCommandEncoderBase {
public:
    static constexpr std::string_view kTypeName = "GraphicsCommandEncoder";

    void SetVertexBuffer(const VertexBufferView& view, uint32_t slot);
    void SetIndexBuffer(const IndexBufferView& view);
    virtual void SetViewport(const Viewport& viewport) = 0;
    virtual void SetScissorRect(const ScissorRect& rect) = 0;
    virtual void SetPipelineState(GraphicsPipelineState& pipelineState) = 0;
    virtual void SetRootSignature(RootSignature& rootSignature) = 0;
    virtual void Draw(uint32_t startVertex, uint32_t vertexCount) = 0;
    virtual void DrawInstanced(uint32_t startVertex, uint32_t vertexCount, uint32_t startInstance,
                               uint32_t instanceCount) = 0;
    virtual void DrawIndexed(uint32_t startIndex, uint32_t indexCount) = 0;
    virtual void DrawIndexedInstanced(uint32_t startIndex, uint32_t indexCount, uint32_t startInstance,
                                      uint32_t instanceCount) = 0;
    void DrawInstancedIndirect(Buffer& argumentBuffer, int32_t offset);
    void DrawIndexedInstancedIndirect(Buffer& argumentBuffer, int32_t offset);

protected:
    virtual void DoSetVertexBuffer(const VertexBufferView& view, uint32_t slot) = 0;
    virtual void DoSetIndexBuffer(const IndexBufferView& view) = 0;
    virtual void DoDrawInstancedIndirect(Buffer& argumentBuffer, int32_t offset) = 0;
    virtual void DoDrawIndexedInstancedIndirect(Buffer& argumentBuffer, int32_t offset) = 0;
};

class ComputeCommandEncoder : public GraphicsAndComputeCommandEncoderBase {
public:
    static constexpr std::string_view kTypeName = "ComputeCommandEncoder";

    virtual void SetPipelineState(ComputePipelineState& pipelineState) = 0;
    virtual void SetRootSignature(RootSignature& rootSignature) = 0;
    // Callers pass the shader's thread-group size after the group counts.
    virtual void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ, uint32_t threadGroupSizeX,
                          uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) = 0;
    void DispatchIndirect(Buffer& argumentBuffer, int32_t offset, uint32_t threadGroupSizeX,
                          uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ);

protected:
    virtual void DoDispatchIndirect(Buffer& argumentBuffer, int32_t offset, uint32_t threadGroupSizeX,
                                    uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) = 0;
};

// Copies record no barriers: the caller transitions both resources first.
class CopyCommandEncoder : public CommandEncoder {
public:
    static constexpr std::string_view kTypeName = "CopyCommandEncoder";

    // A region of the buffer laid out as `srcFootprint` into the texture at (dstX, dstY).
    void CopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, uint32_t dstX, uint32_t dstY, Buffer& src,
                                 const SubresourceFootprint& srcFootprint, int32_t srcOffset);
    // A whole subresource from a buffer laid out as the texture's own footprint.
    void CopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, Buffer& src, int32_t srcOffset);
    // A region of the texture (srcX, srcY, width, height) into the buffer laid
    // out as `dstFootprint`, at (dstX, dstY).
    void CopyToBufferFromTexture(Buffer& dst, const SubresourceFootprint& dstFootprint, int32_t dstOffset,
                                 uint32_t dstX, uint32_t dstY, Texture& src, Subresource srcSubresource, uint32_t srcX,
                                 uint32_t srcY, uint32_t width, uint32_t height);
    // A whole subresource into a buffer laid out as the texture's own footprint.
    void CopyToBufferFromTexture(Buffer& dst, int32_t dstOffset, Texture& src, Subresource srcSubresource);
    virtual void CopyTexture(Texture& dst, Subresource dstSubresource, Texture& src, Subresource srcSubresource) = 0;
    void CopyBuffer(Buffer& dst, Buffer& src);
    void CopyBufferRegion(Buffer& dst, int32_t dstOffset, Buffer& src, int32_t srcOffset, int32_t size);

protected:
    virtual void DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, uint32_t dstX, uint32_t dstY,
                                           Buffer& src, const SubresourceFootprint& srcFootprint,
                                           int32_t srcOffset) = 0;
    virtual void DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, Buffer& src,
                                           int32_t srcOffset) = 0;
    virtual void DoCopyToBufferFromTexture(Buffer& dst, const SubresourceFootprint& dstFootprint, int32_t dstOffset,
                                           uint32_t dstX, uint32_t dstY, Texture& src, Subresource srcSubresource,
                                           uint32_t srcX, uint32_t srcY, uint32_t width, uint32_t height) = 0;
    virtual void DoCopyToBufferFromTexture(Buffer& dst, int32_t dstOffset, Texture& src,
                                           Subresource srcSubresource) = 0;
    virtual void DoCopyBuffer(Buffer& dst, Buffer& src) = 0;
    virtual void DoCopyBufferRegion(Buffer& dst, int32_t dstOffset, Buffer& src, int32_t srcOffset,
                                    int32_t size) = 0;
};

}  // namespace nq::render
