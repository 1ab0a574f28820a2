#pragma once

// What the graphics and compute encoders share: Direct3D 12 shaped root
// parameters as Vulkan descriptor writes. SetPipelineState takes a fresh
// descriptor set from the pipeline; root views and descriptor tables are
// written into it; the next draw or dispatch binds it as set 0. Once a set
// was bound, the command buffer refers to it, so it is never written again:
// a root parameter written after a draw or dispatch goes into a fresh set
// that starts with every root parameter written so far, as Direct3D 12 root
// arguments persist. Bound sets go to the command list, which frees them
// after the GPU finished it. One thread records with it.

#include <cstdint>
#include <map>

#include <volk.h>

#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

class Buffer;
class CommandListVulkan;
class DescriptorRange;
class DescriptorSetVulkan;
class DeviceVulkan;
class PipelineLayoutVulkan;
class RootSignature;
class RootSignatureVulkan;

// The bytes a uniform-buffer descriptor covers: the requested range (or the
// rest of the buffer from offset when 0), at most the device's
// maxUniformBufferRange.
VkDeviceSize GetUniformBufferRangeVulkan(uint64_t bufferSize, uint64_t offset, uint64_t size, uint32_t maxRange);

class CommandEncoderCommonVulkan {
public:
    CommandEncoderCommonVulkan(DeviceVulkan& device, CommandListVulkan& commandList, VkPipelineBindPoint bindPoint);

    CommandListVulkan& GetCommandList() const { return mCommandList; }
    ~CommandEncoderCommonVulkan();

    CommandEncoderCommonVulkan(const CommandEncoderCommonVulkan&) = delete;
    CommandEncoderCommonVulkan& operator=(const CommandEncoderCommonVulkan&) = delete;

    void SetRootSignature(RootSignature& rootSignature);
    // Binds the pipeline and takes the pipeline's fresh descriptor set; a
    // pending set that was bound goes to the command list, one that was not
    // is freed.
    void SetPipeline(VkPipeline pipeline, PipelineLayoutVulkan& layout);

    void SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index);
    void SetRootBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset, VkDescriptorType type);

    // Before a draw or dispatch: binds the pending set unless it is bound.
    void BindPendingSet();
    // Hands the pending set to the command list.
    void RetirePendingSet();

    bool HasPendingSet() const noexcept { return static_cast<bool>(mPendingSet); }
    VkCommandBuffer GetCommandBuffer() const noexcept { return mCommandBuffer; }

private:
    struct WriteRecord {
        VkDescriptorType type = VK_DESCRIPTOR_TYPE_MAX_ENUM;
        VkDescriptorBufferInfo buffer{};
        VkDescriptorImageInfo image{};
    };

    RootSignatureVulkan& GetRootSignature() const;
    // The set the next writes go into: the pending one while unbound, else
    // a fresh one filled with the writes made so far.
    VkDescriptorSet GetWritableSet();
    void Write(VkDescriptorSet set, const std::map<uint32_t, WriteRecord>& writes) const;
    void CheckType(uint32_t bindingIndex, VkDescriptorType type) const;

    DeviceVulkan& mDevice;
    CommandListVulkan& mCommandList;
    VkCommandBuffer mCommandBuffer;
    VkPipelineBindPoint mBindPoint;
    RootSignatureVulkan* mRootSignature = nullptr;
    PipelineLayoutVulkan* mLayout = nullptr;
    UniquePtr<DescriptorSetVulkan> mPendingSet;
    bool mPendingBound = false;
    // Every descriptor written since SetPipeline, by binding number.
    std::map<uint32_t, WriteRecord> mWrites;
};

}  // namespace nq::render
