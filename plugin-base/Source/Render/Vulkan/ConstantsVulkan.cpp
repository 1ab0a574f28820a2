/*
 * Maps the renderer's formats, texture states, buffer and texture usages, dimensions and sample
 * counts to their Vulkan equivalents. Most mappings are switches; formats use a table indexed by
 * the Format enum value. Functions whose switches list every enum case throw for any value outside
 * them, while GetImageLayoutVulkan and the usage functions fall back to a default result instead.
 */
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>

#include <array>

#include <PluginBase/Exception.h>

namespace nq::render {

namespace {

// VK_FORMAT_A8_UNORM_KHR, newer than the installed headers.
constexpr VkFormat kFormatA8UnormVulkan = static_cast<VkFormat>(1000470001);

// Indexed by the numeric value of Format, so the entries must keep the same order as the Format
// enumerators; entry 0 is VK_FORMAT_UNDEFINED.
constexpr std::array<VkFormat, kFormatCount> kFormats = {
    VK_FORMAT_UNDEFINED,
    VK_FORMAT_R32G32B32A32_SFLOAT,
    VK_FORMAT_R32G32B32A32_UINT,
    VK_FORMAT_R32G32B32A32_SINT,
    VK_FORMAT_R32G32B32_SFLOAT,
    VK_FORMAT_R16G16B16A16_SFLOAT,
    VK_FORMAT_R16G16B16A16_UNORM,
    VK_FORMAT_R16G16B16A16_UINT,
    VK_FORMAT_R16G16B16A16_SNORM,
    VK_FORMAT_R16G16B16A16_SINT,
    VK_FORMAT_R32G32_SFLOAT,
    VK_FORMAT_R32G32_UINT,
    VK_FORMAT_R32G32_SINT,
    VK_FORMAT_R8G8B8A8_UNORM,
    VK_FORMAT_R8G8B8A8_SRGB,
    VK_FORMAT_R8G8B8A8_UINT,
    VK_FORMAT_R8G8B8A8_SNORM,
    VK_FORMAT_R8G8B8A8_SINT,
    VK_FORMAT_R16G16_SFLOAT,
    VK_FORMAT_R16G16_UNORM,
    VK_FORMAT_R16G16_UINT,
    VK_FORMAT_R16G16_SNORM,
    VK_FORMAT_R16G16_SINT,
    VK_FORMAT_D32_SFLOAT,
    VK_FORMAT_R32_SFLOAT,
    VK_FORMAT_R32_UINT,
    VK_FORMAT_R32_SINT,
    VK_FORMAT_D24_UNORM_S8_UINT,
    VK_FORMAT_D24_UNORM_S8_UINT,  // X24TypelessG8Uint: the stencil view of the same format
    VK_FORMAT_R16_SFLOAT,
    VK_FORMAT_D16_UNORM,
    VK_FORMAT_R16_UNORM,
    VK_FORMAT_R16_UINT,
    VK_FORMAT_R16_SNORM,
    VK_FORMAT_R16_SINT,
    VK_FORMAT_R8_UNORM,
    VK_FORMAT_R8_UINT,
    VK_FORMAT_R8_SNORM,
    VK_FORMAT_R8_SINT,
    kFormatA8UnormVulkan,
    VK_FORMAT_B8G8R8A8_UNORM,
    VK_FORMAT_B8G8R8A8_SRGB,
};

}  // namespace

VkFormat GetFormatVulkan(Format format) {
    const auto index = static_cast<size_t>(format);
    // Values past the end of the table throw rather than read outside it.
    if (index >= kFormats.size()) {
        NQ_THROW("Unsupported Vulkan format {}", index);
    }
    return kFormats[index];
}

VkImageLayout GetImageLayoutVulkan(TextureState state) {
    switch (state) {
    case TextureState::PixelShaderResource:
    case TextureState::NonPixelShaderResource:
    // The three shader resource states share one read-only layout.
    case TextureState::ShaderResource: return VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    case TextureState::RenderTarget: return VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    case TextureState::DepthWrite:
    case TextureState::DepthRead: return VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    case TextureState::CopyDest: return VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    case TextureState::CopySource: return VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    case TextureState::UnorderedAccess: return VK_IMAGE_LAYOUT_GENERAL;
    case TextureState::Present: return VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    case TextureState::Common:
    case TextureState::ResolveDest:
    case TextureState::ResolveSource:
    // States without a matching layout, and any unlisted value, map to VK_IMAGE_LAYOUT_UNDEFINED.
    default: return VK_IMAGE_LAYOUT_UNDEFINED;
    }
}

VkBufferUsageFlags GetResourceFlagsVulkan(BufferFlags flags) {
    // Matches exact values only: a value that is not one of the cases reaches the throw below.
    switch (flags) {
    case BufferFlags::None:
    // Neither flag adds a usage bit.
    case BufferFlags::DenyShaderResource: return 0;
    case BufferFlags::AllowUnorderedAccess: return VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    case BufferFlags::VertexBuffer: return VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    case BufferFlags::IndexBuffer: return VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    }
    NQ_THROW("Failed to get the Vulkan resource flags for the value of {}", static_cast<int32_t>(flags));
}

// Starts from transfer bits chosen by heap type, adds one bit for each listed usage, then the bits
// for flags. For example Upload with Uniform and BufferFlags::None gives TRANSFER_SRC plus
// UNIFORM_BUFFER.
VkBufferUsageFlags GetBufferUsageVulkan(HeapType heapType, const BufferUsages& usages, BufferFlags flags) {
    VkBufferUsageFlags bits = 0;
    switch (heapType) {
    case HeapType::Upload: bits = VK_BUFFER_USAGE_TRANSFER_SRC_BIT; break;
    case HeapType::Readback: bits = VK_BUFFER_USAGE_TRANSFER_DST_BIT; break;
    case HeapType::Default:
    // Default heap buffers, and any unlisted heap type, can be both copy source and destination.
    default: bits = VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT; break;
    }
    for (const BufferUsage usage : usages) {
        switch (usage) {
        case BufferUsage::Uniform: bits |= VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT; break;
        case BufferUsage::Storage: bits |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT; break;
        case BufferUsage::Indirect: bits |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT; break;
        case BufferUsage::Index: bits |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT; break;
        case BufferUsage::Vertex: bits |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT; break;
        // Usages without a case here add no bit.
        default: break;
        }
    }
    return bits | GetResourceFlagsVulkan(flags);
}

VkImageUsageFlags GetImageUsageVulkan(TextureUsage usage) {
    // Every texture can be copied into (uploads, clears by copy); every one
    // but those that deny shader resources can be sampled.
    constexpr VkImageUsageFlags kSampled = VK_IMAGE_USAGE_SAMPLED_BIT;
    VkImageUsageFlags bits = 0;
    // RenderTargetNoCopySource and RenderTargetUnorderedAccess omit TRANSFER_SRC, so those
    // textures cannot be copy sources; for example DepthStencil yields TRANSFER_SRC, SAMPLED,
    // DEPTH_STENCIL_ATTACHMENT and, below, TRANSFER_DST.
    switch (usage) {
    case TextureUsage::RenderTarget:
        bits = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | kSampled | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        break;
    case TextureUsage::RenderTargetNoCopySource: bits = kSampled | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT; break;
    case TextureUsage::RenderTargetUnorderedAccess:
        bits = kSampled | VK_IMAGE_USAGE_STORAGE_BIT | VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        break;
    case TextureUsage::DepthStencil:
        bits = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | kSampled | VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
        break;
    case TextureUsage::UnorderedAccess:
        bits = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | kSampled | VK_IMAGE_USAGE_STORAGE_BIT;
        break;
    case TextureUsage::DenyShaderResource: bits = VK_IMAGE_USAGE_TRANSFER_SRC_BIT; break;
    case TextureUsage::CopySource: bits = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | kSampled; break;
    case TextureUsage::None:
    default: bits = kSampled; break;
    }
    return bits | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
}

VkImageType GetImageTypeVulkan(TextureDimension dimension) {
    switch (dimension) {
    case TextureDimension::Texture1D: return VK_IMAGE_TYPE_1D;
    case TextureDimension::Texture2D: return VK_IMAGE_TYPE_2D;
    case TextureDimension::Texture3D: return VK_IMAGE_TYPE_3D;
    }
    NQ_THROW("Unsupported Vulkan texture type {}", static_cast<int32_t>(dimension));
}

VkImageViewType GetImageViewTypeVulkan(TextureDimension dimension, bool isArray) {
    switch (dimension) {
    case TextureDimension::Texture1D: return isArray ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
    case TextureDimension::Texture2D: return isArray ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
    // Vulkan has no 3D array view type, so isArray is ignored here.
    case TextureDimension::Texture3D: return VK_IMAGE_VIEW_TYPE_3D;
    }
    NQ_THROW("Unsupported Vulkan texture type {}", static_cast<int32_t>(dimension));
}

VkImageAspectFlags GetImageAspectVulkan(Format format) {
    switch (format) {
    case Format::D32Float:
    case Format::D16Unorm: return VK_IMAGE_ASPECT_DEPTH_BIT;
    case Format::D24UnormS8Uint:
    // Both depth-stencil formats, including the stencil-view entry, get depth and stencil aspects
    // for views and barriers; copies use their own single-aspect rule.
    case Format::X24TypelessG8Uint: return VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT;
    default: return VK_IMAGE_ASPECT_COLOR_BIT;
    }
}

VkSampleCountFlagBits GetSampleCountVulkan(int32_t sampleCount) {
    // Only the powers of two from 1 to 64 have a Vulkan bit; any other count, such as 3, throws.
    switch (sampleCount) {
    case 1: return VK_SAMPLE_COUNT_1_BIT;
    case 2: return VK_SAMPLE_COUNT_2_BIT;
    case 4: return VK_SAMPLE_COUNT_4_BIT;
    case 8: return VK_SAMPLE_COUNT_8_BIT;
    case 16: return VK_SAMPLE_COUNT_16_BIT;
    case 32: return VK_SAMPLE_COUNT_32_BIT;
    case 64: return VK_SAMPLE_COUNT_64_BIT;
    default: NQ_THROW("Unsupported Vulkan sample count {}", sampleCount);
    }
}

}  // namespace nq::render
