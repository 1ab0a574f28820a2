/*
 * Records buffer and texture copies into a Vulkan command buffer for a command list.
 * Buffer-to-texture and texture-to-buffer copies share one path: MakeBufferImageCopyVulkan builds
 * a region from the texture description and a subresource footprint, GetBufferImageCopyEndVulkan
 * computes the last buffer byte the region touches, and RecordBufferImageCopy checks that range
 * against the buffer before recording. Copies use fixed transfer layouts, so textures are expected
 * in the CopySource or CopyDest state, which the barrier methods here can set. Buffer copies check
 * every range before recording.
 */
#include <PluginBase/Render/Vulkan/CopyCommandEncoderVulkan.h>

#include <algorithm>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/Vulkan/BarriersVulkan.h>
#include <PluginBase/Render/Vulkan/BufferVulkan.h>
#include <PluginBase/Render/Vulkan/CommandListVulkan.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/TextureVulkan.h>

namespace nq::render {

namespace {

// Copies name one aspect: depth for the depth formats, colour otherwise.
VkImageAspectFlags GetCopyAspectVulkan(Format format) {
    return IsDepthStencilFormat(format) ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

// The offset is checked against the size before it is subtracted, so the subtraction cannot wrap.
// With 256 bytes, offset 200 allows at most 56 bytes; 64 throws.
void CheckBufferRange(const BufferVulkan& buffer, int64_t offset, uint64_t bytes) {
    if (offset < 0 || static_cast<uint64_t>(offset) > buffer.GetSize() ||
        bytes > buffer.GetSize() - static_cast<uint64_t>(offset)) {
        NQ_THROW("The copy of {} bytes at offset {} runs outside the buffer {} of {} bytes", bytes, offset,
                 buffer.GetName(), buffer.GetSize());
    }
}

}  // namespace

VkBufferImageCopy MakeBufferImageCopyVulkan(const TextureDescription& description, Subresource subresource,
                                            uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                            const SubresourceFootprint& footprint, int64_t bufferOffset) {
    // 3D textures are addressed by depth rather than array layer.
    const bool is3D = description.dimension == TextureDimension::Texture3D;
    const uint32_t bytes = GetFormatSizeInBytes(description.format);
    // The pitch must be non-negative, a whole number of texels and, unless zero, at least width
    // texels; with 4-byte texels, a pitch of 256 holds 64 texels, so width 65 throws.
    if (footprint.rowPitch < 0 || footprint.rowPitch % static_cast<int32_t>(bytes) != 0 ||
        (footprint.rowPitch != 0 && static_cast<uint32_t>(footprint.rowPitch) / bytes < width)) {
        NQ_THROW("The row pitch {} does not hold rows of {} texels of {} bytes", footprint.rowPitch, width, bytes);
    }
    VkBufferImageCopy region{};
    region.bufferOffset = static_cast<VkDeviceSize>(bufferOffset);
    // Rows follow the footprint's pitch, which a caller may have padded.
    region.bufferRowLength = footprint.rowPitch != 0 ? static_cast<uint32_t>(footprint.rowPitch) / bytes
                                                     : static_cast<uint32_t>(footprint.width);
    // The buffer image height is at least the copied height, so a footprint shorter than the copy
    // does not overlap slices.
    region.bufferImageHeight = static_cast<uint32_t>(std::max(footprint.height, static_cast<int32_t>(height)));
    region.imageSubresource.aspectMask = GetCopyAspectVulkan(description.format);
    region.imageSubresource.mipLevel = static_cast<uint32_t>(subresource.mipLevel);
    region.imageSubresource.baseArrayLayer = is3D ? 0 : static_cast<uint32_t>(subresource.arraySlice);
    region.imageSubresource.layerCount = 1;
    // The z offset is always 0; a 3D copy starts at the first slice.
    region.imageOffset = {static_cast<int32_t>(x), static_cast<int32_t>(y), 0};
    region.imageExtent = {width, height, is3D ? static_cast<uint32_t>(std::max(footprint.depth, 1)) : 1u};
    return region;
}

// Returns one past the last buffer byte the region touches. The max calls cover Vulkan's rule that
// a zero row length or image height means tightly packed. Example: offset 0, row length 64, image
// height 16, extent 60 by 16 by 1, 4 bytes: last row 15, end (15 * 64 + 60) * 4 = 4080.
uint64_t GetBufferImageCopyEndVulkan(const VkBufferImageCopy& region, uint32_t bytesPerTexel) {
    const uint64_t rowLength = std::max(region.bufferRowLength, region.imageExtent.width);
    const uint64_t imageHeight = std::max(region.bufferImageHeight, region.imageExtent.height);
    const uint64_t lastRow = uint64_t{region.imageExtent.depth - 1} * imageHeight + (region.imageExtent.height - 1);
    return region.bufferOffset + (lastRow * rowLength + region.imageExtent.width) * bytesPerTexel;
}

CopyCommandEncoderVulkan::CopyCommandEncoderVulkan(DeviceVulkan& device, CommandListVulkan& commandList)
    : mDevice(device), mCommandList(commandList), mCommandBuffer(commandList.GetNativeCommandBuffer()) {}

void CopyCommandEncoderVulkan::DoTextureTransitionBarrier(Texture& texture, TextureState state) {
    RecordTextureBarrierVulkan(mCommandList, mCommandBuffer, NQ_CHECKED_CAST(TextureVulkan, texture), state);
}

void CopyCommandEncoderVulkan::DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                                       PipelineStage destination) {
    RecordBufferBarrierVulkan(mCommandList, mCommandBuffer, NQ_CHECKED_CAST(BufferVulkan, buffer), state,
                              static_cast<int32_t>(source), static_cast<int32_t>(destination));
}

void CopyCommandEncoderVulkan::TextureUnorderedAccessBarrier(Texture& texture) {
    RecordTextureBarrierVulkan(mCommandList, mCommandBuffer, NQ_CHECKED_CAST(TextureVulkan, texture), TextureState::UnorderedAccess);
}

void CopyCommandEncoderVulkan::BufferUnorderedAccessBarrier(Buffer& buffer) {
    RecordBufferBarrierVulkan(mCommandList, mCommandBuffer, NQ_CHECKED_CAST(BufferVulkan, buffer), BufferState::UnorderedAccess,
                              static_cast<int32_t>(PipelineStage::ComputeShader),
                              static_cast<int32_t>(PipelineStage::ComputeShader));
}

// Nothing to finish: copies record directly and keep no pending descriptor state.
void CopyCommandEncoderVulkan::EndEncoding() {}

// Uses TRANSFER_DST_OPTIMAL or TRANSFER_SRC_OPTIMAL, the layouts GetImageLayoutVulkan gives for
// CopyDest and CopySource, so the texture must be transitioned to that state first.
void CopyCommandEncoderVulkan::RecordBufferImageCopy(BufferVulkan& buffer, TextureVulkan& texture,
                                                     const VkBufferImageCopy& region, bool toTexture) {
    const uint32_t bytes = GetFormatSizeInBytes(texture.GetDescription().format);
    const uint64_t end = GetBufferImageCopyEndVulkan(region, bytes);
    // The whole buffer span of the region, padding rows included, must lie inside the buffer or
    // the copy throws before anything is recorded.
    CheckBufferRange(buffer, static_cast<int64_t>(region.bufferOffset), end - region.bufferOffset);
    if (toTexture) {
        vkCmdCopyBufferToImage(mCommandBuffer, buffer.GetNativeBuffer(), texture.GetNativeImage(),
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    } else {
        vkCmdCopyImageToBuffer(mCommandBuffer, texture.GetNativeImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                               buffer.GetNativeBuffer(), 1, &region);
    }
}

void CopyCommandEncoderVulkan::DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, uint32_t dstX,
                                                       uint32_t dstY, Buffer& src,
                                                       const SubresourceFootprint& srcFootprint, int32_t srcOffset) {
    auto& source = NQ_CHECKED_CAST(BufferVulkan, src);
    auto& destination = NQ_CHECKED_CAST(TextureVulkan, dst);
    // The copied width and height are the footprint's own, so the buffer's footprint sets the size
    // of the written area.
    const VkBufferImageCopy region = MakeBufferImageCopyVulkan(
        destination.GetDescription(), dstSubresource, dstX, dstY, static_cast<uint32_t>(srcFootprint.width),
        static_cast<uint32_t>(srcFootprint.height), srcFootprint, srcOffset);
    RecordBufferImageCopy(source, destination, region, true);
}

void CopyCommandEncoderVulkan::DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, Buffer& src,
                                                       int32_t srcOffset) {
    // Copies the whole subresource to the texture origin, using the footprint the texture reports
    // for it.
    const SubresourceFootprint footprint = dst.GetSubresourceFootprint(dstSubresource);
    DoCopyToTextureFromBuffer(dst, dstSubresource, 0, 0, src, footprint, srcOffset);
}

