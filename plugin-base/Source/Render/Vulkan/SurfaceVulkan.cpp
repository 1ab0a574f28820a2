/*
 * Creates a VkSurfaceKHR for a native window on the build's platform: a Win32 window on Windows,
 * an XCB window elsewhere. The window handles are checked first. Then the platform's creation
 * function is looked up on the instance and called. The surface is returned to the caller and is
 * not destroyed here.
 */
#include <PluginBase/Render/Vulkan/SurfaceVulkan.h>

#if defined(_WIN32)
#include <windows.h>

#include <vulkan/vulkan_win32.h>
#else
#include <xcb/xcb.h>

#include <vulkan/vulkan_xcb.h>
#endif

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

namespace nq::render {

namespace {

// The platform entry point is loaded here rather than by volk, which loads
// only the platforms it was built for.
template <typename Function>
Function LoadInstanceFunction(VkInstance instance, const char* name) {
    const PFN_vkVoidFunction function = vkGetInstanceProcAddr(instance, name);
    // Lookup fails when the instance lacks the platform surface extension, so the message names
    // that extension.
    if (function == nullptr) {
        NQ_THROW("SwapChainVulkan: the Vulkan instance has no {} (is {} enabled?)", name,
                 kPlatformSurfaceExtensionVulkan);
    }
    return reinterpret_cast<Function>(function);
}

}  // namespace

VkSurfaceKHR CreateSurfaceVulkan(VkInstance instance, const SwapChainPlatformDescription& window) {
    VkSurfaceKHR mSurface = VK_NULL_HANDLE;
#if defined(_WIN32)
    if (window.mHWnd == nullptr) {
        NQ_THROW("SwapChainVulkan: the swap chain description has no window handle");
    }
    const auto vkCreateWin32SurfaceKHR =
        LoadInstanceFunction<PFN_vkCreateWin32SurfaceKHR>(instance, "vkCreateWin32SurfaceKHR");
    VkWin32SurfaceCreateInfoKHR surfaceInfo{VK_STRUCTURE_TYPE_WIN32_SURFACE_CREATE_INFO_KHR};
    // The module handle of the running executable is passed as the instance handle.
    surfaceInfo.hinstance = GetModuleHandleA(nullptr);
    surfaceInfo.hwnd = static_cast<HWND>(window.mHWnd);
    NQ_VK_CHECK(vkCreateWin32SurfaceKHR(instance, &surfaceInfo, nullptr, &mSurface),
                "vkCreateWin32SurfaceKHR(instance, &surfaceInfo, nullptr, &mSurface)");
#else
    // Both the connection and the window id are required; the message says whether the connection
    // is set and prints the window id as a number.
    if (window.mXcbConnection == nullptr || window.mXcbWindow == 0) {
        NQ_THROW("SwapChainVulkan: the swap chain description has no X11 window (connection {}, window {})",
                 window.mXcbConnection != nullptr ? "set" : "missing", window.mXcbWindow);
    }
    const auto vkCreateXcbSurfaceKHR =
        LoadInstanceFunction<PFN_vkCreateXcbSurfaceKHR>(instance, "vkCreateXcbSurfaceKHR");
    VkXcbSurfaceCreateInfoKHR surfaceInfo{VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR};
    surfaceInfo.connection = static_cast<xcb_connection_t*>(window.mXcbConnection);
    surfaceInfo.window = window.mXcbWindow;
    NQ_VK_CHECK(vkCreateXcbSurfaceKHR(instance, &surfaceInfo, nullptr, &mSurface),
                "vkCreateXcbSurfaceKHR(instance, &surfaceInfo, nullptr, &mSurface)");
#endif
    // On either platform, a surface is returned only after its creation call has passed the check.
    return mSurface;
}

}  // namespace nq::render
