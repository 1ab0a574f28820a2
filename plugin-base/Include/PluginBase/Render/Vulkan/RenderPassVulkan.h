#pragma once

// A VkRenderPass of one graphics subpass: the colour attachments in order,
// then the depth attachment when its format is known (a separate stencil
// attachment is not part of it). Attachments move from their initial to
// their final states' layouts, with a dependency into the pass and one out
// of it towards the final states' uses.

#include <string_view>

#include <volk.h>

#include <PluginBase/Render/RenderPass.h>

namespace nq::render {

class DeviceVulkan;

class RenderPassVulkan : public RenderPass {
public:
    static constexpr std::string_view kTypeName = "RenderPassVulkan";

    RenderPassVulkan(DeviceVulkan& device, std::string_view name, const RenderPassDescription& description);
    ~RenderPassVulkan() override;

    RenderPassVulkan(const RenderPassVulkan&) = delete;
    RenderPassVulkan& operator=(const RenderPassVulkan&) = delete;

    VkRenderPass GetNativeRenderPass() const noexcept { return mRenderPass; }
    bool HasDepthAttachment() const noexcept { return GetDescription().depthAttachment.format != Format::Unknown; }

private:
    DeviceVulkan& mDevice;
    VkRenderPass mRenderPass = VK_NULL_HANDLE;
};

}  // namespace nq::render
