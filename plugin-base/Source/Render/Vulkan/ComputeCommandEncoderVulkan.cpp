/*
 * Records compute work for a Vulkan command list, forwarding binding and descriptor work to a
 * helper object shared through mCommon that binds at the compute bind point. Barriers go to the
 * shared barrier recorders with the list and its command buffer. Each dispatch first binds the
 * descriptor set that the root calls have left pending in mCommon, records the dispatch, then
 * retires that set. A pipeline must be set through SetPipelineState for dispatches to have their
 * thread group sizes checked.
 */
#include <PluginBase/Render/Vulkan/ComputeCommandEncoderVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/BarriersVulkan.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

namespace nq::render {

ComputeCommandEncoderVulkan::ComputeCommandEncoderVulkan(DeviceVulkan& device, CommandListVulkan& commandList)
    : mCommon(device, commandList, VK_PIPELINE_BIND_POINT_COMPUTE) {}

void ComputeCommandEncoderVulkan::DoTextureTransitionBarrier(Texture& texture, TextureState state) {
    RecordTextureBarrierVulkan(mCommon.GetCommandList(), mCommon.GetCommandBuffer(), NQ_CHECKED_CAST(TextureVulkan, texture), state);
}

void ComputeCommandEncoderVulkan::DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                                          PipelineStage destination) {
    RecordBufferBarrierVulkan(mCommon.GetCommandList(), mCommon.GetCommandBuffer(), NQ_CHECKED_CAST(BufferVulkan, buffer), state,
                              static_cast<int32_t>(source), static_cast<int32_t>(destination));
}

// Uses the same texture barrier recorder as a transition, with UnorderedAccess as the target
// state.
void ComputeCommandEncoderVulkan::TextureUnorderedAccessBarrier(Texture& texture) {
    RecordTextureBarrierVulkan(mCommon.GetCommandList(), mCommon.GetCommandBuffer(), NQ_CHECKED_CAST(TextureVulkan, texture),
                               TextureState::UnorderedAccess);
}

// Source and destination are both the compute shader stage, ordering earlier compute access to the
// buffer before later compute access.
void ComputeCommandEncoderVulkan::BufferUnorderedAccessBarrier(Buffer& buffer) {
    RecordBufferBarrierVulkan(mCommon.GetCommandList(), mCommon.GetCommandBuffer(), NQ_CHECKED_CAST(BufferVulkan, buffer),
                              BufferState::UnorderedAccess, static_cast<int32_t>(PipelineStage::ComputeShader),
                              static_cast<int32_t>(PipelineStage::ComputeShader));
}

// Retires a descriptor set that root calls left pending without a dispatch to bind it.
void ComputeCommandEncoderVulkan::EndEncoding() { mCommon.RetirePendingSet(); }

void ComputeCommandEncoderVulkan::SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) {
    mCommon.SetRootDescriptorTable(rootIndex, range, index);
}

void ComputeCommandEncoderVulkan::DoSetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) {
    // Constant buffer views bind as uniform buffers.
    mCommon.SetRootBufferView(rootIndex, buffer, offset, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
}

void ComputeCommandEncoderVulkan::DoSetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer,
                                                                  int32_t offset) {
    // Shader resource and unordered access buffer views both bind as storage buffers.
    mCommon.SetRootBufferView(rootIndex, buffer, offset, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
}

void ComputeCommandEncoderVulkan::DoSetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer,
                                                                   int32_t offset) {
    mCommon.SetRootBufferView(rootIndex, buffer, offset, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER);
}

// Does nothing: the heaps are accepted and ignored, and nothing is recorded.
void ComputeCommandEncoderVulkan::SetDescriptorHeaps(DescriptorHeap& /*heap*/, DescriptorHeap* /*samplerHeap*/) {}

CommandList& ComputeCommandEncoderVulkan::GetCommandList() {
    return mCommon.GetCommandList();
}

void ComputeCommandEncoderVulkan::SetPipelineState(ComputePipelineState& pipelineState) {
    auto& pipeline = NQ_CHECKED_CAST(ComputePipelineStateVulkan, pipelineState);
    // mCommon receives the pipeline together with its layout, which the descriptor binding calls
    // use.
    mCommon.SetPipeline(pipeline.GetNativePipeline(), pipeline.GetLayout());
    // Kept only to check thread group sizes on dispatch.
    mPipeline = &pipeline;
}

void ComputeCommandEncoderVulkan::SetRootSignature(RootSignature& rootSignature) {
    mCommon.SetRootSignature(rootSignature);
}

void ComputeCommandEncoderVulkan::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ,
                                           uint32_t threadGroupSizeX, uint32_t threadGroupSizeY,
                                           uint32_t threadGroupSizeZ) {
    // Without a pipeline set, the thread group sizes are not checked.
    if (mPipeline != nullptr) {
        mPipeline->CheckThreadGroupSize(threadGroupSizeX, threadGroupSizeY, threadGroupSizeZ);
    }
    // Binding has to be recorded before the dispatch so the dispatch sees the root tables and
    // views set since the last one.
    mCommon.BindPendingSet();
    vkCmdDispatch(mCommon.GetCommandBuffer(), groupsX, groupsY, groupsZ);
    mCommon.RetirePendingSet();
}

void ComputeCommandEncoderVulkan::DoDispatchIndirect(Buffer& argumentBuffer, int32_t offset,
                                                   uint32_t threadGroupSizeX, uint32_t threadGroupSizeY,
                                                   uint32_t threadGroupSizeZ) {
    if (mPipeline != nullptr) {
        mPipeline->CheckThreadGroupSize(threadGroupSizeX, threadGroupSizeY, threadGroupSizeZ);
    }
    // The indirect arguments are read from this buffer at the given byte offset when the command
    // runs on the GPU.
    auto& indirectBuffer = NQ_CHECKED_CAST(BufferVulkan, argumentBuffer);
    mCommon.BindPendingSet();
    vkCmdDispatchIndirect(mCommon.GetCommandBuffer(), indirectBuffer.GetNativeBuffer(),
                          static_cast<VkDeviceSize>(int64_t{offset}));
    mCommon.RetirePendingSet();
}

}  // namespace nq::render
