#pragma once

// Resource states as Vulkan stages, access masks and layouts: what one
// pipeline barrier of a state change records. Pure functions, recorded by
// the encoders (RecordBufferBarrierVulkan, RecordTextureBarrierVulkan).

#include <cstdint>

#include <volk.h>

#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

class CommandList;

class BufferVulkan;
class TextureVulkan;

struct StageAccessVulkan {
    VkPipelineStageFlags stage = 0;
    VkAccessFlags access = 0;
};

// Stage and access of a buffer state; fails with nq::Exception "Failed to
// get the Vulkan resource state for the value of {}".
StageAccessVulkan GetBufferStateVulkan(BufferState state);

// Stage and access of a texture state. The shader-resource states include
// the compute stage: compute passes read textures in those states too.
// Unknown states fail with a std::runtime_error of the same text.
StageAccessVulkan GetTextureStateVulkan(TextureState state);

// The stage bit of a stage number (n stands for 1 << n, 0 to 16); others
// fail with "Unsupported Vulkan pipeline stage {}".
VkPipelineStageFlags GetPipelineStageVulkan(int32_t stageNumber);

struct BufferBarrierVulkan {
    VkPipelineStageFlags srcStage = 0;
    VkPipelineStageFlags dstStage = 0;
    VkAccessFlags srcAccess = 0;
    VkAccessFlags dstAccess = 0;
};

// A buffer moving from oldState to newState between the given stage numbers:
// no source access after top of pipe (0), no destination access before
// bottom of pipe (13).
BufferBarrierVulkan MakeBufferBarrierVulkan(BufferState oldState, BufferState newState, int32_t srcStageNumber,
                                            int32_t dstStageNumber);

struct TextureBarrierVulkan {
    VkPipelineStageFlags srcStage = 0;
    VkPipelineStageFlags dstStage = 0;
    VkAccessFlags srcAccess = 0;
    VkAccessFlags dstAccess = 0;
    VkImageLayout oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VkImageLayout newLayout = VK_IMAGE_LAYOUT_UNDEFINED;
};

// A texture moving from oldState to newState. A texture in an undefined
// layout (new, or in Common) has nothing to wait for; a state whose layout
// is undefined is entered as the general layout, since no image may be
// moved into the undefined layout.
//
// A swap-chain image (`swapChainImage`) is the exception: after an acquire,
// the presentation engine may still read it until the acquire's semaphore
// wait, which the queue places at the colour-attachment-output stage. A
// barrier out of its undefined or present layout starts at that stage, so
// that the layout change chains after the wait instead of running ahead of
// it.
TextureBarrierVulkan MakeTextureBarrierVulkan(TextureState oldState, TextureState newState,
                                              bool swapChainImage = false);

// Record the barrier into the list's command buffer and update the tracked
// state through the list (CommandList::SetRecordedState).
void RecordBufferBarrierVulkan(CommandList& commandList, VkCommandBuffer commandBuffer, BufferVulkan& buffer,
                               BufferState newState, int32_t srcStageNumber, int32_t dstStageNumber);
void RecordTextureBarrierVulkan(CommandList& commandList, VkCommandBuffer commandBuffer, TextureVulkan& texture,
                                TextureState newState);

}  // namespace nq::render
