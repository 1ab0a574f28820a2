/*
 * Records Vulkan commands for one command list into a command buffer borrowed from its queue's
 * cache. The constructor resets and begins the buffer, and encoders created here record into it.
 * The destructor waits for submitted work before returning the buffer to the cache.
 */
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>

#include <PluginBase/ErrorReport.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/Vulkan/CommandQueueVulkan.h>
#include <PluginBase/Render/Vulkan/ComputeCommandEncoderVulkan.h>
#include <PluginBase/Render/Vulkan/CopyCommandEncoderVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/GraphicsCommandEncoderVulkan.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>
#include <PluginBase/Render/Vulkan/TimestampQueriesVulkan.h>

namespace nq::render {

CommandListVulkan::CommandListVulkan(DeviceVulkan& device, CommandQueueVulkan& queue, std::string_view name)
    : CommandList(name), mDevice(device), mQueue(queue) {
    mCommandBuffer = mQueue.GetCommandBufferFromCache();
    try {
        NQ_VK_CHECK(vkResetCommandBuffer(mCommandBuffer, 0), "vkResetCommandBuffer(mCommandBuffer, 0)");
        VkCommandBufferBeginInfo cmdBufferBeginInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        NQ_VK_CHECK(vkBeginCommandBuffer(mCommandBuffer, &cmdBufferBeginInfo),
                    "vkBeginCommandBuffer(mCommandBuffer, &cmdBufferBeginInfo)");
    } catch (...) {
        mQueue.ReturnCommandBufferToCache(mCommandBuffer);
        throw;
    }
}

CommandListVulkan::~CommandListVulkan() {
    if (IsSubmitted()) {
        // Normally reached already (the caller waited on the event); after an
        // early exit it keeps the buffer and the attached objects alive until
        // the GPU is done with them.
        ReportExceptions([&] { mQueue.WaitForValue(mSubmittedValue); });
    }
    // The buffer goes back to the cache only after any wait, so it is not reused while the GPU may
    // still read it.
    mQueue.ReturnCommandBufferToCache(mCommandBuffer);
}

UniquePtr<GraphicsCommandEncoder> CommandListVulkan::CreateGraphicsCommandEncoder(
    const GraphicsCommandEncoderDescription& description) {
    return MakeUnique<GraphicsCommandEncoder, GraphicsCommandEncoderVulkan>(mDevice, *this, description);
}

UniquePtr<ComputeCommandEncoder> CommandListVulkan::CreateComputeCommandEncoder() {
    return MakeUnique<ComputeCommandEncoder, ComputeCommandEncoderVulkan>(mDevice, *this);
}

UniquePtr<CopyCommandEncoder> CommandListVulkan::CreateCopyCommandEncoder() {
    return MakeUnique<CopyCommandEncoder, CopyCommandEncoderVulkan>(mDevice, *this);
}

// Does nothing here, because descriptors reach Vulkan through sets written by the command encoders
// rather than through bound heaps.
void CommandListVulkan::SetDescriptorHeaps(DescriptorHeap& /*heap*/, DescriptorHeap* /*samplerHeap*/) {}

void CommandListVulkan::WriteTimestamp(TimestampQueries& queries, uint32_t index) {
    // The queries must be the Vulkan kind, and the write is recorded into this list's command
    // buffer.
    NQ_CHECKED_CAST(TimestampQueriesVulkan, queries).RecordWrite(mCommandBuffer, index);
}

}  // namespace nq::render
