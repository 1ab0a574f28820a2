/*
 * Turns abstract buffer and texture states into Vulkan pipeline stages, access masks and image
 * layouts, and records the resulting barriers. The Make functions compute a barrier from an old
 * and a new state. The Record functions read the resource's current state and emit one
 * vkCmdPipelineBarrier over the whole buffer or every mip and layer of the image. They then store
 * the new state on the command list.
 */
#include <PluginBase/Render/Vulkan/BarriersVulkan.h>

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

namespace nq::render {

// Common has no access and the top-of-pipe stage, so a barrier leaving it waits on nothing.
StageAccessVulkan GetBufferStateVulkan(BufferState state) {
    switch (state) {
    case BufferState::Common: return {VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0};
    case BufferState::CopyDest: return {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT};
    case BufferState::CopySource: return {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT};
    case BufferState::GenericRead: return {VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_ACCESS_MEMORY_READ_BIT};
    case BufferState::IndirectArgument:
        return {VK_PIPELINE_STAGE_DRAW_INDIRECT_BIT, VK_ACCESS_INDIRECT_COMMAND_READ_BIT};
    case BufferState::UnorderedAccess:
        return {VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT};
    }
    NQ_THROW("Failed to get the Vulkan resource state for the value of {}", static_cast<int32_t>(state));
}

// Each state gives the stages that touch the resource in it and the access those stages make. Copy
// and resolve both use the transfer stage.
StageAccessVulkan GetTextureStateVulkan(TextureState state) {
    constexpr VkPipelineStageFlags kFragmentTests =
        VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    switch (state) {
    case TextureState::Common: return {VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0};
    case TextureState::PixelShaderResource: return {VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT};
    case TextureState::NonPixelShaderResource:
        return {VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT};
    case TextureState::ShaderResource:
        return {VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                    VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                VK_ACCESS_SHADER_READ_BIT};
    case TextureState::RenderTarget:
        // Loading an attachment reads it, so a render pass that loads is
        // ordered after the writes before it.
        return {VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT};
    case TextureState::DepthWrite:
        return {kFragmentTests,
                VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT};
    case TextureState::DepthRead: return {kFragmentTests, VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_READ_BIT};
    case TextureState::CopyDest:
    case TextureState::ResolveDest: return {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT};
    case TextureState::CopySource:
    case TextureState::ResolveSource: return {VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_READ_BIT};
    case TextureState::UnorderedAccess:
        return {VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT};
    // Present has no access and the bottom-of-pipe stage, so as a destination nothing later waits
    // on it.
    case TextureState::Present: return {VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0};
    }
    throw std::runtime_error(
        fmt::format("Failed to get the Vulkan resource state for the value of {}", static_cast<int32_t>(state)));
}

// Stage number n gives the single bit 1 << n. For example, 13 gives 0x2000, the bottom-of-pipe
// bit, and anything outside 0 to 16 throws.
VkPipelineStageFlags GetPipelineStageVulkan(int32_t stageNumber) {
    if (stageNumber < 0 || stageNumber > 16) {
        NQ_THROW("Unsupported Vulkan pipeline stage {}", stageNumber);
    }
    return VkPipelineStageFlags{1} << stageNumber;
}

BufferBarrierVulkan MakeBufferBarrierVulkan(BufferState oldState, BufferState newState, int32_t srcStageNumber,
                                            int32_t dstStageNumber) {
    constexpr int32_t kTopOfPipe = 0;
    constexpr int32_t kBottomOfPipe = 13;
    BufferBarrierVulkan barrier;
    barrier.srcStage = GetPipelineStageVulkan(srcStageNumber);
    barrier.dstStage = GetPipelineStageVulkan(dstStageNumber);
    // Stages at the top or bottom of the pipe make no memory access, so the mask there must be
    // zero whatever the state.
    barrier.srcAccess = srcStageNumber == kTopOfPipe ? 0 : GetBufferStateVulkan(oldState).access;
    barrier.dstAccess = dstStageNumber == kBottomOfPipe ? 0 : GetBufferStateVulkan(newState).access;
    return barrier;
}

TextureBarrierVulkan MakeTextureBarrierVulkan(TextureState oldState, TextureState newState, bool swapChainImage) {
    TextureBarrierVulkan barrier;
    barrier.oldLayout = GetImageLayoutVulkan(oldState);
    barrier.newLayout = GetImageLayoutVulkan(newState);
    // Vulkan forbids the undefined layout as a transition target, so states without a layout of
    // their own move to the general layout.
    if (barrier.newLayout == VK_IMAGE_LAYOUT_UNDEFINED) {
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
    }
    // From the undefined layout the contents may be discarded, and from Present no earlier access
    // is made visible, so the source access is zero. A swap chain image starts at the colour
    // attachment output stage, any other image at the top of the pipe.
    if (barrier.oldLayout == VK_IMAGE_LAYOUT_UNDEFINED || oldState == TextureState::Present) {
        barrier.srcStage =
            swapChainImage ? VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT : VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;
        barrier.srcAccess = 0;
    } else {
        const StageAccessVulkan source = GetTextureStateVulkan(oldState);
        barrier.srcStage = source.stage;
        barrier.srcAccess = source.access;
    }
    // The destination always uses the new state's own stage and access, even when the source side
    // was replaced above.
    const StageAccessVulkan destination = GetTextureStateVulkan(newState);
    barrier.dstStage = destination.stage;
    barrier.dstAccess = destination.access;
    return barrier;
}

}  // namespace nq::render

