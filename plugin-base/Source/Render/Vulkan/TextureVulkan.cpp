/*
 * Creates or wraps Vulkan images as TextureVulkan objects and computes tightly packed subresource
 * footprints. One constructor allocates an image through the device's VMA allocator after checking
 * the device supports the requested shape. The other wraps an existing image, such as a swap-chain
 * image, under a fixed single-mip 2D render-target description and takes no allocation. The image
 * view is created lazily and cached. The destructor frees the view and, only when an allocation
 * exists, the image and its memory.
 */
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

#include <algorithm>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

namespace nq::render {

namespace {

// Default and any unlisted heap type map to GPU-only memory.
VmaMemoryUsage GetTextureMemoryUsageVulkan(HeapType heapType) {
    switch (heapType) {
    case HeapType::Upload: return VMA_MEMORY_USAGE_CPU_TO_GPU;
    case HeapType::Readback: return VMA_MEMORY_USAGE_GPU_TO_CPU;
    case HeapType::Default:
    default: return VMA_MEMORY_USAGE_GPU_ONLY;
    }
}

uint32_t MipSize(int32_t size, int32_t mip) {
    // The size is raised to at least 1 and the shift clamped to 0..31 so the shift stays defined,
    // and the result is never below 1. For example, 100 at mip 3 gives 12, and 1 at mip 5 gives 1.
    return std::max<uint32_t>(static_cast<uint32_t>(std::max(size, 1)) >> std::clamp(mip, 0, 31), 1u);
}

}  // namespace

// Assumes rows with no padding, so rowPitch is width times bytes per texel. Depth is used only for
// 3D textures; an array layer counts as one slice. For a 4-byte format of 256 x 128 at mip 1, the
// footprint is 128 x 64 x 1 with rowPitch 512 and totalBytes 32768.
SubresourceFootprint GetSubresourceFootprintVulkan(const TextureDescription& description, Subresource subresource) {
    const uint32_t bytes = GetFormatSizeInBytes(description.format);
    const uint32_t width = MipSize(description.width, subresource.mipLevel);
    const uint32_t height = MipSize(description.height, subresource.mipLevel);
    const uint32_t depth = description.dimension == TextureDimension::Texture3D
                               ? MipSize(description.depthOrArraySize, subresource.mipLevel)
                               : 1u;
    SubresourceFootprint footprint;
    footprint.width = static_cast<int32_t>(width);
    footprint.height = static_cast<int32_t>(height);
    footprint.depth = static_cast<int32_t>(depth);
    footprint.rowPitch = static_cast<int32_t>(width * bytes);
    // The product is formed in 64 bits before the cast down to int32_t.
    footprint.totalBytes = static_cast<int32_t>(uint64_t{width} * height * depth * bytes);
    return footprint;
}

// initialState is ignored: the image starts in the UNDEFINED layout, so the tracked state is
// always Common.
TextureVulkan::TextureVulkan(DeviceVulkan& device, std::string_view name, const TextureDescription& description,
                             HeapType heapType, TextureState /*initialState*/)
    : Texture(name, heapType, description, TextureState::Common), mDevice(device) {
    VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.imageType = GetImageTypeVulkan(description.dimension);
    imageInfo.format = GetFormatVulkan(description.format);
    imageInfo.extent.width = static_cast<uint32_t>(description.width);
    imageInfo.extent.height = static_cast<uint32_t>(description.height);
    imageInfo.extent.depth =
        description.dimension == TextureDimension::Texture3D ? static_cast<uint32_t>(description.depthOrArraySize) : 1;
    imageInfo.mipLevels = static_cast<uint32_t>(description.mipLevels);
    // The base class is already built here, so GetLayerCount can read the stored description.
    imageInfo.arrayLayers = GetLayerCount();
    imageInfo.samples = GetSampleCountVulkan(description.sampleCount);
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    imageInfo.usage = GetImageUsageVulkan(description.usage);
    imageInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // An image the device cannot make is invalid usage, not a reported
    // failure: ask first, and fail with the texture's name and settings.
    VkImageFormatProperties formatProperties{};
    // Flags 0 matches imageInfo.flags, which value initialisation leaves at 0.
    const VkResult supported = vkGetPhysicalDeviceImageFormatProperties(
        mDevice.GetPhysicalDevice(), imageInfo.format, imageInfo.imageType, imageInfo.tiling, imageInfo.usage, 0,
        &formatProperties);
    // Any limit exceeded, or a sample count outside the supported mask, is rejected here before
    // the allocator is called.
    if (supported != VK_SUCCESS || imageInfo.extent.width > formatProperties.maxExtent.width ||
        imageInfo.extent.height > formatProperties.maxExtent.height ||
        imageInfo.extent.depth > formatProperties.maxExtent.depth ||
        imageInfo.mipLevels > formatProperties.maxMipLevels ||
        imageInfo.arrayLayers > formatProperties.maxArrayLayers ||
        (formatProperties.sampleCounts & imageInfo.samples) == 0) {
        NQ_THROW("The Vulkan device does not support the texture \"{}\" ({}x{}x{}, format {}, usage {}, {} mip "
                 "levels, {} layers, {} samples)",
                 name, description.width, description.height, description.depthOrArraySize,
                 static_cast<int32_t>(description.format), static_cast<int32_t>(description.usage),
                 description.mipLevels, imageInfo.arrayLayers, description.sampleCount);
    }
    VmaAllocationCreateInfo allocInfo;
    allocInfo.usage = GetTextureMemoryUsageVulkan(heapType);
    // On success, VMA fills in both the image and its allocation, which the destructor later frees
    // together.
    NQ_VK_CHECK(vmaCreateImage(mDevice.GetAllocator(), &imageInfo, &allocInfo, &mImage, &mAllocation, nullptr),
                "vmaCreateImage(mDevice.GetAllocator(), &imageInfo, &allocInfo, &mImage, &mAllocation, nullptr)");
}

namespace {

// Wrapped images get one 2D layer with one mip and one sample, marked as a render target.
TextureDescription WrappedDescription(Format format, int32_t width, int32_t height,
                                      const std::array<double, 4>& clearColor) {
    TextureDescription description;
    description.dimension = TextureDimension::Texture2D;
    description.format = format;
    description.width = width;
    description.height = height;
    description.depthOrArraySize = 1;
    description.isArray = false;
    description.mipLevels = 1;
    description.sampleCount = 1;
    description.sampleQuality = 0;
    description.usage = TextureUsage::RenderTarget;
    description.clearColor = clearColor;
    return description;
}

}  // namespace

// No allocation is made or stored, so the destructor never frees this image.
TextureVulkan::TextureVulkan(DeviceVulkan& device, std::string_view name, VkImage image, Format format, int32_t width,
                             int32_t height, TextureState state, const std::array<double, 4>& clearColor)
    : Texture(name, HeapType::Default, WrappedDescription(format, width, height, clearColor), state),
      mDevice(device), mImage(image) {}

TextureVulkan::~TextureVulkan() {
    if (mImageView != VK_NULL_HANDLE) {
        vkDestroyImageView(mDevice.GetNativeDevice(), mImageView, nullptr);
    }
    // Wrapped images have no allocation; their image belongs to whoever created it.
    if (mAllocation != nullptr) {
        vmaDestroyImage(mDevice.GetAllocator(), mImage, mAllocation);
    }
}

uint32_t TextureVulkan::GetLayerCount() const noexcept {
    const TextureDescription& description = GetDescription();
    // 3D textures and non-array textures have one layer. An array size below 1 counts as 1.
    return description.isArray && description.dimension != TextureDimension::Texture3D
               ? static_cast<uint32_t>(std::max(description.depthOrArraySize, 1))
               : 1u;
}

SubresourceFootprint TextureVulkan::GetSubresourceFootprint(Subresource subresource) {
    return GetSubresourceFootprintVulkan(GetDescription(), subresource);
}

VkImageView TextureVulkan::GetImageView() {
    // The view is made on the first call and then reused until the texture is destroyed.
    if (mImageView != VK_NULL_HANDLE) {
        return mImageView;
    }
    const TextureDescription& description = GetDescription();
    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = mImage;
    viewInfo.viewType = GetImageViewTypeVulkan(description.dimension, description.isArray);
    viewInfo.format = GetFormatVulkan(description.format);
    viewInfo.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                           VK_COMPONENT_SWIZZLE_IDENTITY};
    // Depth-stencil textures take their aspect from the format; every other usage is treated as
    // colour.
    viewInfo.subresourceRange.aspectMask = description.usage == TextureUsage::DepthStencil
                                               ? GetImageAspectVulkan(description.format)
                                               : VkImageAspectFlags{VK_IMAGE_ASPECT_COLOR_BIT};
    viewInfo.subresourceRange.baseMipLevel = 0;
    // The view covers every mip and every layer, with a mip count below 1 treated as 1.
    viewInfo.subresourceRange.levelCount = static_cast<uint32_t>(std::max(description.mipLevels, 1));
    viewInfo.subresourceRange.baseArrayLayer = 0;
    viewInfo.subresourceRange.layerCount = GetLayerCount();
    NQ_VK_CHECK(vkCreateImageView(mDevice.GetNativeDevice(), &viewInfo, nullptr, &mImageView),
                "vkCreateImageView( mDevice.GetNativeDevice(), &viewInfo, nullptr, &mImageView)");
    return mImageView;
}

}  // namespace nq::render
