// The render the build's backends make: the one place above the backends
// that names them.

#include <PluginBase/Render/Render.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/RenderDX12Factory.h>
#include <PluginBase/Render/Vulkan/RenderVulkanFactory.h>

namespace nq::render {

UniquePtr<Render> Render::Create(int32_t type, int32_t vulkanArgument, int32_t mode) {
    switch (type) {
    case kRenderTypeDX12:
    case kRenderTypeDX12Alternate: return CreateRenderDX12(mode);
    case kRenderTypeVulkan: return CreateRenderVulkan(vulkanArgument, mode);
    default: break;
    }
    NQ_THROW("Failed to create a render of type {}", type);
}

}  // namespace nq::render
