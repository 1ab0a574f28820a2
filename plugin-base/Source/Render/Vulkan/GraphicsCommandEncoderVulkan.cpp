/*
 * Records the draws of one render pass into a Vulkan command list. The constructor creates a
 * framebuffer from the texture views stored in the description's attachment ranges and begins the
 * pass at once, so barriers are refused until EndEncoding closes it. The vertex buffer and the
 * pending descriptor set, which the shared mCommon helper holds, are applied in PrepareDraw just
 * before each draw. On EndEncoding, the attachments' final states are recorded on the command
 * list. The framebuffer is then handed to a callback that destroys it once the list has finished.
 */
#include <PluginBase/Render/Vulkan/GraphicsCommandEncoderVulkan.h>

#include <vector>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Vulkan/BarriersVulkan.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineTablesVulkan.h>
#include <PluginBase/Render/Vulkan/RenderPassVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

namespace nq::render {

namespace {

// The stride of indexed indirect draws: one 32-byte record per draw (the
// 20-byte command padded). One draw is made at a time, so only validation
// reads it.
constexpr uint32_t kIndexedIndirectStride = 32;

// Destroys a framebuffer once the command list that used it has finished.
class FramebufferReleaseVulkan : public CommandListFinishedCallback {
public:
    FramebufferReleaseVulkan(VkDevice device, VkFramebuffer framebuffer)
        : mDevice(device), mFramebuffer(framebuffer) {}
    // If the callback is destroyed without having run, the framebuffer is still released.
    // OnFinished resets the handle, so a second call does nothing.
    ~FramebufferReleaseVulkan() override { OnFinished(); }

