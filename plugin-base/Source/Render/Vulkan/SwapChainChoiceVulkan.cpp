/*
 * Picks swap-chain settings from what a Vulkan surface reports: the surface format, present mode,
 * image extent, image count, composite alpha and image usage. It also maps the chosen surface
 * format back to the render's Format. Each function depends only on its arguments and either
 * returns a value or throws through NQ_THROW when the surface offers nothing usable.
 * SwapChainVulkan::CreateSwapChain calls them one after another while filling its create info.
 */
#include <PluginBase/Render/Vulkan/SwapChainChoiceVulkan.h>

#include <algorithm>

#include <fmt/format.h>

#include <PluginBase/Exception.h>

namespace nq::render {

VkSurfaceFormatKHR ChooseSurfaceFormatVulkan(VkFormat wanted, const std::vector<VkSurfaceFormatKHR>& formats) {
    if (formats.empty()) {
        NQ_THROW("SwapChainVulkan: no surface formats available");
    }
    // A lone VK_FORMAT_UNDEFINED entry is taken to mean the surface accepts any format, so the
    // wanted format is returned as is, paired with the sRGB non-linear colour space.
    if (formats.size() == 1 && formats.front().format == VK_FORMAT_UNDEFINED) {
        return {wanted, VK_COLOR_SPACE_SRGB_NONLINEAR_KHR};
    }
    // Candidates are tried in order: the wanted format, then BGRA before RGBA and sRGB before
    // UNORM. The first one the surface lists wins, keeping the colour space the surface reports
    // for it. For example, if the wanted format is not offered and the surface lists
    // R8G8B8A8_UNORM and B8G8R8A8_UNORM, the result is B8G8R8A8_UNORM.
    for (const VkFormat format : {wanted, VK_FORMAT_B8G8R8A8_SRGB, VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_SRGB,
                                  VK_FORMAT_R8G8B8A8_UNORM}) {
        const auto found = std::find_if(formats.begin(), formats.end(),
                                        [format](const VkSurfaceFormatKHR& entry) { return entry.format == format; });
        if (found != formats.end()) {
            return *found;
        }
    }
    // When no candidate matches, the surface's first listed format is used instead of failing.
    return formats.front();
}

// Only FIFO is ever returned. A surface without FIFO makes this throw, listing the integer values
// of the modes it does offer.
VkPresentModeKHR ChoosePresentModeVulkan(const std::vector<VkPresentModeKHR>& presentModes) {
    if (std::find(presentModes.begin(), presentModes.end(), VK_PRESENT_MODE_FIFO_KHR) == presentModes.end()) {
        std::vector<int32_t> values;
        for (const VkPresentModeKHR mode : presentModes) {
            values.push_back(static_cast<int32_t>(mode));
        }
        NQ_THROW("SwapChainVulkan: the surface does not offer the FIFO present mode (it offers [{}])",
                 fmt::join(values, ", "));
    }
    return VK_PRESENT_MODE_FIFO_KHR;
}

VkExtent2D ChooseSwapChainExtentVulkan(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t wantedWidth,
                                       uint32_t wantedHeight) {
    // A current width of UINT32_MAX means the surface lets the swap chain pick its size. Any other
    // value is a fixed size that overrides the wanted one, and it may be 0 x 0.
    if (capabilities.currentExtent.width != UINT32_MAX) {
        return capabilities.currentExtent;
    }
    // Clamped by hand: std::clamp needs min <= max, which a surface need not keep.
    const auto clamp = [](uint32_t value, uint32_t low, uint32_t high) {
        // For example, a wanted width of 5000 with limits 1 and 4096 gives 4096. If low exceeds
        // high, the result is low.
        return std::max(low, std::min(value, high));
    };
    return {clamp(wantedWidth, capabilities.minImageExtent.width, capabilities.maxImageExtent.width),
            clamp(wantedHeight, capabilities.minImageExtent.height, capabilities.maxImageExtent.height)};
}

uint32_t ChooseSwapChainImageCountVulkan(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t wantedCount) {
    uint32_t count = wantedCount;
    // A maxImageCount of 0 means there is no upper limit. The cap is applied before the result is
    // raised to minImageCount, so the minimum wins a conflict. For example, wanted 2 with a
    // minimum of 3 gives 3, and wanted 10 with a maximum of 8 gives 8.
    if (capabilities.maxImageCount != 0 && count > capabilities.maxImageCount) {
        count = capabilities.maxImageCount;
    }
    return std::max(count, capabilities.minImageCount);
}

VkCompositeAlphaFlagBitsKHR ChooseCompositeAlphaVulkan(const VkSurfaceCapabilitiesKHR& capabilities) {
    for (const VkCompositeAlphaFlagBitsKHR alpha :
         {VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR, VK_COMPOSITE_ALPHA_PRE_MULTIPLIED_BIT_KHR,
          VK_COMPOSITE_ALPHA_POST_MULTIPLIED_BIT_KHR, VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR}) {
        // Returns the first supported bit in order: opaque, pre-multiplied, post-multiplied,
        // inherit. If none is set, opaque is returned anyway.
        if ((capabilities.supportedCompositeAlpha & alpha) != 0) {
            return alpha;
        }
    }
    return VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
}

VkImageUsageFlags ChooseSwapChainImageUsageVulkan(const VkSurfaceCapabilitiesKHR& capabilities) {
    if ((capabilities.supportedUsageFlags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT) == 0) {
        NQ_THROW("SwapChainVulkan: surface does not support COLOR_ATTACHMENT usage");
    }
    // Transfer source and destination are added only where supported. The result therefore always
    // holds COLOR_ATTACHMENT and never holds a bit the surface lacks.
    return capabilities.supportedUsageFlags &
           (VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
}

// Only the four 8-bit surface formats map back. Every other format yields the caller's fallback;
// the swap chain passes its own requested format.
Format GetBackBufferFormatVulkan(VkFormat surfaceFormat, Format fallback) {
    switch (surfaceFormat) {
    case VK_FORMAT_R8G8B8A8_UNORM: return Format::R8G8B8A8Unorm;
    case VK_FORMAT_R8G8B8A8_SRGB: return Format::R8G8B8A8UnormSrgb;
    case VK_FORMAT_B8G8R8A8_UNORM: return Format::B8G8R8A8Unorm;
    case VK_FORMAT_B8G8R8A8_SRGB: return Format::B8G8R8A8UnormSrgb;
    default: return fallback;
    }
}

}  // namespace nq::render
