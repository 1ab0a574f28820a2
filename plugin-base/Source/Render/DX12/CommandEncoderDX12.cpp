/*
 * Records encoder calls into a Direct3D 12 graphics command list. The compute, graphics and copy
 * encoders each hold an EncoderCoreDX12 sharing the command list, its device and its native list.
 * Barriers go through the core, which records the native barrier and then hands the new state to
 * the command list, so it can be given back if the list never runs. Every abstract object passes a
 * checked cast first. The graphics encoder binds and clears its targets when built, and sets the
 * topology at each draw.
 */
#include <PluginBase/Render/DX12/CommandEncoderDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/CommandListDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/PipelineStateDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>
#include <PluginBase/Render/RenderPass.h>

namespace nq::render {

namespace {

// Whether a buffer of its heap needs a barrier to leave its state. Upload
// and read-back buffers keep the state Direct3D 12 made them in for their
// whole life (GenericRead and CopyDest; the runtime allows no transition out
// of it) and need none: the CPU sees a read-back buffer's copies once the
// fence of their submission has passed.
bool IsBufferTransitionNeeded(const Buffer& buffer) {
    switch (buffer.GetHeapType()) {
    case HeapType::Default: return true;
    // Upload and read-back buffers never get a barrier. An upload buffer outside GenericRead, or a
    // read-back buffer outside CopyDest, throws instead of being skipped.
    case HeapType::Upload:
        if (buffer.GetState() != BufferState::GenericRead) {
            NQ_THROW("Upload buffer must be in GenericRead state.");
        }
        return false;
    case HeapType::Readback:
        if (buffer.GetState() != BufferState::CopyDest) {
            NQ_THROW("Readback buffer must be in CopyDest state.");
        }
        return false;
    }
    // A heap type outside the three cases is passed to GetHeapTypeDX12 for its own handling; if
    // that returns, no barrier is recorded.
    GetHeapTypeDX12(buffer.GetHeapType());
    return false;
}

void RecordTransition(ID3D12GraphicsCommandList* list, ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                      D3D12_RESOURCE_STATES after) {
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    barrier.Transition.pResource = resource;
    // One barrier covers all subresources at once, so states are tracked per resource, not per mip
    // or slice.
    barrier.Transition.Subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES;
    barrier.Transition.StateBefore = before;
    barrier.Transition.StateAfter = after;
    list->ResourceBarrier(1, &barrier);
}

void RecordUnorderedAccess(ID3D12GraphicsCommandList* list, ID3D12Resource* resource) {
    D3D12_RESOURCE_BARRIER barrier{};
    // A UAV barrier orders unordered-access work on the same resource without changing its state.
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    barrier.UAV.pResource = resource;
    list->ResourceBarrier(1, &barrier);
}

// A buffer's address plus a signed offset.
D3D12_GPU_VIRTUAL_ADDRESS BoundAddress(BufferDX12& buffer, int32_t offset) {
    // Sign extension before the unsigned cast makes a negative offset subtract: an offset of -256
    // gives the buffer's address minus 256.
    return buffer.GetGPUVirtualAddress() + static_cast<uint64_t>(static_cast<int64_t>(offset));
}

UINT SubresourceIndex(TextureDX12& texture, Subresource subresource) {
    const D3D12_RESOURCE_DESC description = texture.GetNativeResource()->GetDesc();
    // Subresources are numbered mip-first within each slice. Example: with 5 mips, mip 2 of slice
    // 1 is 2 + 1 * 5 = 7.
    return static_cast<UINT>(subresource.mipLevel) +
           static_cast<UINT>(subresource.arraySlice) * static_cast<UINT>(description.MipLevels);
}

D3D12_TEXTURE_COPY_LOCATION SubresourceLocation(TextureDX12& texture, UINT index) {
    D3D12_TEXTURE_COPY_LOCATION location{};
    location.pResource = texture.GetNativeResource();
    // Texture sides of CopyTextureRegion are addressed by subresource index.
    location.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    location.SubresourceIndex = index;
    return location;
}

// The buffer laid out as the texture's own footprint of a subresource, at `offset`.
D3D12_TEXTURE_COPY_LOCATION OwnFootprintLocation(DeviceDX12& device, BufferDX12& buffer, TextureDX12& texture,
                                                 UINT index, int32_t offset) {
    const D3D12_RESOURCE_DESC description = texture.GetNativeResource()->GetDesc();
    D3D12_TEXTURE_COPY_LOCATION location{};
    location.pResource = buffer.GetNativeResource();
    location.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    // The footprint is computed for that one subresource at base offset 0; the caller's offset
    // then replaces it.
    device.GetNativeDevice()->GetCopyableFootprints(&description, index, 1, 0, &location.PlacedFootprint, nullptr,
                                                    nullptr, nullptr);
    location.PlacedFootprint.Offset = static_cast<UINT64>(static_cast<int64_t>(offset));
    return location;
}

// The buffer laid out with the texture's format and the caller's footprint.
D3D12_TEXTURE_COPY_LOCATION GivenFootprintLocation(BufferDX12& buffer, TextureDX12& texture,
                                                   const SubresourceFootprint& footprint, int32_t offset) {
    D3D12_TEXTURE_COPY_LOCATION location{};
    location.pResource = buffer.GetNativeResource();
    location.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    location.PlacedFootprint.Offset = static_cast<UINT64>(static_cast<int64_t>(offset));
    // Only the format comes from the texture. Width, height, depth and row pitch are the caller's,
    // so the row pitch must meet Direct3D 12's pitch alignment.
    location.PlacedFootprint.Footprint.Format = GetFormatDX12(texture.GetDescription().format);
    location.PlacedFootprint.Footprint.Width = static_cast<UINT>(footprint.width);
    location.PlacedFootprint.Footprint.Height = static_cast<UINT>(footprint.height);
    location.PlacedFootprint.Footprint.Depth = static_cast<UINT>(footprint.depth);
    location.PlacedFootprint.Footprint.RowPitch = static_cast<UINT>(footprint.rowPitch);
    return location;
}

}  // namespace

EncoderCoreDX12::EncoderCoreDX12(CommandListDX12& commandList)
    : mCommandList(commandList), mDevice(commandList.GetDevice()), mNative(commandList.GetNativeCommandList()) {}

void EncoderCoreDX12::TextureTransitionBarrier(Texture& texture, TextureState state) {
    auto& textureDX12 = NQ_CHECKED_CAST(TextureDX12, texture);
    if (state == texture.GetState()) {
        return;  // ordered already: see CommandEncoder.h
    }
    // Both mapped before anything is recorded or changed.
    const D3D12_RESOURCE_STATES before = GetResourceStateDX12(texture.GetState());
    const D3D12_RESOURCE_STATES after = GetResourceStateDX12(state);
    RecordTransition(mNative, textureDX12.GetNativeResource(), before, after);
    // SetRecordedState remembers the texture's state from before this list's first change to it,
    // then stores the new state.
    mCommandList.SetRecordedState(texture, state);
}

void EncoderCoreDX12::BufferTransitionBarrier(Buffer& buffer, BufferState state) {
    auto& bufferDX12 = NQ_CHECKED_CAST(BufferDX12, buffer);
    // The same-state test comes first, so an upload or read-back buffer already in the requested
    // state skips the heap checks.
    if (state == buffer.GetState() || !IsBufferTransitionNeeded(buffer)) {
        return;
    }
    // As for textures, both states are mapped before anything is recorded or changed.
    const D3D12_RESOURCE_STATES before = GetResourceStateDX12(buffer.GetState());
    const D3D12_RESOURCE_STATES after = GetResourceStateDX12(state);
    RecordTransition(mNative, bufferDX12.GetNativeResource(), before, after);
    mCommandList.SetRecordedState(buffer, state);
}

void EncoderCoreDX12::TextureUnorderedAccessBarrier(Texture& texture) {
    // Recorded even when no transition happened; the tracked state is left as it is.
    RecordUnorderedAccess(mNative, NQ_CHECKED_CAST(TextureDX12, texture).GetNativeResource());
}

void EncoderCoreDX12::BufferUnorderedAccessBarrier(Buffer& buffer) {
    RecordUnorderedAccess(mNative, NQ_CHECKED_CAST(BufferDX12, buffer).GetNativeResource());
}

// Compute encoder.

void ComputeCommandEncoderDX12::DoTextureTransitionBarrier(Texture& texture, TextureState state) {
    mCore.TextureTransitionBarrier(texture, state);
}

// Pipeline stages are dropped: a Direct3D 12 transition barrier carries no stage information.
void ComputeCommandEncoderDX12::DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage,
                                                        PipelineStage) {
    mCore.BufferTransitionBarrier(buffer, state);
}

