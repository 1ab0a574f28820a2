#pragma once

// Encoders are the only way to record commands into a command list: a
// graphics encoder (one render pass: render targets, pipeline, draws), a
// compute encoder (dispatches) and a copy encoder (copies). All three record
// barriers. An encoder is created by its command list, records while its
// operations are called, and is ended and destroyed by the caller before the
// list. Encoders keep each resource's current state in the resource and skip
// transitions that are not needed. One thread uses an encoder.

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

    virtual void TextureTransitionBarrier(Texture& texture, TextureState state) = 0;
    virtual void BufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                         PipelineStage destination) = 0;
    virtual void TextureUnorderedAccessBarrier(Texture& texture) = 0;
    virtual void BufferUnorderedAccessBarrier(Buffer& buffer) = 0;
    virtual void EndEncoding() = 0;
};

class GraphicsAndComputeCommandEncoderBase : public CommandEncoder {
public:
    // The list the encoder records into; binders hand it the objects that
    // must live until the GPU has finished (constant slots, descriptor tables).
    virtual CommandList& GetCommandList() = 0;
    // Binds the descriptor table that starts at element `index` of the range.
    virtual void SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) = 0;
    virtual void SetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) = 0;
    virtual void SetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) = 0;
    virtual void SetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) = 0;
    virtual void SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) = 0;
};

class GraphicsCommandEncoder : public GraphicsAndComputeCommandEncoderBase {
public:
    static constexpr std::string_view kTypeName = "GraphicsCommandEncoder";

    virtual void SetVertexBuffer(const VertexBufferView& view, uint32_t slot) = 0;
    virtual void SetIndexBuffer(const IndexBufferView& view) = 0;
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
    virtual void DrawInstancedIndirect(Buffer& argumentBuffer, int32_t offset) = 0;
    virtual void DrawIndexedInstancedIndirect(Buffer& argumentBuffer, int32_t offset) = 0;
};

class ComputeCommandEncoder : public GraphicsAndComputeCommandEncoderBase {
public:
    static constexpr std::string_view kTypeName = "ComputeCommandEncoder";

    virtual void SetPipelineState(ComputePipelineState& pipelineState) = 0;
    virtual void SetRootSignature(RootSignature& rootSignature) = 0;
    // Callers pass the shader's thread-group size after the group counts.
    virtual void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ, uint32_t threadGroupSizeX,
                          uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) = 0;
    virtual void DispatchIndirect(Buffer& argumentBuffer, int32_t offset, uint32_t threadGroupSizeX,
                                  uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) = 0;
};

// Copies record no barriers: the caller transitions both resources first.
class CopyCommandEncoder : public CommandEncoder {
public:
    static constexpr std::string_view kTypeName = "CopyCommandEncoder";

    // A region of the buffer laid out as `srcFootprint` into the texture at (dstX, dstY).
    virtual void CopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, uint32_t dstX, uint32_t dstY,
                                         Buffer& src, const SubresourceFootprint& srcFootprint,
                                         int32_t srcOffset) = 0;
    // A whole subresource from a buffer laid out as the texture's own footprint.
    virtual void CopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, Buffer& src,
                                         int32_t srcOffset) = 0;
    // A region of the texture (srcX, srcY, width, height) into the buffer laid
    // out as `dstFootprint`, at (dstX, dstY).
    virtual void CopyToBufferFromTexture(Buffer& dst, const SubresourceFootprint& dstFootprint, int32_t dstOffset,
                                         uint32_t dstX, uint32_t dstY, Texture& src, Subresource srcSubresource,
                                         uint32_t srcX, uint32_t srcY, uint32_t width, uint32_t height) = 0;
    // A whole subresource into a buffer laid out as the texture's own footprint.
    virtual void CopyToBufferFromTexture(Buffer& dst, int32_t dstOffset, Texture& src,
                                         Subresource srcSubresource) = 0;
    virtual void CopyTexture(Texture& dst, Subresource dstSubresource, Texture& src, Subresource srcSubresource) = 0;
    virtual void CopyBuffer(Buffer& dst, Buffer& src) = 0;
    virtual void CopyBufferRegion(Buffer& dst, int32_t dstOffset, Buffer& src, int32_t srcOffset, int32_t size) = 0;
};

}  // namespace nq::render
