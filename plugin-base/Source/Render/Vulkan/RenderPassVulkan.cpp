/*
 * Builds a Vulkan render pass with a single graphics subpass from a RenderPassDescription, and
 * destroys it when the object is destroyed. The attachment descriptions, references and
 * dependencies all come from MakeRenderPassLayoutVulkan, so the pass's shape is decided there. The
 * constructor only wires those arrays into the create info.
 */
#include <PluginBase/Render/Vulkan/RenderPassVulkan.h>

#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineTablesVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

namespace nq::render {

RenderPassVulkan::RenderPassVulkan(DeviceVulkan& device, std::string_view name,
                                   const RenderPassDescription& description)
    : RenderPass(name, description), mDevice(device) {
    // The layout is kept in a local because the create info below points into its vectors, so it
    // must live until vkCreateRenderPass returns.
    const RenderPassLayoutVulkan layout = MakeRenderPassLayoutVulkan(description);
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<uint32_t>(layout.colorReferences.size());
    subpass.pColorAttachments = layout.colorReferences.data();
    // With no depth reference in the layout, the subpass gets a null depth pointer and the pass
    // has only color attachments.
    subpass.pDepthStencilAttachment = layout.depthReference ? &*layout.depthReference : nullptr;

    VkRenderPassCreateInfo renderPassCreateInfo{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    renderPassCreateInfo.attachmentCount = static_cast<uint32_t>(layout.attachments.size());
    renderPassCreateInfo.pAttachments = layout.attachments.data();
    renderPassCreateInfo.subpassCount = 1;
    renderPassCreateInfo.pSubpasses = &subpass;
    renderPassCreateInfo.dependencyCount = static_cast<uint32_t>(layout.dependencies.size());
    renderPassCreateInfo.pDependencies = layout.dependencies.data();
    NQ_VK_CHECK(vkCreateRenderPass(mDevice.GetNativeDevice(), &renderPassCreateInfo, nullptr, &mRenderPass),
                "vkCreateRenderPass( mDevice.GetNativeDevice(), &renderPassCreateInfo, nullptr, &mRenderPass)");
}

RenderPassVulkan::~RenderPassVulkan() {
    if (mRenderPass != VK_NULL_HANDLE) {
        vkDestroyRenderPass(mDevice.GetNativeDevice(), mRenderPass, nullptr);
    }
}

}  // namespace nq::render