void ComputeCommandEncoderDX12::TextureUnorderedAccessBarrier(Texture& texture) {
    mCore.TextureUnorderedAccessBarrier(texture);
}

void ComputeCommandEncoderDX12::BufferUnorderedAccessBarrier(Buffer& buffer) {
    mCore.BufferUnorderedAccessBarrier(buffer);
}

CommandList& ComputeCommandEncoderDX12::GetCommandList() { return mCore.mCommandList; }

void ComputeCommandEncoderDX12::SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) {
    // index selects the descriptor inside the range whose GPU handle starts the table.
    mCore.mNative->SetComputeRootDescriptorTable(
        rootIndex, NQ_CHECKED_CAST(DescriptorRangeDX12, range).GetGPUDescriptorHandle(index));
}

void ComputeCommandEncoderDX12::DoSetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) {
    mCore.mNative->SetComputeRootConstantBufferView(rootIndex,
                                                    BoundAddress(NQ_CHECKED_CAST(BufferDX12, buffer), offset));
}

void ComputeCommandEncoderDX12::DoSetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) {
    mCore.mNative->SetComputeRootShaderResourceView(rootIndex,
                                                    BoundAddress(NQ_CHECKED_CAST(BufferDX12, buffer), offset));
}

void ComputeCommandEncoderDX12::DoSetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) {
    // Root views take a raw GPU address, so no descriptor is needed; BoundAddress adds the offset.
    mCore.mNative->SetComputeRootUnorderedAccessView(rootIndex,
                                                     BoundAddress(NQ_CHECKED_CAST(BufferDX12, buffer), offset));
}

