/*
 * Each public encoder call that reads or writes a buffer first requires that buffer to be
 * unmapped, then forwards to a Do-prefixed virtual of the backend. A call that fails the check
 * throws before the backend records anything for it. Transition barriers forward without any
 * check. The two-step shape gives every backend the same mapped-buffer errors, because backends
 * implement only the Do methods.
 */
#include <PluginBase/Render/CommandEncoder.h>

#include <PluginBase/Render/Buffer.h>

namespace nq::render {

namespace {

// A view whose buffer pointer is null is skipped rather than checked.
void CheckUnmapped(const Buffer* buffer) {
    if (buffer != nullptr) {
        buffer->CheckUnmapped();
    }
}

}  // namespace

// Barriers are forwarded without a mapped check; they do not read a buffer's contents.
void CommandEncoder::TextureTransitionBarrier(Texture& texture, TextureState state) {
    DoTextureTransitionBarrier(texture, state);
}

void CommandEncoder::BufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                             PipelineStage destination) {
    DoBufferTransitionBarrier(buffer, state, source, destination);
}

void GraphicsAndComputeCommandEncoderBase::SetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer,
                                                                     int32_t offset) {
    // Binding a mapped buffer as a root view throws before the backend sees the call. The same
    // holds for the shader-resource and unordered-access root views below.
    buffer.CheckUnmapped();
    DoSetRootConstantBufferView(rootIndex, buffer, offset);
}

void GraphicsAndComputeCommandEncoderBase::SetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer,
                                                                           int32_t offset) {
    buffer.CheckUnmapped();
    DoSetRootShaderResourceBufferView(rootIndex, buffer, offset);
}

void GraphicsAndComputeCommandEncoderBase::SetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer,
                                                                            int32_t offset) {
    buffer.CheckUnmapped();
    DoSetRootUnorderedAccessBufferView(rootIndex, buffer, offset);
}

// Vertex and index views are checked through the buffer pointer stored in the view.
void GraphicsCommandEncoder::SetVertexBuffer(const VertexBufferView& view, uint32_t slot) {
    CheckUnmapped(view.mBuffer);
    DoSetVertexBuffer(view, slot);
}

void GraphicsCommandEncoder::SetIndexBuffer(const IndexBufferView& view) {
    CheckUnmapped(view.mBuffer);
    DoSetIndexBuffer(view);
}

void GraphicsCommandEncoder::DrawInstancedIndirect(Buffer& argumentBuffer, int32_t offset) {
    // The argument buffer is read by the device when the draw runs, so it must be unmapped like
    // any other source.
    argumentBuffer.CheckUnmapped();
    DoDrawInstancedIndirect(argumentBuffer, offset);
}

void GraphicsCommandEncoder::DrawIndexedInstancedIndirect(Buffer& argumentBuffer, int32_t offset) {
    argumentBuffer.CheckUnmapped();
    DoDrawIndexedInstancedIndirect(argumentBuffer, offset);
}

void ComputeCommandEncoder::DispatchIndirect(Buffer& argumentBuffer, int32_t offset, uint32_t threadGroupSizeX,
                                             uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) {
    // The offset and thread group sizes are passed on unchanged.
    argumentBuffer.CheckUnmapped();
    DoDispatchIndirect(argumentBuffer, offset, threadGroupSizeX, threadGroupSizeY, threadGroupSizeZ);
}

void CopyCommandEncoder::CopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, uint32_t dstX,
                                                 uint32_t dstY, Buffer& src, const SubresourceFootprint& srcFootprint,
                                                 int32_t srcOffset) {
    // Only the buffer side of a texture copy is checked here.
    src.CheckUnmapped();
    DoCopyToTextureFromBuffer(dst, dstSubresource, dstX, dstY, src, srcFootprint, srcOffset);
}

void CopyCommandEncoder::CopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, Buffer& src,
                                                 int32_t srcOffset) {
    src.CheckUnmapped();
    DoCopyToTextureFromBuffer(dst, dstSubresource, src, srcOffset);
}

void CopyCommandEncoder::CopyToBufferFromTexture(Buffer& dst, const SubresourceFootprint& dstFootprint,
                                                 int32_t dstOffset, uint32_t dstX, uint32_t dstY, Texture& src,
                                                 Subresource srcSubresource, uint32_t srcX, uint32_t srcY,
                                                 uint32_t width, uint32_t height) {
    // When copying out of a texture, the destination buffer is the one checked.
    dst.CheckUnmapped();
    DoCopyToBufferFromTexture(dst, dstFootprint, dstOffset, dstX, dstY, src, srcSubresource, srcX, srcY, width,
                              height);
}

void CopyCommandEncoder::CopyToBufferFromTexture(Buffer& dst, int32_t dstOffset, Texture& src,
                                                 Subresource srcSubresource) {
    dst.CheckUnmapped();
    DoCopyToBufferFromTexture(dst, dstOffset, src, srcSubresource);
}

void CopyCommandEncoder::CopyBuffer(Buffer& dst, Buffer& src) {
    // The source is checked before the destination, so when both are mapped the error names the
    // source.
    src.CheckUnmapped();
    dst.CheckUnmapped();
    DoCopyBuffer(dst, src);
}

void CopyCommandEncoder::CopyBufferRegion(Buffer& dst, int32_t dstOffset, Buffer& src, int32_t srcOffset,
                                          int32_t size) {
    // Same check order as CopyBuffer.
    src.CheckUnmapped();
    dst.CheckUnmapped();
    DoCopyBufferRegion(dst, dstOffset, src, srcOffset, size);
}

}  // namespace nq::render
