/*
 * Translates a SamplerDescription into a VkSamplerCreateInfo and owns the resulting VkSampler.
 * MakeSamplerCreateInfoVulkan is a pure mapping that takes the device's anisotropy support and
 * limit as arguments. The constructor reads those values from the device and creates the sampler.
 */
#include <PluginBase/Render/Vulkan/SamplerVulkan.h>

#include <algorithm>

#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

namespace nq::render {

namespace {

VkSamplerAddressMode GetAddressModeVulkan(TextureAddressMode mode) {
    switch (mode) {
    case TextureAddressMode::Mirror: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
    case TextureAddressMode::Clamp: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    // Wrap and any mode without a case both repeat the texture.
    case TextureAddressMode::Wrap:
    default: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
    }
}

VkFilter GetFilterVulkan(FilterType filter) {
    // Every filter other than Point is treated as linear.
    return filter != FilterType::Point ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
}

}  // namespace

VkSamplerCreateInfo MakeSamplerCreateInfoVulkan(const SamplerDescription& description, bool anisotropyEnabled,
                                                float maxAnisotropy) {
    VkSamplerCreateInfo samplerInfo{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    samplerInfo.magFilter = GetFilterVulkan(description.magFilter);
    samplerInfo.minFilter = GetFilterVulkan(description.minFilter);
    samplerInfo.mipmapMode =
        description.mipFilter != FilterType::Point ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    samplerInfo.addressModeU = GetAddressModeVulkan(description.addressU);
    samplerInfo.addressModeV = GetAddressModeVulkan(description.addressV);
    samplerInfo.addressModeW = GetAddressModeVulkan(description.addressW);
    samplerInfo.mipLodBias = 0.0f;
    // Anisotropy is on only when more than 1 is asked for and the device feature is enabled, and
    // it is clamped to the device limit: a request of 16 on a device limited to 8 gives 8.
    // Otherwise it is off with the value 1.0.
    if (description.maxAnisotropy > 1 && anisotropyEnabled) {
        samplerInfo.anisotropyEnable = VK_TRUE;
        samplerInfo.maxAnisotropy = std::min(static_cast<float>(description.maxAnisotropy), maxAnisotropy);
    } else {
        samplerInfo.anisotropyEnable = VK_FALSE;
        samplerInfo.maxAnisotropy = 1.0f;
    }
    samplerInfo.compareEnable = VK_FALSE;
    samplerInfo.compareOp = VK_COMPARE_OP_ALWAYS;
    samplerInfo.minLod = 0.0f;
    // With a minimum of 0 and a maximum of 1000, the level of detail is in practice unclamped, so
    // every mip level can be sampled.
    samplerInfo.maxLod = 1000.0f;
    samplerInfo.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    samplerInfo.unnormalizedCoordinates = VK_FALSE;
    return samplerInfo;
}

SamplerVulkan::SamplerVulkan(DeviceVulkan& device, std::string_view name, const SamplerDescription& description)
    : Sampler(name, description), mDevice(device) {
    const VkSamplerCreateInfo samplerInfo =
        MakeSamplerCreateInfoVulkan(description, device.GetEnabledFeatures().samplerAnisotropy == VK_TRUE,
                                    device.GetProperties().limits.maxSamplerAnisotropy);
    NQ_VK_CHECK(vkCreateSampler(mDevice.GetNativeDevice(), &samplerInfo, nullptr, &mSampler),
                "vkCreateSampler( mDevice.GetNativeDevice(), &samplerInfo, nullptr, &mSampler)");
}

// The handle is destroyed only if one was created.
SamplerVulkan::~SamplerVulkan() {
    if (mSampler != VK_NULL_HANDLE) {
        vkDestroySampler(mDevice.GetNativeDevice(), mSampler, nullptr);
    }
}

}  // namespace nq::render