void ComputeCommandEncoderDX12::SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) {
    // Heaps are set through the command list rather than directly on the native list.
    mCore.mCommandList.SetDescriptorHeaps(heap, samplerHeap);
}

void ComputeCommandEncoderDX12::SetPipelineState(ComputePipelineState& pipelineState) {
    mCore.mNative->SetPipelineState(NQ_CHECKED_CAST(ComputePipelineStateDX12, pipelineState).GetNativePipelineState());
}

void ComputeCommandEncoderDX12::SetRootSignature(RootSignature& rootSignature) {
    // The native root signature comes from the object's CompileAndGet.
    mCore.mNative->SetComputeRootSignature(NQ_CHECKED_CAST(RootSignatureDX12, rootSignature).CompileAndGet());
}

void ComputeCommandEncoderDX12::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ, uint32_t, uint32_t,
                                         uint32_t) {
    // The last three arguments are thread group sizes and are ignored; the native dispatch takes
    // only group counts.
    mCore.mNative->Dispatch(groupsX, groupsY, groupsZ);
}

void ComputeCommandEncoderDX12::DoDispatchIndirect(Buffer& indirectBuffer, int32_t offset, uint32_t, uint32_t,
                                                 uint32_t) {
    auto& buffer = NQ_CHECKED_CAST(BufferDX12, indirectBuffer);
    // One indirect command is read at offset from the argument buffer, with no count buffer. The
    // device supplies the dispatch command signature, and the thread group sizes are ignored as in
    // Dispatch.
    mCore.mNative->ExecuteIndirect(mCore.mDevice.GetDispatchCommandSignature(), 1, buffer.GetNativeResource(),
                                   static_cast<UINT64>(static_cast<int64_t>(offset)), nullptr, 0);
}

// Graphics encoder.

GraphicsCommandEncoderDX12::GraphicsCommandEncoderDX12(CommandListDX12& commandList,
                                                       const GraphicsCommandEncoderDescription& description)
    : mCore(commandList), mDescription(description) {
    // Construction records the target binding and clears, so they precede every later command of
    // this encoder.
    Init();
}

