/*
 * Builds the Vulkan side of a root signature: a flat list of descriptor set layout bindings, plus
 * root parameters that each record the index of their first binding in that list and how many
 * bindings they span. Descriptor tables append one binding per descriptor and reject any binding
 * number already in use. Root views go through FindOrAppendBinding, which can share a binding with
 * an earlier entry of the same type and count. Both paths use mLayoutBindings, so tables and root
 * views are checked against each other.
 */
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

#include <PluginBase/Exception.h>

namespace nq::render {

// Only vertex and pixel visibility narrow the stages; any other value makes the binding visible to
// all stages.
VkShaderStageFlags GetShaderStageFlagsVulkan(ShaderVisibility visibility) {
    switch (visibility) {
        case ShaderVisibility::Vertex: return VK_SHADER_STAGE_VERTEX_BIT;
        case ShaderVisibility::Pixel: return VK_SHADER_STAGE_FRAGMENT_BIT;
        default: return VK_SHADER_STAGE_ALL;
    }
}

// Shader-resource and unordered-access buffers both become storage buffers; any range type without
// a case becomes a uniform buffer.
VkDescriptorType GetDescriptorTypeVulkan(DescriptorRangeType type) {
    switch (type) {
        case DescriptorRangeType::ShaderResourceTexture: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        case DescriptorRangeType::ShaderResourceBuffer:
        case DescriptorRangeType::UnorderedAccessBuffer: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        case DescriptorRangeType::UnorderedAccessTexture: return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        case DescriptorRangeType::Sampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
        default: return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    }
}

RootSignatureVulkan::RootSignatureVulkan(DeviceVulkan& device, std::string_view name)
    : RootSignature(name), mDevice(device) {}

void RootSignatureVulkan::AddDescriptorTable(const std::vector<DescriptorRangeDescription>& ranges,
                                             ShaderVisibility visibility) {
    for (const DescriptorRangeDescription& range : ranges) {
        if (range.count < 0) {
            NQ_THROW("A descriptor range of the root signature {} has the negative count {}", GetName(), range.count);
        }
        // The parameter's first index is the binding count before this range, so its bindings are
        // the next range.count entries. For example, with 2 bindings present, a range with base 5
        // and count 3 records {2, 3} and adds bindings 5, 6 and 7. A count of 0 records a
        // parameter that spans no bindings.
        mRootParameters.push_back(
            {static_cast<uint32_t>(mLayoutBindings.size()), static_cast<uint32_t>(range.count)});
        // An explicit Vulkan binding number wins over the register number.
        const int32_t base = range.vulkanBinding.value_or(range.baseRegister);
        for (int32_t i = 0; i < range.count; ++i) {
            // A table's bindings follow one another, so none can be shared:
            // a number met twice would make the set layout invalid.
            for (const VkDescriptorSetLayoutBinding& existing : mLayoutBindings) {
                if (existing.binding == static_cast<uint32_t>(base + i)) {
                    NQ_THROW("Conflicting Vulkan descriptor binding layout.");
                }
            }
            VkDescriptorSetLayoutBinding binding{};
            binding.binding = static_cast<uint32_t>(base + i);
            binding.descriptorType = GetDescriptorTypeVulkan(range.type);
            binding.descriptorCount = 1;
            binding.stageFlags = GetShaderStageFlagsVulkan(visibility);
            mLayoutBindings.push_back(binding);
        }
    }
}

// Overloads taking a vulkanBinding ignore the shader register and use that binding; the overloads
// without one use the register number as the binding.
void RootSignatureVulkan::AddConstantBufferView(int32_t /*shaderRegister*/, int32_t vulkanBinding,
                                                ShaderVisibility visibility) {
    AddRootView(static_cast<uint32_t>(vulkanBinding), VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, visibility);
}

void RootSignatureVulkan::AddConstantBufferView(int32_t shaderRegister, ShaderVisibility visibility) {
    AddRootView(static_cast<uint32_t>(shaderRegister), VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, visibility);
}

void RootSignatureVulkan::AddShaderResourceBufferView(int32_t /*shaderRegister*/, int32_t vulkanBinding,
                                                      ShaderVisibility visibility) {
    AddRootView(static_cast<uint32_t>(vulkanBinding), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, visibility);
}

void RootSignatureVulkan::AddShaderResourceBufferView(int32_t shaderRegister, ShaderVisibility visibility) {
    AddRootView(static_cast<uint32_t>(shaderRegister), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, visibility);
}

void RootSignatureVulkan::AddUnorderedAccessBufferView(int32_t /*shaderRegister*/, int32_t vulkanBinding,
                                                       ShaderVisibility visibility) {
    AddRootView(static_cast<uint32_t>(vulkanBinding), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, visibility);
}

void RootSignatureVulkan::AddUnorderedAccessBufferView(int32_t shaderRegister, ShaderVisibility visibility) {
    AddRootView(static_cast<uint32_t>(shaderRegister), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, visibility);
}

void RootSignatureVulkan::AddRootView(uint32_t binding, VkDescriptorType type, ShaderVisibility visibility) {
    VkDescriptorSetLayoutBinding layoutBinding{};
    layoutBinding.binding = binding;
    layoutBinding.descriptorType = type;
    layoutBinding.descriptorCount = 1;
    layoutBinding.stageFlags = GetShaderStageFlagsVulkan(visibility);
    // Each root view gets its own root parameter with a count of 1, even when it shares a layout
    // binding with an earlier one.
    mRootParameters.push_back({FindOrAppendBinding(layoutBinding), 1});
}

// A binding with the same number, type and count is merged: its stage flags are OR-ed in and the
// existing index is returned. So a uniform buffer at binding 0 added once for vertex and once for
// pixel becomes one binding seen by both stages. The same number with a different type or count
// throws.
uint32_t RootSignatureVulkan::FindOrAppendBinding(const VkDescriptorSetLayoutBinding& binding) {
    for (size_t i = 0; i < mLayoutBindings.size(); ++i) {
        VkDescriptorSetLayoutBinding& existing = mLayoutBindings[i];
        if (existing.binding != binding.binding) {
            continue;
        }
        if (existing.descriptorType != binding.descriptorType ||
            existing.descriptorCount != binding.descriptorCount) {
            NQ_THROW("Conflicting Vulkan descriptor binding layout.");
        }
        existing.stageFlags |= binding.stageFlags;
        return static_cast<uint32_t>(i);
    }
    mLayoutBindings.push_back(binding);
    return static_cast<uint32_t>(mLayoutBindings.size() - 1);
}

}  // namespace nq::render