    void OnFinished() override {
        if (mFramebuffer != VK_NULL_HANDLE) {
            vkDestroyFramebuffer(mDevice, mFramebuffer, nullptr);
            mFramebuffer = VK_NULL_HANDLE;
        }
    }

private:
    VkDevice mDevice;
    VkFramebuffer mFramebuffer;
};

}  // namespace

// mCommon is bound to the graphics bind point and shares this encoder's device and command list.
GraphicsCommandEncoderVulkan::GraphicsCommandEncoderVulkan(DeviceVulkan& device, CommandListVulkan& commandList,
                                                           const GraphicsCommandEncoderDescription& description)
    : mDevice(device), mCommandList(commandList), mDescription(description),
      mCommon(device, commandList, VK_PIPELINE_BIND_POINT_GRAPHICS) {
    Init();
}

GraphicsCommandEncoderVulkan::~GraphicsCommandEncoderVulkan() {
    if (mFramebuffer != VK_NULL_HANDLE) {
        // Never ended: the pass is left open and the list cannot be
        // executed, so nothing on the GPU refers to the framebuffer.
        vkDestroyFramebuffer(mDevice.GetNativeDevice(), mFramebuffer, nullptr);
    }
}

// Attachments go in pass order, colors by index and then depth. clearValues stays parallel to
// views, so each index matches its attachment.
void GraphicsCommandEncoderVulkan::Init() {
    auto& renderPass = NQ_CHECKED_CAST_NAMED(RenderPassVulkan, mDescription.mRenderPass, "mDescription.mRenderPass");
    const RenderPassDescription& pass = renderPass.GetDescription();
    std::vector<VkImageView> views;
    std::vector<VkClearValue> clearValues;
    if (pass.colorAttachmentCount > 0) {
        auto& colors = NQ_CHECKED_CAST_NAMED(DescriptorRangeGeneral, mDescription.mColorAttachments,
                                             "*mDescription.mColorAttachments");
        for (int32_t i = 0; i < pass.colorAttachmentCount; ++i) {
            auto& rt = NQ_CHECKED_CAST_NAMED(TextureVulkan, &colors.GetRenderTargetView(i), "rt");
            views.push_back(rt.GetImageView());
            const RenderPassColorAttachment& color = pass.colorAttachments[static_cast<size_t>(i)];
            // Attachments that are not cleared get a zeroed value, which Vulkan ignores, so the
            // indices stay aligned.
            clearValues.push_back(color.loadAction == LoadAction::Clear
                                      ? MakeClearValueVulkan(color.format, color.clearColor, 0.0)
                                      : VkClearValue{});
        }
    }
    if (renderPass.HasDepthAttachment()) {
        auto& depthRange = NQ_CHECKED_CAST_NAMED(DescriptorRangeGeneral, mDescription.mDepthAttachment,
                                                 "*mDescription.mDepthAttachment");
        // Only slot 0 of the depth range is used.
        auto& depthTexure = NQ_CHECKED_CAST_NAMED(TextureVulkan, &depthRange.GetDepthStencilView(0), "depthTexure");
        views.push_back(depthTexure.GetImageView());
        const RenderPassDepthAttachment& depth = pass.depthAttachment;
        clearValues.push_back(depth.loadAction == LoadAction::Clear
                                  ? MakeClearValueVulkan(depth.format, {}, depth.clearDepth)
                                  : VkClearValue{});
    }

    VkFramebufferCreateInfo framebufferInfo{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebufferInfo.renderPass = renderPass.GetNativeRenderPass();
    framebufferInfo.attachmentCount = static_cast<uint32_t>(views.size());
    framebufferInfo.pAttachments = views.data();
    framebufferInfo.width = mDescription.width;
    framebufferInfo.height = mDescription.height;
    // The framebuffer has one layer and the size given in the description; the render area below
    // covers all of it from the origin.
    framebufferInfo.layers = 1;
    NQ_VK_CHECK(vkCreateFramebuffer(mDevice.GetNativeDevice(), &framebufferInfo, nullptr, &mFramebuffer),
                "vkCreateFramebuffer( mDevice.GetNativeDevice(), &framebufferInfo, nullptr, &mFramebuffer)");

    VkRenderPassBeginInfo beginInfo{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    beginInfo.renderPass = renderPass.GetNativeRenderPass();
    beginInfo.framebuffer = mFramebuffer;
    beginInfo.renderArea = {{0, 0}, {mDescription.width, mDescription.height}};
    beginInfo.clearValueCount = static_cast<uint32_t>(clearValues.size());
    beginInfo.pClearValues = clearValues.data();
    vkCmdBeginRenderPass(mCommon.GetCommandBuffer(), &beginInfo, VK_SUBPASS_CONTENTS_INLINE);
    // From here until EndEncoding, every barrier method throws.
    mPassOpen = true;
}

// The pass begins in the constructor, so barriers are accepted only after EndEncoding.
void GraphicsCommandEncoderVulkan::CheckPassEnded() const {
    if (mPassOpen) {
        NQ_THROW("Barriers cannot be recorded inside the render pass of a graphics encoder");
    }
}

void GraphicsCommandEncoderVulkan::DoTextureTransitionBarrier(Texture& texture, TextureState state) {
    CheckPassEnded();
    RecordTextureBarrierVulkan(mCommandList, mCommon.GetCommandBuffer(), NQ_CHECKED_CAST(TextureVulkan, texture), state);
}

void GraphicsCommandEncoderVulkan::DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                                           PipelineStage destination) {
    CheckPassEnded();
    RecordBufferBarrierVulkan(mCommandList, mCommon.GetCommandBuffer(), NQ_CHECKED_CAST(BufferVulkan, buffer), state,
                              static_cast<int32_t>(source), static_cast<int32_t>(destination));
}

void GraphicsCommandEncoderVulkan::TextureUnorderedAccessBarrier(Texture& texture) {
    CheckPassEnded();
    RecordTextureBarrierVulkan(mCommandList, mCommon.GetCommandBuffer(), NQ_CHECKED_CAST(TextureVulkan, texture),
                               TextureState::UnorderedAccess);
}

// Orders compute-shader writes before later compute-shader access to the buffer.
void GraphicsCommandEncoderVulkan::BufferUnorderedAccessBarrier(Buffer& buffer) {
    CheckPassEnded();
    RecordBufferBarrierVulkan(mCommandList, mCommon.GetCommandBuffer(), NQ_CHECKED_CAST(BufferVulkan, buffer),
                              BufferState::UnorderedAccess, static_cast<int32_t>(PipelineStage::ComputeShader),
                              static_cast<int32_t>(PipelineStage::ComputeShader));
}

void GraphicsCommandEncoderVulkan::EndEncoding() {
    // A second call does nothing once the pass has ended.
    if (!mPassOpen) {
        return;
    }
    vkCmdEndRenderPass(mCommon.GetCommandBuffer());
    mPassOpen = false;
    // The pass moved its attachments into their final layouts. A separate
    // stencil texture is not part of the pass, so its state stays.
    const RenderPassDescription& pass = mDescription.mRenderPass->GetDescription();
    if (pass.colorAttachmentCount > 0) {
        auto& colors = NQ_CHECKED_CAST_NAMED(DescriptorRangeGeneral, mDescription.mColorAttachments,
                                             "*mDescription.mColorAttachments");
        for (int32_t i = 0; i < pass.colorAttachmentCount; ++i) {
            mCommandList.SetRecordedState(colors.GetRenderTargetView(i),
                                           pass.colorAttachments[static_cast<size_t>(i)].finalState);
        }
    }
    // A depth attachment with a known format gets its final state recorded from slot 0 of the
    // depth range.
    if (pass.depthAttachment.format != Format::Unknown) {
        auto& depthRange = NQ_CHECKED_CAST_NAMED(DescriptorRangeGeneral, mDescription.mDepthAttachment,
                                                 "*mDescription.mDepthAttachment");
        mCommandList.SetRecordedState(depthRange.GetDepthStencilView(0), pass.depthAttachment.finalState);
    }
    mCommon.RetirePendingSet();
    // Ownership of the framebuffer moves to the callback, which destroys it once the list has
    // finished. Clearing the member keeps the destructor from destroying it a second time.
    mCommandList.AddFinishedCallbackObject(MakeUnique<CommandListFinishedCallback, FramebufferReleaseVulkan>(
        mDevice.GetNativeDevice(), mFramebuffer));
    mFramebuffer = VK_NULL_HANDLE;
}

void GraphicsCommandEncoderVulkan::SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range,
                                                          int32_t index) {
    // Root tables and root views go to mCommon. Constant buffers bind as uniform buffers, while
    // shader-resource and unordered-access views both bind as storage buffers.
    mCommon.SetRootDescriptorTable(rootIndex, range, index);
}

void GraphicsCommandEncoderVulkan::DoSetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) {
    mCommon.SetRootBufferView(rootIndex, buffer, offset, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
}

void GraphicsCommandEncoderVulkan::DoSetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer,
                                                                   int32_t offset) {
    mCommon.SetRootBufferView(rootIndex, buffer, offset, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
}

void GraphicsCommandEncoderVulkan::DoSetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer,
                                                                    int32_t offset) {
    mCommon.SetRootBufferView(rootIndex, buffer, offset, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
}

// Heaps here are CPU-side records and ranges are written when bound, so there is nothing to bind.
void GraphicsCommandEncoderVulkan::SetDescriptorHeaps(DescriptorHeap& /*heap*/, DescriptorHeap* /*samplerHeap*/) {}

CommandList& GraphicsCommandEncoderVulkan::GetCommandList() {
    return mCommon.GetCommandList();
}

void GraphicsCommandEncoderVulkan::DoSetVertexBuffer(const VertexBufferView& view, uint32_t /*slot*/) {
    // The cast only checks the buffer type. Binding waits for PrepareDraw, and the slot is ignored
    // because binding 0 is always used.
    NQ_CHECKED_CAST_NAMED(BufferVulkan, view.mBuffer, "view.mBuffer");
    mVertexBuffer = view;
    mVertexBufferDirty = true;
}

void GraphicsCommandEncoderVulkan::DoSetIndexBuffer(const IndexBufferView& view) {
    auto& buffer = NQ_CHECKED_CAST_NAMED(BufferVulkan, view.mBuffer, "view.mBuffer");
    // Unlike the vertex buffer, the index buffer is bound at once. Any format other than Uint16 is
    // taken as 32-bit.
    vkCmdBindIndexBuffer(mCommon.GetCommandBuffer(), buffer.GetNativeBuffer(),
                         static_cast<VkDeviceSize>(int64_t{view.offset}),
                         view.format == IndexFormat::Uint16 ? VK_INDEX_TYPE_UINT16 : VK_INDEX_TYPE_UINT32);
}

void GraphicsCommandEncoderVulkan::SetViewport(const Viewport& viewport) {
    // Copied field for field, so the viewport keeps its top-left origin and positive height.
    const VkViewport vkViewport{viewport.left,  viewport.top,      viewport.width,
                                viewport.height, viewport.minDepth, viewport.maxDepth};
    vkCmdSetViewport(mCommon.GetCommandBuffer(), 0, 1, &vkViewport);
}

void GraphicsCommandEncoderVulkan::SetScissorRect(const ScissorRect& rect) {
    // Width and height come from the edges: left 10 and right 110 give a width of 100.
    const VkRect2D scissor{{rect.left, rect.top},
                           {static_cast<uint32_t>(rect.right - rect.left), static_cast<uint32_t>(rect.bottom - rect.top)}};
    vkCmdSetScissor(mCommon.GetCommandBuffer(), 0, 1, &scissor);
}

void GraphicsCommandEncoderVulkan::SetPipelineState(GraphicsPipelineState& pipelineState) {
    auto& pipeline = NQ_CHECKED_CAST(GraphicsPipelineStateVulkan, pipelineState);
    mPipeline = &pipeline;
    mCommon.SetPipeline(pipeline.GetNativePipeline(), pipeline.GetLayout());
    // A new pipeline may set the vertex stride differently, so a vertex buffer already set is
    // bound again before the next draw.
    mVertexBufferDirty = mVertexBuffer.mBuffer != nullptr;
}

void GraphicsCommandEncoderVulkan::SetRootSignature(RootSignature& rootSignature) {
    mCommon.SetRootSignature(rootSignature);
}

// This step is shared by every draw. It checks that a pipeline is set, binds the vertex buffer if
// it is dirty, and then binds the pending descriptor set.
void GraphicsCommandEncoderVulkan::PrepareDraw() {
    if (mPipeline == nullptr) {
        NQ_THROW("Pipeline state is not set: a draw needs SetPipelineState first");
    }
    if (mVertexBufferDirty) {
        auto& buffer = NQ_CHECKED_CAST_NAMED(BufferVulkan, mVertexBuffer.mBuffer, "view.mBuffer");
        const VkBuffer native = buffer.GetNativeBuffer();
        const VkDeviceSize offset = static_cast<VkDeviceSize>(int64_t{mVertexBuffer.offset});
        // Pipelines with a dynamic stride take the view's stride on each bind; the null sizes bind
        // the rest of the buffer from the offset.
        if (mPipeline->HasDynamicVertexStride()) {
            const VkDeviceSize stride = static_cast<VkDeviceSize>(int64_t{mVertexBuffer.stride});
            vkCmdBindVertexBuffers2EXT(mCommon.GetCommandBuffer(), 0, 1, &native, &offset, nullptr, &stride);
        } else {
            // A fixed-stride pipeline must match the view. A pipeline stride of 16 with a view
            // stride of 24 throws, while a pipeline stride of 0 accepts any view stride.
            if (mPipeline->GetFixedVertexStride() != 0 &&
                static_cast<uint32_t>(mVertexBuffer.stride) != mPipeline->GetFixedVertexStride()) {
                NQ_THROW("The vertex stride {} differs from the stride {} of the pipeline {}, and the device cannot "
                         "set strides per draw",
                         mVertexBuffer.stride, mPipeline->GetFixedVertexStride(), mPipeline->GetName());
            }
            vkCmdBindVertexBuffers(mCommon.GetCommandBuffer(), 0, 1, &native, &offset);
        }
        mVertexBufferDirty = false;
    }
    mCommon.BindPendingSet();
}

void GraphicsCommandEncoderVulkan::Draw(uint32_t startVertex, uint32_t vertexCount) {
    PrepareDraw();
    // Draws one instance, starting at instance 0.
    vkCmdDraw(mCommon.GetCommandBuffer(), vertexCount, 1, startVertex, 0);
}

void GraphicsCommandEncoderVulkan::DrawInstanced(uint32_t startVertex, uint32_t vertexCount, uint32_t startInstance,
                                                 uint32_t instanceCount) {
    PrepareDraw();
    vkCmdDraw(mCommon.GetCommandBuffer(), vertexCount, instanceCount, startVertex, startInstance);
}

void GraphicsCommandEncoderVulkan::DrawIndexed(uint32_t startIndex, uint32_t indexCount) {
    PrepareDraw();
    // The vertex offset is 0, so index values are used as they are.
    vkCmdDrawIndexed(mCommon.GetCommandBuffer(), indexCount, 1, startIndex, 0, 0);
}

void GraphicsCommandEncoderVulkan::DrawIndexedInstanced(uint32_t startIndex, uint32_t indexCount,
                                                        uint32_t startInstance, uint32_t instanceCount) {
    PrepareDraw();
    vkCmdDrawIndexed(mCommon.GetCommandBuffer(), indexCount, instanceCount, startIndex, 0, startInstance);
}

void GraphicsCommandEncoderVulkan::DoDrawInstancedIndirect(Buffer& argumentBuffer, int32_t offset) {
    auto& indirectBuffer = NQ_CHECKED_CAST(BufferVulkan, argumentBuffer);
    PrepareDraw();
    // Records one draw from the arguments at offset. The pending descriptor set is retired
    // afterwards, as it is for the indexed form.
    vkCmdDrawIndirect(mCommon.GetCommandBuffer(), indirectBuffer.GetNativeBuffer(),
                      static_cast<VkDeviceSize>(int64_t{offset}), 1, 16);
    mCommon.RetirePendingSet();
}

void GraphicsCommandEncoderVulkan::DoDrawIndexedInstancedIndirect(Buffer& argumentBuffer, int32_t offset) {
    auto& indirectBuffer = NQ_CHECKED_CAST(BufferVulkan, argumentBuffer);
    PrepareDraw();
    vkCmdDrawIndexedIndirect(mCommon.GetCommandBuffer(), indirectBuffer.GetNativeBuffer(),
                             static_cast<VkDeviceSize>(int64_t{offset}), 1, kIndexedIndirectStride);
    mCommon.RetirePendingSet();
}

}  // namespace nq::render