void GraphicsCommandEncoderDX12::Init() {
    // mRenderPass must point to a RenderPass; the checked cast throws otherwise.
    const RenderPass& renderPass =
        NQ_CHECKED_CAST_NAMED(RenderPass, mDescription.mRenderPass, "*mDescription.mRenderPass");
    const RenderPassDescription& pass = renderPass.GetDescription();
    D3D12_CPU_DESCRIPTOR_HANDLE colorHandle{0};
    DescriptorRangeDX12* colors = nullptr;
    // Without color attachments no range is read, and a null handle pointer binds no render
    // targets.
    if (pass.colorAttachmentCount > 0) {
        colors = &NQ_CHECKED_CAST_NAMED(DescriptorRangeDX12, mDescription.mColorAttachments,
                                        "*mDescription.mColorAttachments");
        colorHandle = colors->GetCPUDescriptorHandle(0);
    }
    D3D12_CPU_DESCRIPTOR_HANDLE depthHandle{0};
    if (mDescription.mDepthAttachment != nullptr) {
        depthHandle = NQ_CHECKED_CAST_NAMED(DescriptorRangeDX12, mDescription.mDepthAttachment,
                                            "*mDescription.mDepthAttachment")
                          .GetCPUDescriptorHandle(0);
    }
    // With TRUE, the color descriptors are taken as one contiguous run from colorHandle, so the
    // range must hold pass.colorAttachmentCount descriptors in attachment order.
    mCore.mNative->OMSetRenderTargets(static_cast<UINT>(pass.colorAttachmentCount),
                                      colors != nullptr ? &colorHandle : nullptr, TRUE,
                                      mDescription.mDepthAttachment != nullptr ? &depthHandle : nullptr);
    for (int32_t i = 0; i < pass.colorAttachmentCount; ++i) {
        const RenderPassColorAttachment& attachment = pass.colorAttachments[static_cast<size_t>(i)];
        if (attachment.loadAction == LoadAction::Clear) {
            const FLOAT color[4] = {static_cast<FLOAT>(attachment.clearColor[0]),
                                    static_cast<FLOAT>(attachment.clearColor[1]),
                                    static_cast<FLOAT>(attachment.clearColor[2]),
                                    static_cast<FLOAT>(attachment.clearColor[3])};
            // Attachment i is cleared through descriptor i of the same range, matching the binding
            // above.
            mCore.mNative->ClearRenderTargetView(colors->GetCPUDescriptorHandle(i), color, 0, nullptr);
        }
    }
    if (mDescription.mDepthAttachment != nullptr && pass.depthAttachment.loadAction == LoadAction::Clear) {
        // Only depth is cleared; the stencil value 0 has no effect with this flag.
        mCore.mNative->ClearDepthStencilView(depthHandle, D3D12_CLEAR_FLAG_DEPTH,
                                             static_cast<FLOAT>(pass.depthAttachment.clearDepth), 0, 0, nullptr);
    }
}

void GraphicsCommandEncoderDX12::DoTextureTransitionBarrier(Texture& texture, TextureState state) {
    mCore.TextureTransitionBarrier(texture, state);
}

void GraphicsCommandEncoderDX12::DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage,
                                                         PipelineStage) {
    mCore.BufferTransitionBarrier(buffer, state);
}

void GraphicsCommandEncoderDX12::TextureUnorderedAccessBarrier(Texture& texture) {
    mCore.TextureUnorderedAccessBarrier(texture);
}

void GraphicsCommandEncoderDX12::BufferUnorderedAccessBarrier(Buffer& buffer) {
    mCore.BufferUnorderedAccessBarrier(buffer);
}

CommandList& GraphicsCommandEncoderDX12::GetCommandList() { return mCore.mCommandList; }

void GraphicsCommandEncoderDX12::SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) {
    mCore.mNative->SetGraphicsRootDescriptorTable(
        rootIndex, NQ_CHECKED_CAST(DescriptorRangeDX12, range).GetGPUDescriptorHandle(index));
}

