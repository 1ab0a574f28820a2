/*
 * Creates the Vulkan render backend behind the generic Render interface; RenderVulkan ignores
 * vulkanArgument.
 */
#include <PluginBase/Render/Vulkan/RenderVulkanFactory.h>

#include <PluginBase/Render/Vulkan/RenderVulkan.h>

namespace nq::render {

UniquePtr<Render> CreateRenderVulkan(int32_t vulkanArgument, int32_t mode) {
    return MakeUnique<Render, RenderVulkan>(vulkanArgument, mode);
}

}  // namespace nq::render
