#pragma once

// Dispatches and the barriers of every encoder, recorded into the command
// list's command buffer at once. Order of use: SetRootSignature and
// SetPipelineState, root parameters, dispatches, EndEncoding. A dispatch
// binds the pending descriptor set and hands it to the command list; a
// further dispatch without new root parameters reuses the binding. One
// thread records with it.

#include <string_view>

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/Vulkan/CommandEncoderCommonVulkan.h>

namespace nq::render {

class CommandListVulkan;
class ComputePipelineStateVulkan;
class DeviceVulkan;

class ComputeCommandEncoderVulkan : public ComputeCommandEncoder {
public:
    static constexpr std::string_view kTypeName = "ComputeCommandEncoderVulkan";

    ComputeCommandEncoderVulkan(DeviceVulkan& device, CommandListVulkan& commandList);

    void DoTextureTransitionBarrier(Texture& texture, TextureState state) override;
    void DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                 PipelineStage destination) override;
    void TextureUnorderedAccessBarrier(Texture& texture) override;
    void BufferUnorderedAccessBarrier(Buffer& buffer) override;
    // Hands the pending descriptor set to the command list.
    void EndEncoding() override;

    void SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) override;
    void DoSetRootConstantBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void DoSetRootShaderResourceBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    void DoSetRootUnorderedAccessBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset) override;
    // Vulkan binds descriptors per set: nothing to do.
    void SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) override;
    CommandList& GetCommandList() override;

    void SetPipelineState(ComputePipelineState& pipelineState) override;
    void SetRootSignature(RootSignature& rootSignature) override;
    // The thread-group size is the shader's own; a size other than the
    // compiled one fails (the group count was computed for other threads).
    void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ, uint32_t threadGroupSizeX,
                  uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) override;
    void DoDispatchIndirect(Buffer& argumentBuffer, int32_t offset, uint32_t threadGroupSizeX,
                          uint32_t threadGroupSizeY, uint32_t threadGroupSizeZ) override;

private:
    CommandEncoderCommonVulkan mCommon;
    const ComputePipelineStateVulkan* mPipeline = nullptr;
};

}  // namespace nq::render
