#pragma once

// The Vulkan render's factory, called by Render::Create for type 2. Defined by
// the Vulkan backend. The Vulkan argument is not used; mode 1 asks for
// presentation support. It either returns a complete render with at least one
// device or throws.

#include <cstdint>

#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

UniquePtr<Render> CreateRenderVulkan(int32_t vulkanArgument, int32_t mode);

}  // namespace nq::render