void GraphicsCommandEncoderDX12::DoSetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) {
    mCore.mNative->SetGraphicsRootConstantBufferView(rootIndex,
                                                     BoundAddress(NQ_CHECKED_CAST(BufferDX12, buffer), offset));
}

void GraphicsCommandEncoderDX12::DoSetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) {
    mCore.mNative->SetGraphicsRootShaderResourceView(rootIndex,
                                                     BoundAddress(NQ_CHECKED_CAST(BufferDX12, buffer), offset));
}

void GraphicsCommandEncoderDX12::DoSetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer,
                                                                  int32_t offset) {
    mCore.mNative->SetGraphicsRootUnorderedAccessView(rootIndex,
                                                      BoundAddress(NQ_CHECKED_CAST(BufferDX12, buffer), offset));
}

void GraphicsCommandEncoderDX12::SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) {
    mCore.mCommandList.SetDescriptorHeaps(heap, samplerHeap);
}

void GraphicsCommandEncoderDX12::DoSetVertexBuffer(const VertexBufferView& view, uint32_t slot) {
    const D3D12_VERTEX_BUFFER_VIEW native = BufferDX12::GetNativeVertexBufferView(view);
    mCore.mNative->IASetVertexBuffers(slot, 1, &native);
}

void GraphicsCommandEncoderDX12::DoSetIndexBuffer(const IndexBufferView& view) {
    const D3D12_INDEX_BUFFER_VIEW native = BufferDX12::GetNativeIndexBufferView(view);
    mCore.mNative->IASetIndexBuffer(&native);
}

void GraphicsCommandEncoderDX12::SetViewport(const Viewport& viewport) {
    // Viewport fields map in native order: left, top, width, height, then minimum and maximum
    // depth.
    const D3D12_VIEWPORT native{viewport.left,  viewport.top,      viewport.width,
                                viewport.height, viewport.minDepth, viewport.maxDepth};
    mCore.mNative->RSSetViewports(1, &native);
}

void GraphicsCommandEncoderDX12::SetScissorRect(const ScissorRect& rect) {
    // The native rectangle takes right and bottom edges, not a width and height.
    const D3D12_RECT native{rect.left, rect.top, rect.right, rect.bottom};
    mCore.mNative->RSSetScissorRects(1, &native);
}

void GraphicsCommandEncoderDX12::SetPipelineState(GraphicsPipelineState& pipelineState) {
    auto& pipeline = NQ_CHECKED_CAST(GraphicsPipelineStateDX12, pipelineState);
    mCore.mNative->SetPipelineState(pipeline.GetNativePipelineState());
    // The topology is kept until the next draw, which sets it on the input assembler.
    mTopology = pipeline.GetDescription().primitiveTopology;
}

void GraphicsCommandEncoderDX12::SetRootSignature(RootSignature& rootSignature) {
    mCore.mNative->SetGraphicsRootSignature(NQ_CHECKED_CAST(RootSignatureDX12, rootSignature).CompileAndGet());
}

void GraphicsCommandEncoderDX12::ApplyTopology() {
    // Each draw sets the topology stored here, then resets the stored value to Undefined.
    mCore.mNative->IASetPrimitiveTopology(GetPrimitiveTopologyDX12(mTopology));
    mTopology = PrimitiveTopology::Undefined;
}

void GraphicsCommandEncoderDX12::Draw(uint32_t startVertex, uint32_t vertexCount) {
    ApplyTopology();
    // Arguments are reordered to the native vertex count, instance count, start vertex, start
    // instance: one instance starting at 0.
    mCore.mNative->DrawInstanced(vertexCount, 1, startVertex, 0);
}

void GraphicsCommandEncoderDX12::DrawInstanced(uint32_t startVertex, uint32_t vertexCount, uint32_t startInstance,
                                               uint32_t instanceCount) {
    ApplyTopology();
    mCore.mNative->DrawInstanced(vertexCount, instanceCount, startVertex, startInstance);
}

void GraphicsCommandEncoderDX12::DrawIndexed(uint32_t startIndex, uint32_t indexCount) {
    ApplyTopology();
    // Indexed draws here always use base vertex 0.
    mCore.mNative->DrawIndexedInstanced(indexCount, 1, startIndex, 0, 0);
}