namespace nq::render {

void RecordBufferBarrierVulkan(CommandList& commandList, VkCommandBuffer commandBuffer, BufferVulkan& buffer,
                               BufferState newState, int32_t srcStageNumber, int32_t dstStageNumber) {
    const BufferBarrierVulkan barrier =
        MakeBufferBarrierVulkan(buffer.GetState(), newState, srcStageNumber, dstStageNumber);
    VkBufferMemoryBarrier bufferBarrier{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    bufferBarrier.srcAccessMask = barrier.srcAccess;
    bufferBarrier.dstAccessMask = barrier.dstAccess;
    // Ignored queue families mean no ownership transfer between queues.
    bufferBarrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    bufferBarrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    bufferBarrier.buffer = buffer.GetNativeBuffer();
    bufferBarrier.offset = 0;
    bufferBarrier.size = VK_WHOLE_SIZE;
    // Passes exactly one buffer barrier, with no global or image barriers and no dependency flags.
    vkCmdPipelineBarrier(commandBuffer, barrier.srcStage, barrier.dstStage, 0, 0, nullptr, 1, &bufferBarrier, 0,
                         nullptr);
    commandList.SetRecordedState(buffer, newState);
}

void RecordTextureBarrierVulkan(CommandList& commandList, VkCommandBuffer commandBuffer, TextureVulkan& texture,
                                TextureState newState) {
    const TextureBarrierVulkan barrier =
        MakeTextureBarrierVulkan(texture.GetState(), newState, texture.IsSwapChainImage());
    const TextureDescription& description = texture.GetDescription();
    VkImageMemoryBarrier imageBarrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    imageBarrier.srcAccessMask = barrier.srcAccess;
    imageBarrier.dstAccessMask = barrier.dstAccess;
    imageBarrier.oldLayout = barrier.oldLayout;
    imageBarrier.newLayout = barrier.newLayout;
    imageBarrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    imageBarrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    imageBarrier.image = texture.GetNativeImage();
    imageBarrier.subresourceRange.aspectMask = GetImageAspectVulkan(description.format);
    imageBarrier.subresourceRange.baseMipLevel = 0;
    // A mip count of 0 or less is taken as 1, so the range always covers at least the base level;
    // for example, mipLevels 0 gives levelCount 1.
    imageBarrier.subresourceRange.levelCount = static_cast<uint32_t>(std::max(description.mipLevels, 1));
    imageBarrier.subresourceRange.baseArrayLayer = 0;
    // Every layer from 0 is covered, so the barrier moves the whole image to the new layout at
    // once.
    imageBarrier.subresourceRange.layerCount = texture.GetLayerCount();
    vkCmdPipelineBarrier(commandBuffer, barrier.srcStage, barrier.dstStage, 0, 0, nullptr, 0, nullptr, 1,
                         &imageBarrier);
    commandList.SetRecordedState(texture, newState);
}

}  // namespace nq::render