// dstX and dstY are ignored; the position in the buffer comes only from dstOffset and the
// footprint's pitch.
void CopyCommandEncoderVulkan::DoCopyToBufferFromTexture(Buffer& dst, const SubresourceFootprint& dstFootprint,
                                                       int32_t dstOffset, uint32_t /*dstX*/, uint32_t /*dstY*/,
                                                       Texture& src, Subresource srcSubresource, uint32_t srcX,
                                                       uint32_t srcY, uint32_t width, uint32_t height) {
    auto& destination = NQ_CHECKED_CAST(BufferVulkan, dst);
    auto& source = NQ_CHECKED_CAST(TextureVulkan, src);
    const VkBufferImageCopy region = MakeBufferImageCopyVulkan(source.GetDescription(), srcSubresource, srcX, srcY,
                                                               width, height, dstFootprint, dstOffset);
    RecordBufferImageCopy(destination, source, region, false);
}

void CopyCommandEncoderVulkan::DoCopyToBufferFromTexture(Buffer& dst, int32_t dstOffset, Texture& src,
                                                       Subresource srcSubresource) {
    // Reads the whole subresource, placed at dstOffset with the texture's own footprint.
    const SubresourceFootprint footprint = src.GetSubresourceFootprint(srcSubresource);
    DoCopyToBufferFromTexture(dst, footprint, dstOffset, 0, 0, src, srcSubresource, 0, 0,
                            static_cast<uint32_t>(footprint.width), static_cast<uint32_t>(footprint.height));
}