void GraphicsCommandEncoderDX12::DrawIndexedInstanced(uint32_t startIndex, uint32_t indexCount,
                                                      uint32_t startInstance, uint32_t instanceCount) {
    ApplyTopology();
    mCore.mNative->DrawIndexedInstanced(indexCount, instanceCount, startIndex, 0, startInstance);
}

void GraphicsCommandEncoderDX12::DoDrawInstancedIndirect(Buffer& indirectBuffer, int32_t offset) {
    auto& buffer = NQ_CHECKED_CAST(BufferDX12, indirectBuffer);
    ID3D12CommandSignature* signature = mCore.mDevice.GetDrawCommandSignature();
    ApplyTopology();
    // Same single-command form as DoDispatchIndirect, using the device's draw signature; the
    // indexed form below uses the indexed signature.
    mCore.mNative->ExecuteIndirect(signature, 1, buffer.GetNativeResource(),
                                   static_cast<UINT64>(static_cast<int64_t>(offset)), nullptr, 0);
}

void GraphicsCommandEncoderDX12::DoDrawIndexedInstancedIndirect(Buffer& indirectBuffer, int32_t offset) {
    auto& buffer = NQ_CHECKED_CAST(BufferDX12, indirectBuffer);
    ID3D12CommandSignature* signature = mCore.mDevice.GetDrawIndexedCommandSignature();
    ApplyTopology();
    mCore.mNative->ExecuteIndirect(signature, 1, buffer.GetNativeResource(),
                                   static_cast<UINT64>(static_cast<int64_t>(offset)), nullptr, 0);
}

// Copy encoder.

void CopyCommandEncoderDX12::DoTextureTransitionBarrier(Texture& texture, TextureState state) {
    // Copy encoders record barriers through the same core, so state tracking is shared with the
    // other encoders on the list.
    mCore.TextureTransitionBarrier(texture, state);
}

void CopyCommandEncoderDX12::DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage,
                                                     PipelineStage) {
    mCore.BufferTransitionBarrier(buffer, state);
}

void CopyCommandEncoderDX12::TextureUnorderedAccessBarrier(Texture& texture) {
    mCore.TextureUnorderedAccessBarrier(texture);
}

void CopyCommandEncoderDX12::BufferUnorderedAccessBarrier(Buffer& buffer) {
    mCore.BufferUnorderedAccessBarrier(buffer);
}

void CopyCommandEncoderDX12::DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, uint32_t dstX,
                                                     uint32_t dstY, Buffer& src,
                                                     const SubresourceFootprint& srcFootprint, int32_t srcOffset) {
    auto& texture = NQ_CHECKED_CAST(TextureDX12, dst);
    auto& buffer = NQ_CHECKED_CAST(BufferDX12, src);
    // The buffer side uses the caller's footprint. The copy lands at dstX, dstY in depth slice 0
    // of the subresource.
    const D3D12_TEXTURE_COPY_LOCATION target = SubresourceLocation(texture, SubresourceIndex(texture, dstSubresource));
    const D3D12_TEXTURE_COPY_LOCATION source = GivenFootprintLocation(buffer, texture, srcFootprint, srcOffset);
    mCore.mNative->CopyTextureRegion(&target, dstX, dstY, 0, &source, nullptr);
}

void CopyCommandEncoderDX12::DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, Buffer& src,
                                                     int32_t srcOffset) {
    auto& texture = NQ_CHECKED_CAST(TextureDX12, dst);
    auto& buffer = NQ_CHECKED_CAST(BufferDX12, src);
    const UINT index = SubresourceIndex(texture, dstSubresource);
    const D3D12_TEXTURE_COPY_LOCATION target = SubresourceLocation(texture, index);
    const D3D12_TEXTURE_COPY_LOCATION source = OwnFootprintLocation(mCore.mDevice, buffer, texture, index, srcOffset);
    // A whole-subresource copy: the buffer must hold data in the layout GetCopyableFootprints
    // gives for that subresource, starting at srcOffset.
    mCore.mNative->CopyTextureRegion(&target, 0, 0, 0, &source, nullptr);
}

