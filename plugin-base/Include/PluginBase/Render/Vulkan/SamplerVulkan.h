#pragma once

// A VkSampler made from a sampler description.

#include <string_view>

#include <volk.h>

#include <PluginBase/Render/Sampler.h>

namespace nq::render {

class DeviceVulkan;

// The create info of a description. Anisotropic filtering only where the
// device enabled it, clamped to the device's maximum.
VkSamplerCreateInfo MakeSamplerCreateInfoVulkan(const SamplerDescription& description, bool anisotropyEnabled,
                                                float maxAnisotropy);

class SamplerVulkan : public Sampler {
public:
    static constexpr std::string_view kTypeName = "SamplerVulkan";

    SamplerVulkan(DeviceVulkan& device, std::string_view name, const SamplerDescription& description);
    ~SamplerVulkan() override;

    VkSampler GetNativeSampler() const noexcept { return mSampler; }

private:
    DeviceVulkan& mDevice;
    VkSampler mSampler = VK_NULL_HANDLE;
};

}  // namespace nq::render