void CopyCommandEncoderVulkan::CopyTexture(Texture& dst, Subresource dstSubresource, Texture& src,
                                           Subresource srcSubresource) {
    auto& destination = NQ_CHECKED_CAST(TextureVulkan, dst);
    auto& source = NQ_CHECKED_CAST(TextureVulkan, src);
    const TextureDescription& description = source.GetDescription();
    const bool sourceIs3D = description.dimension == TextureDimension::Texture3D;
    const bool destinationIs3D = destination.GetDescription().dimension == TextureDimension::Texture3D;
    // The extent comes from the source subresource, so the whole source subresource is copied to
    // the destination origin.
    const SubresourceFootprint size = source.GetSubresourceFootprint(srcSubresource);
    VkImageCopy region{};
    region.srcSubresource.aspectMask = GetCopyAspectVulkan(description.format);
    region.srcSubresource.mipLevel = static_cast<uint32_t>(srcSubresource.mipLevel);
    region.srcSubresource.baseArrayLayer = sourceIs3D ? 0 : static_cast<uint32_t>(srcSubresource.arraySlice);
    region.srcSubresource.layerCount = 1;
    // Both aspect masks come from the source format.
    region.dstSubresource.aspectMask = GetCopyAspectVulkan(description.format);
    region.dstSubresource.mipLevel = static_cast<uint32_t>(dstSubresource.mipLevel);
    region.dstSubresource.baseArrayLayer = destinationIs3D ? 0 : static_cast<uint32_t>(dstSubresource.arraySlice);
    region.dstSubresource.layerCount = 1;
    region.extent = {static_cast<uint32_t>(size.width), static_cast<uint32_t>(size.height),
                     sourceIs3D ? static_cast<uint32_t>(size.depth) : 1u};
    vkCmdCopyImage(mCommandBuffer, source.GetNativeImage(), VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                   destination.GetNativeImage(), VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
}

void CopyCommandEncoderVulkan::DoCopyBuffer(Buffer& dst, Buffer& src) {
    auto& source = NQ_CHECKED_CAST(BufferVulkan, src);
    auto& destination = NQ_CHECKED_CAST(BufferVulkan, dst);
    // Copies the whole source; only the destination needs a range check, since the source range is
    // its full size.
    CheckBufferRange(destination, 0, source.GetSize());
    const VkBufferCopy region{0, 0, source.GetSize()};
    vkCmdCopyBuffer(mCommandBuffer, source.GetNativeBuffer(), destination.GetNativeBuffer(), 1, &region);
}

void CopyCommandEncoderVulkan::DoCopyBufferRegion(Buffer& dst, int32_t dstOffset, Buffer& src, int32_t srcOffset,
                                                int32_t size) {
    auto& source = NQ_CHECKED_CAST(BufferVulkan, src);
    auto& destination = NQ_CHECKED_CAST(BufferVulkan, dst);
    // Zero and negative sizes are refused before the range checks, which also refuse negative
    // offsets, so the casts below only see non-negative values.
    if (size <= 0) {
        NQ_THROW("Failed to copy {} bytes from the buffer {}", size, source.GetName());
    }
    CheckBufferRange(source, srcOffset, static_cast<uint64_t>(size));
    CheckBufferRange(destination, dstOffset, static_cast<uint64_t>(size));
    const VkBufferCopy region{static_cast<VkDeviceSize>(srcOffset), static_cast<VkDeviceSize>(dstOffset),
                              static_cast<VkDeviceSize>(size)};
    vkCmdCopyBuffer(mCommandBuffer, source.GetNativeBuffer(), destination.GetNativeBuffer(), 1, &region);
}

}  // namespace nq::render
