#include <PluginBase/Render/Vulkan/RenderVulkanFactory.h>

#include <PluginBase/Exception.h>

namespace nq::render {

// Temporary definition until the Vulkan backend provides its render.
UniquePtr<Render> CreateRenderVulkan(int32_t vulkanArgument, int32_t mode) {
    NQ_THROW("Vulkan render is not built");
}

}  // namespace nq::render
