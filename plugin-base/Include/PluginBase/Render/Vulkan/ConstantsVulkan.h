#pragma once

// Translation of the device-neutral enumerations into Vulkan values, shared
// by every part of the Vulkan backend. Pure functions.

#include <volk.h>

#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

// Fails with "Unsupported Vulkan format {}" past the last format.
VkFormat GetFormatVulkan(Format format);

// The image layout a texture in this state is in. Common, the resolve states
// and unknown states give VK_IMAGE_LAYOUT_UNDEFINED.
VkImageLayout GetImageLayoutVulkan(TextureState state);

// Buffer usage bits of the flags: AllowUnorderedAccess adds storage,
// VertexBuffer (3) vertex and IndexBuffer (4) index usage; others fail with
// "Failed to get the Vulkan resource flags for the value of {}".
VkBufferUsageFlags GetResourceFlagsVulkan(BufferFlags flags);

// All usage bits of a buffer: transfer source on upload heaps, transfer
// destination on read-back heaps, both on the default heap, plus the usage
// set and the flags.
VkBufferUsageFlags GetBufferUsageVulkan(HeapType heapType, const BufferUsages& usages, BufferFlags flags);

// Image usage of a texture usage. Every texture can be a copy destination
// and can be sampled, whatever its usage says: textures are sampled through
// views made long after creation, when Vulkan usage can no longer change.
VkImageUsageFlags GetImageUsageVulkan(TextureUsage usage);

// Fails with "Unsupported Vulkan texture type {}".
VkImageType GetImageTypeVulkan(TextureDimension dimension);
VkImageViewType GetImageViewTypeVulkan(TextureDimension dimension, bool isArray);

// Depth for D32Float and D16Unorm, depth and stencil for D24UnormS8Uint and
// X24TypelessG8Uint, colour otherwise.
VkImageAspectFlags GetImageAspectVulkan(Format format);

// A sample count (1, 2, 4, ...) as the Vulkan sample-count bit; fails with
// "Unsupported Vulkan sample count {}" for other values.
VkSampleCountFlagBits GetSampleCountVulkan(int32_t sampleCount);

}  // namespace nq::render
