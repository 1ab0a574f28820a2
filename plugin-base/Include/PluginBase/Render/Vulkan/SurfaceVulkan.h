#pragma once

// The window surface of a swap chain, made the platform's way: a Win32
// surface from the window handle on Windows, an xcb surface from the X11
// connection and window elsewhere. The render enables the surface extensions
// only when it is made for presentation (mode 1).

#include <volk.h>

#include <PluginBase/Render/SwapChain.h>

namespace nq::render {

inline constexpr const char* kSurfaceExtensionVulkan = "VK_KHR_surface";
#if defined(_WIN32)
inline constexpr const char* kPlatformSurfaceExtensionVulkan = "VK_KHR_win32_surface";
#else
inline constexpr const char* kPlatformSurfaceExtensionVulkan = "VK_KHR_xcb_surface";
#endif

// Throws nq::Exception naming what is missing when the description has no
// window (or, on X11, no connection), and nq::RenderException naming the
// call when Vulkan refuses the window. The caller destroys the surface with
// vkDestroySurfaceKHR before the window goes.
VkSurfaceKHR CreateSurfaceVulkan(VkInstance instance, const SwapChainPlatformDescription& window);

}  // namespace nq::render
