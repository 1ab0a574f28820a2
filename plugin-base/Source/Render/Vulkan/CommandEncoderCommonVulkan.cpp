/*
 * Shared recording logic for Vulkan encoders, turning root-signature style parameters into
 * descriptor set writes. SetPipeline binds a pipeline and takes a descriptor set from its layout.
 * The root setters write into that set and remember each binding's record in mWrites, and
 * BindPendingSet binds the set before work is recorded. A bound set is never written again: the
 * next write takes a fresh set and replays mWrites into it. The bound one goes to the command
 * list, which releases it when the list finishes.
 */
#include <PluginBase/Render/Vulkan/CommandEncoderCommonVulkan.h>

#include <algorithm>
#include <vector>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>
#include <PluginBase/Render/Vulkan/SamplerVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

namespace nq::render {

namespace {

// Gives a readable name only for the error text in CheckType.
const char* GetDescriptorTypeName(VkDescriptorType type) {
    switch (type) {
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER: return "uniform buffer";
        case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER: return "storage buffer";
        case VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE: return "sampled image";
        case VK_DESCRIPTOR_TYPE_STORAGE_IMAGE: return "storage image";
        case VK_DESCRIPTOR_TYPE_SAMPLER: return "sampler";
        default: return "other descriptor";
    }
}

// Descriptors name the layout the image is in; states without a layout of
// their own are entered as the general layout (as the barriers do).
VkImageLayout GetDescriptorImageLayout(const TextureVulkan& texture) {
    const VkImageLayout layout = GetImageLayoutVulkan(texture.GetState());
    return layout == VK_IMAGE_LAYOUT_UNDEFINED ? VK_IMAGE_LAYOUT_GENERAL : layout;
}

}  // namespace

// The range runs from the offset to the end of the buffer, shortened to a requested nonzero size
// and then to maxRange. For example, a 256-byte buffer at offset 64 gives 192, with size 100 gives
// 100, and with maxRange 128 gives 128. An offset at or past the end gives 0.
VkDeviceSize GetUniformBufferRangeVulkan(uint64_t bufferSize, uint64_t offset, uint64_t size, uint32_t maxRange) {
    const uint64_t rest = offset < bufferSize ? bufferSize - offset : 0;
    const uint64_t range = size != 0 ? std::min(size, rest) : rest;
    return std::min<uint64_t>(range, maxRange);
}

CommandEncoderCommonVulkan::CommandEncoderCommonVulkan(DeviceVulkan& device, CommandListVulkan& commandList,
                                                       VkPipelineBindPoint bindPoint)
    : mDevice(device), mCommandList(commandList), mCommandBuffer(commandList.GetNativeCommandBuffer()),
      mBindPoint(bindPoint) {}

// Only a bound set is retired to the list. An unbound one is released with the member, as no
// recorded command refers to it.
CommandEncoderCommonVulkan::~CommandEncoderCommonVulkan() {
    // A set the command buffer refers to must live as long as the list.
    if (mPendingSet && mPendingBound) {
        RetirePendingSet();
    }
}

void CommandEncoderCommonVulkan::SetRootSignature(RootSignature& rootSignature) {
    mRootSignature = &NQ_CHECKED_CAST(RootSignatureVulkan, rootSignature);
}

void CommandEncoderCommonVulkan::SetPipeline(VkPipeline pipeline, PipelineLayoutVulkan& layout) {
    vkCmdBindPipeline(mCommandBuffer, mBindPoint, pipeline);
    // The old set goes first, so a pool retired by the request below is
    // released after every set taken from it.
    if (mPendingBound) {
        RetirePendingSet();
    }
    // An unbound set is dropped at once. The recorded writes are cleared because they belong to
    // the old layout.
    mPendingSet.reset();
    mPendingBound = false;
    mWrites.clear();
    mLayout = &layout;
    // The layout may hand out no set. GetWritableSet then asks again and throws if it still gets
    // none.
    mPendingSet = layout.GetDescriptorSet(mCommandList);
}

RootSignatureVulkan& CommandEncoderCommonVulkan::GetRootSignature() const {
    if (mRootSignature == nullptr) {
        NQ_THROW("Root signature is not set");
    }
    return *mRootSignature;
}

VkDescriptorSet CommandEncoderCommonVulkan::GetWritableSet() {
    if (mLayout == nullptr) {
        NQ_THROW("Pipeline state is not set: root parameters are written after SetPipelineState");
    }
    // A fresh set is needed when none is held or the held one is already bound, since a bound set
    // is referenced by recorded commands.
    if (!mPendingSet || mPendingBound) {
        if (mPendingSet) {
            RetirePendingSet();
        }
        mPendingSet = mLayout->GetDescriptorSet(mCommandList);
        mPendingBound = false;
        if (!mPendingSet) {
            NQ_THROW("The root signature of the pipeline has no descriptor bindings to write");
        }
        // Replays every earlier write, so the fresh set starts with the same descriptors the bound
        // one had.
        Write(mPendingSet->GetNativeSet(), mWrites);
    }
    return mPendingSet->GetNativeSet();
}

void CommandEncoderCommonVulkan::CheckType(uint32_t bindingIndex, VkDescriptorType type) const {
    const VkDescriptorSetLayoutBinding& binding = GetRootSignature().GetLayoutBinding(bindingIndex);
    if (binding.descriptorType != type) {
        NQ_THROW("A {} is written to binding {} of the root signature {}, which holds a {}",
                 GetDescriptorTypeName(type), binding.binding, GetRootSignature().GetName(),
                 GetDescriptorTypeName(binding.descriptorType));
    }
}

// Each record becomes one single-descriptor write at array element 0. Buffer types point at the
// record's buffer info, and all others, samplers included, at its image info. These pointers refer
// into writes, so writes must outlive the vkUpdateDescriptorSets call.
void CommandEncoderCommonVulkan::Write(VkDescriptorSet set, const std::map<uint32_t, WriteRecord>& writes) const {
    std::vector<VkWriteDescriptorSet> descriptorWrites;
    descriptorWrites.reserve(writes.size());
    for (const auto& [binding, record] : writes) {
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstSet = set;
        write.dstBinding = binding;
        write.dstArrayElement = 0;
        write.descriptorCount = 1;
        write.descriptorType = record.type;
        if (record.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER || record.type == VK_DESCRIPTOR_TYPE_STORAGE_BUFFER) {
            write.pBufferInfo = &record.buffer;
        } else {
            write.pImageInfo = &record.image;
        }
        descriptorWrites.push_back(write);
    }
    if (!descriptorWrites.empty()) {
        vkUpdateDescriptorSets(mDevice.GetNativeDevice(), static_cast<uint32_t>(descriptorWrites.size()),
                               descriptorWrites.data(), 0, nullptr);
    }
}

void CommandEncoderCommonVulkan::SetRootBufferView(uint32_t rootIndex, Buffer& buffer, int32_t offset,
                                                   VkDescriptorType type) {
    const RootSignatureVulkan& rootSignature = GetRootSignature();
    const RootParameterVulkan& parameter = rootSignature.GetRootParameter(rootIndex);
    // Only the parameter's first binding is type-checked and written.
    CheckType(parameter.firstBinding, type);
    auto& vulkanBuffer = NQ_CHECKED_CAST(BufferVulkan, buffer);
    // The offset must lie inside the buffer. For example, a 1000-byte buffer accepts 0 to 999, and
    // offset 200 gives a range of 800 bytes.
    if (offset < 0 || static_cast<uint64_t>(offset) >= vulkanBuffer.GetSize()) {
        NQ_THROW("The offset {} lies outside the buffer {} of {} bytes", offset, vulkanBuffer.GetName(),
                 vulkanBuffer.GetSize());
    }
    WriteRecord record;
    record.type = type;
    record.buffer.buffer = vulkanBuffer.GetNativeBuffer();
    record.buffer.offset = static_cast<VkDeviceSize>(offset);
    record.buffer.range = vulkanBuffer.GetSize() - static_cast<uint64_t>(offset);
    // Uniform ranges are further capped at the device's maxUniformBufferRange limit.
    if (type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER) {
        record.buffer.range = GetUniformBufferRangeVulkan(vulkanBuffer.GetSize(), record.buffer.offset, 0,
                                                          mDevice.GetProperties().limits.maxUniformBufferRange);
    }
    const uint32_t binding = rootSignature.GetLayoutBinding(parameter.firstBinding).binding;
    // The set is fetched before this record joins mWrites. A fresh set therefore replays only the
    // earlier writes, and this one is then written directly.
    const VkDescriptorSet set = GetWritableSet();
    mWrites[binding] = record;
    Write(set, {{binding, record}});
}

// Writes one descriptor per binding of the parameter, taking consecutive slots from the range
// starting at index. For example, bindingCount 3 and index 5 read slots 5 to 7.
void CommandEncoderCommonVulkan::SetRootDescriptorTable(uint32_t rootIndex, DescriptorRange& range, int32_t index) {
    const RootSignatureVulkan& rootSignature = GetRootSignature();
    const auto& general = NQ_CHECKED_CAST(DescriptorRangeGeneral, range);
    const RootParameterVulkan& parameter = rootSignature.GetRootParameter(rootIndex);
    std::map<uint32_t, WriteRecord> writes;
    for (uint32_t i = 0; i < parameter.bindingCount; ++i) {
        const int32_t slotIndex = index + static_cast<int32_t>(i);
        const uint32_t bindingIndex = parameter.firstBinding + i;
        const uint32_t binding = rootSignature.GetLayoutBinding(bindingIndex).binding;
        WriteRecord record;
        switch (general.GetKind(slotIndex)) {
            // An empty slot writes nothing, so its binding keeps whatever was last written to it.
            case DescriptorSlotKind::Empty: continue;
            case DescriptorSlotKind::ConstantBufferView: {
                const ConstantBufferViewGeneral view = general.GetConstantBufferView(slotIndex);
                auto& buffer = NQ_CHECKED_CAST_NAMED(BufferVulkan, view.buffer, "buffer");
                record.type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
                record.buffer = {buffer.GetNativeBuffer(), view.offset,
                                 GetUniformBufferRangeVulkan(buffer.GetSize(), view.offset, view.size,
                                                             mDevice.GetProperties().limits.maxUniformBufferRange)};
                break;
            }
            case DescriptorSlotKind::ShaderResourceBufferView:
            case DescriptorSlotKind::UnorderedAccessBufferView: {
                const BufferViewGeneral view = general.GetKind(slotIndex) == DescriptorSlotKind::ShaderResourceBufferView
                                                   ? general.GetShaderResourceBufferView(slotIndex)
                                                   : general.GetUnorderedAccessBufferView(slotIndex);
                auto& buffer = NQ_CHECKED_CAST_NAMED(BufferVulkan, view.buffer, "buffer");
                // A zero stride is taken as 4 bytes, and a zero element count means to the end of
                // the buffer. For example, stride 16, firstElement 4 and elementCount 0 in a
                // 256-byte buffer give offset 64 and 192 bytes.
                const uint64_t stride = view.stride != 0 ? view.stride : 4;
                const uint64_t offset = uint64_t{view.firstElement} * stride;
                uint64_t bytes = uint64_t{view.elementCount} * stride;
                if (bytes == 0) {
                    bytes = offset < buffer.GetSize() ? buffer.GetSize() - offset : 0;
                }
                record.type = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
                record.buffer = {buffer.GetNativeBuffer(), offset, bytes};
                break;
            }
            case DescriptorSlotKind::TextureView: {
                auto& texture = NQ_CHECKED_CAST_NAMED(TextureVulkan, &general.GetTextureView(slotIndex), "texture");
                record.type = VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
                record.image = {VK_NULL_HANDLE, texture.GetImageView(), GetDescriptorImageLayout(texture)};
                break;
            }
            case DescriptorSlotKind::UnorderedAccessTextureView:
            // Render target and depth stencil views are written as storage images, like
            // unordered-access views.
            case DescriptorSlotKind::RenderTargetView:
            case DescriptorSlotKind::DepthStencilView: {
                auto& texture = NQ_CHECKED_CAST_NAMED(TextureVulkan, general.GetSlot(slotIndex).texture, "texture");
                record.type = VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
                record.image = {VK_NULL_HANDLE, texture.GetImageView(), GetDescriptorImageLayout(texture)};
                break;
            }
            case DescriptorSlotKind::SamplerView: {
                auto& sampler = NQ_CHECKED_CAST_NAMED(SamplerVulkan, &general.GetSamplerView(slotIndex), "sampler");
                record.type = VK_DESCRIPTOR_TYPE_SAMPLER;
                // A sampler descriptor carries only the sampler, with no view and no layout.
                record.image = {sampler.GetNativeSampler(), VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
                break;
            }
        }
        // The type check runs per slot before any set is fetched. A mismatch therefore throws with
        // the set and mWrites unchanged.
        CheckType(bindingIndex, record.type);
        writes[binding] = record;
    }
    const VkDescriptorSet set = GetWritableSet();
    for (const auto& [binding, record] : writes) {
        mWrites[binding] = record;
    }
    Write(set, writes);
}

// Binds the pending set as set 0 once; later calls do nothing until a fresh set replaces it.
void CommandEncoderCommonVulkan::BindPendingSet() {
    if (!mPendingSet || mPendingBound) {
        return;
    }
    const VkDescriptorSet set = mPendingSet->GetNativeSet();
    vkCmdBindDescriptorSets(mCommandBuffer, mBindPoint, mLayout->GetPipelineLayout(), 0, 1, &set, 0, nullptr);
    mPendingBound = true;
}

// Ownership moves into a finished callback on the command list, so the set stays alive until the
// list finishes and is released then.
void CommandEncoderCommonVulkan::RetirePendingSet() {
    if (!mPendingSet) {
        return;
    }
    mCommandList.AddFinishedCallbackObject(
        MakeUnique<CommandListFinishedCallback, CommandListFinishedReleaseObjectCallback<DescriptorSetVulkan>>(
            std::move(mPendingSet)));
    mPendingSet.reset();
    mPendingBound = false;
}

}  // namespace nq::render
