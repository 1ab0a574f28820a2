#pragma once

// A command list over one primary command buffer taken from its queue's
// cache. It records from construction until its queue executes it.
// Destruction gives the command buffer back to the queue (the next user
// resets it) and then runs the finished callbacks; a list destroyed while
// its submission is still running (an exception between Execute and Wait)
// first waits for it, so neither the buffer nor the objects handed to the
// list are released under the GPU.

#include <cstdint>
#include <string_view>

#include <volk.h>

#include <PluginBase/Render/CommandList.h>

namespace nq::render {

class CommandQueueVulkan;
class DeviceVulkan;

class CommandListVulkan : public CommandList {
public:
    static constexpr std::string_view kTypeName = "CommandListVulkan";

    CommandListVulkan(DeviceVulkan& device, CommandQueueVulkan& queue, std::string_view name);
    ~CommandListVulkan() override;

    UniquePtr<GraphicsCommandEncoder> CreateGraphicsCommandEncoder(
        const GraphicsCommandEncoderDescription& description) override;
    UniquePtr<ComputeCommandEncoder> CreateComputeCommandEncoder() override;
    UniquePtr<CopyCommandEncoder> CreateCopyCommandEncoder() override;
    // Vulkan binds descriptors per set: nothing to do.
    void SetDescriptorHeaps(DescriptorHeap& heap, DescriptorHeap* samplerHeap) override;
    // Resets the slot and writes the timestamp at the bottom of the pipe.
    void WriteTimestamp(TimestampQueries& queries, uint32_t index) override;

    DeviceVulkan& GetDevice() const noexcept { return mDevice; }
    CommandQueueVulkan& GetQueue() const noexcept { return mQueue; }
    VkCommandBuffer GetNativeCommandBuffer() const noexcept { return mCommandBuffer; }

    // Set by the queue when it submits the list.
    void MarkSubmitted(uint64_t timelineValue) noexcept { mSubmittedValue = timelineValue; }
    bool IsSubmitted() const noexcept { return mSubmittedValue != 0; }

private:
    DeviceVulkan& mDevice;
    CommandQueueVulkan& mQueue;
    VkCommandBuffer mCommandBuffer = VK_NULL_HANDLE;
    uint64_t mSubmittedValue = 0;
};

}  // namespace nq::render
