#pragma once

// A Direct3D 12 shaped root signature as one Vulkan descriptor-set layout
// (set 0). Every root parameter keeps the position of its first layout
// binding and how many bindings it covers; the encoders write descriptors
// through them. Root views take their binding from the Vulkan binding, or
// the register when none is given; a descriptor table adds one root
// parameter per range. Built once on one thread, then only read.

#include <cstdint>
#include <string_view>
#include <vector>

#include <volk.h>

#include <PluginBase/Render/RootSignature.h>

namespace nq::render {

class DeviceVulkan;

struct RootParameterVulkan {
    uint32_t firstBinding = 0;  // index into the layout bindings
    uint32_t bindingCount = 0;
};

// Stage flags of a visibility: Vertex and Pixel their stage, anything else all.
VkShaderStageFlags GetShaderStageFlagsVulkan(ShaderVisibility visibility);

// The descriptor type of a table range: sampled image, storage buffer,
// storage image, sampler, or uniform buffer (ConstantBuffer and unknown).
VkDescriptorType GetDescriptorTypeVulkan(DescriptorRangeType type);

class RootSignatureVulkan : public RootSignature {
public:
    static constexpr std::string_view kTypeName = "RootSignatureVulkan";

    RootSignatureVulkan(DeviceVulkan& device, std::string_view name);

    void AddDescriptorTable(const std::vector<DescriptorRangeDescription>& ranges,
                            ShaderVisibility visibility) override;
    void AddConstantBufferView(int32_t shaderRegister, int32_t vulkanBinding, ShaderVisibility visibility) override;
    void AddConstantBufferView(int32_t shaderRegister, ShaderVisibility visibility) override;
    void AddShaderResourceBufferView(int32_t shaderRegister, int32_t vulkanBinding,
                                     ShaderVisibility visibility) override;
    void AddShaderResourceBufferView(int32_t shaderRegister, ShaderVisibility visibility) override;
    void AddUnorderedAccessBufferView(int32_t shaderRegister, int32_t vulkanBinding,
                                      ShaderVisibility visibility) override;
    void AddUnorderedAccessBufferView(int32_t shaderRegister, ShaderVisibility visibility) override;

    const std::vector<RootParameterVulkan>& GetRootParameters() const noexcept { return mRootParameters; }
    const std::vector<VkDescriptorSetLayoutBinding>& GetLayoutBindings() const noexcept { return mLayoutBindings; }
    bool HasBindings() const noexcept { return !mLayoutBindings.empty(); }

    // Fails with std::out_of_range past the last root parameter.
    const RootParameterVulkan& GetRootParameter(uint32_t rootIndex) const { return mRootParameters.at(rootIndex); }
    const VkDescriptorSetLayoutBinding& GetLayoutBinding(uint32_t index) const { return mLayoutBindings.at(index); }

private:
    // Reuses a binding of that number (same type and count, or "Conflicting
    // Vulkan descriptor binding layout.") with the stages added, or appends
    // it; then appends the root parameter that points at it.
    void AddRootView(uint32_t binding, VkDescriptorType type, ShaderVisibility visibility);
    uint32_t FindOrAppendBinding(const VkDescriptorSetLayoutBinding& binding);

    [[maybe_unused]] DeviceVulkan& mDevice;
    std::vector<RootParameterVulkan> mRootParameters;
    std::vector<VkDescriptorSetLayoutBinding> mLayoutBindings;
};

}  // namespace nq::render