void CopyCommandEncoderDX12::DoCopyToBufferFromTexture(Buffer& dst, const SubresourceFootprint& dstFootprint,
                                                     int32_t dstOffset, uint32_t dstX, uint32_t dstY, Texture& src,
                                                     Subresource srcSubresource, uint32_t srcX, uint32_t srcY,
                                                     uint32_t width, uint32_t height) {
    auto& buffer = NQ_CHECKED_CAST(BufferDX12, dst);
    auto& texture = NQ_CHECKED_CAST(TextureDX12, src);
    const D3D12_TEXTURE_COPY_LOCATION target = GivenFootprintLocation(buffer, texture, dstFootprint, dstOffset);
    const D3D12_TEXTURE_COPY_LOCATION source = SubresourceLocation(texture, SubresourceIndex(texture, srcSubresource));
    // The box selects the source rectangle, end exclusive. Example: srcX = 4 with width = 8 spans
    // columns 4 to 12. Depth comes from the destination footprint.
    const D3D12_BOX box{srcX, srcY, 0, srcX + width, srcY + height, static_cast<UINT>(dstFootprint.depth)};
    mCore.mNative->CopyTextureRegion(&target, dstX, dstY, 0, &source, &box);
}

void CopyCommandEncoderDX12::DoCopyToBufferFromTexture(Buffer& dst, int32_t dstOffset, Texture& src,
                                                     Subresource srcSubresource) {
    auto& buffer = NQ_CHECKED_CAST(BufferDX12, dst);
    auto& texture = NQ_CHECKED_CAST(TextureDX12, src);
    const UINT index = SubresourceIndex(texture, srcSubresource);
    // The reverse of the whole-subresource upload: the buffer receives the texture's own footprint
    // at dstOffset.
    const D3D12_TEXTURE_COPY_LOCATION target = OwnFootprintLocation(mCore.mDevice, buffer, texture, index, dstOffset);
    const D3D12_TEXTURE_COPY_LOCATION source = SubresourceLocation(texture, index);
    mCore.mNative->CopyTextureRegion(&target, 0, 0, 0, &source, nullptr);
}

void CopyCommandEncoderDX12::CopyTexture(Texture& dst, Subresource dstSubresource, Texture& src,
                                         Subresource srcSubresource) {
    auto& target = NQ_CHECKED_CAST(TextureDX12, dst);
    auto& source = NQ_CHECKED_CAST(TextureDX12, src);
    const D3D12_TEXTURE_COPY_LOCATION targetLocation = SubresourceLocation(target, SubresourceIndex(target, dstSubresource));
    const D3D12_TEXTURE_COPY_LOCATION sourceLocation = SubresourceLocation(source, SubresourceIndex(source, srcSubresource));
    // Both subresources are copied whole, so their sizes and formats must be compatible as
    // Direct3D 12 requires.
    mCore.mNative->CopyTextureRegion(&targetLocation, 0, 0, 0, &sourceLocation, nullptr);
}

void CopyCommandEncoderDX12::DoCopyBuffer(Buffer& dst, Buffer& src) {
    auto& target = NQ_CHECKED_CAST(BufferDX12, dst);
    auto& source = NQ_CHECKED_CAST(BufferDX12, src);
    // CopyResource copies the whole buffers, which Direct3D 12 requires to be the same size.
    mCore.mNative->CopyResource(target.GetNativeResource(), source.GetNativeResource());
}

void CopyCommandEncoderDX12::DoCopyBufferRegion(Buffer& dst, int32_t dstOffset, Buffer& src, int32_t srcOffset,
                                              int32_t size) {
    auto& target = NQ_CHECKED_CAST(BufferDX12, dst);
    auto& source = NQ_CHECKED_CAST(BufferDX12, src);
    // Offsets and size are sign-extended before the unsigned casts, as in BoundAddress.
    mCore.mNative->CopyBufferRegion(target.GetNativeResource(), static_cast<UINT64>(static_cast<int64_t>(dstOffset)),
                                    source.GetNativeResource(), static_cast<UINT64>(static_cast<int64_t>(srcOffset)),
                                    static_cast<UINT64>(static_cast<int64_t>(size)));
}

}  // namespace nq::render
