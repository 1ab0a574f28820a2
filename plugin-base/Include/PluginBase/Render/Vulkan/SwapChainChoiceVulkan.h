#pragma once

// What a swap chain is made with, chosen from what the surface reports. Pure
// functions over the surface's capabilities, formats and present modes, so the
// choices can be checked without a device or a window.

#include <cstdint>
#include <vector>

#include <volk.h>

#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

// The surface format for `wanted`: a list of exactly one undefined entry
// leaves the choice free, so `wanted` with the sRGB non-linear colour space.
// Otherwise the first entry in `wanted`, else the first entry in B8G8R8A8
// sRGB, B8G8R8A8 unorm, R8G8B8A8 sRGB, R8G8B8A8 unorm (each tried over the
// whole list in that order), else the first entry. Throws nq::Exception
// "SwapChainVulkan: no surface formats available" on an empty list.
VkSurfaceFormatKHR ChooseSurfaceFormatVulkan(VkFormat wanted, const std::vector<VkSurfaceFormatKHR>& formats);

// FIFO: it waits for the display like a synchronised present, and every
// surface has to offer it. Throws nq::Exception naming the modes when the
// surface breaks that promise, rather than making a swap chain the driver
// never agreed to.
VkPresentModeKHR ChoosePresentModeVulkan(const std::vector<VkPresentModeKHR>& presentModes);

// The surface's current extent; when the surface leaves it to the swap chain
// (width UINT32_MAX), the wanted size clamped to the allowed image extents.
VkExtent2D ChooseSwapChainExtentVulkan(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t wantedWidth,
                                       uint32_t wantedHeight);

// The wanted buffer count, lowered to the maximum image count when there is
// one (nonzero) and it is smaller, then raised to the minimum.
uint32_t ChooseSwapChainImageCountVulkan(const VkSurfaceCapabilitiesKHR& capabilities, uint32_t wantedCount);

// The first of opaque, pre-multiplied, post-multiplied and inherit that the
// surface supports; opaque when it reports none.
VkCompositeAlphaFlagBitsKHR ChooseCompositeAlphaVulkan(const VkSurfaceCapabilitiesKHR& capabilities);

// The supported usage limited to transfer source, transfer destination and
// colour attachment. Throws nq::Exception "SwapChainVulkan: surface does not
// support COLOR_ATTACHMENT usage" when the images could not be render targets.
VkImageUsageFlags ChooseSwapChainImageUsageVulkan(const VkSurfaceCapabilitiesKHR& capabilities);

// The framework's format of back buffers in the chosen surface format: the
// four 8-bit RGBA and BGRA formats map to their own, any other to
// `fallback` (the format the swap chain was asked for).
Format GetBackBufferFormatVulkan(VkFormat surfaceFormat, Format fallback);

}  // namespace nq::render
