#pragma once

// The copy encoder: buffer and image copies and the barriers of every
// encoder, recorded into its command list's command buffer at once. The
// caller moves the resources into CopySource / CopyDest first; copies do not
// change tracked states. Every copy checks that its buffers are unmapped and
// that the copied bytes lie inside them. One thread records with it.

#include <cstdint>
#include <string_view>

#include <volk.h>

#include <PluginBase/Render/CommandEncoder.h>

namespace nq::render {

class BufferVulkan;
class CommandListVulkan;
class DeviceVulkan;
class TextureVulkan;

// One buffer-image copy region: the texture's subresource at (x, y), width x
// height texels (times the footprint's depth for a 3-D texture), laid out in
// the buffer from bufferOffset with the footprint's row pitch and height.
VkBufferImageCopy MakeBufferImageCopyVulkan(const TextureDescription& description, Subresource subresource,
                                            uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                            const SubresourceFootprint& footprint, int64_t bufferOffset);

// Bytes of the buffer a region touches, from offset 0: its last texel's end.
uint64_t GetBufferImageCopyEndVulkan(const VkBufferImageCopy& region, uint32_t bytesPerTexel);

class CopyCommandEncoderVulkan : public CopyCommandEncoder {
public:
    static constexpr std::string_view kTypeName = "CopyCommandEncoderVulkan";

    CopyCommandEncoderVulkan(DeviceVulkan& device, CommandListVulkan& commandList);

    void DoTextureTransitionBarrier(Texture& texture, TextureState state) override;
    void DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                 PipelineStage destination) override;
    void TextureUnorderedAccessBarrier(Texture& texture) override;
    void BufferUnorderedAccessBarrier(Buffer& buffer) override;
    // Nothing to end: copies are recorded as they are called.
    void EndEncoding() override;

    void DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, uint32_t dstX, uint32_t dstY, Buffer& src,
                                 const SubresourceFootprint& srcFootprint, int32_t srcOffset) override;
    void DoCopyToTextureFromBuffer(Texture& dst, Subresource dstSubresource, Buffer& src, int32_t srcOffset) override;
    void DoCopyToBufferFromTexture(Buffer& dst, const SubresourceFootprint& dstFootprint, int32_t dstOffset,
                                 uint32_t dstX, uint32_t dstY, Texture& src, Subresource srcSubresource, uint32_t srcX,
                                 uint32_t srcY, uint32_t width, uint32_t height) override;
    void DoCopyToBufferFromTexture(Buffer& dst, int32_t dstOffset, Texture& src, Subresource srcSubresource) override;
    void CopyTexture(Texture& dst, Subresource dstSubresource, Texture& src, Subresource srcSubresource) override;
    void DoCopyBuffer(Buffer& dst, Buffer& src) override;
    void DoCopyBufferRegion(Buffer& dst, int32_t dstOffset, Buffer& src, int32_t srcOffset, int32_t size) override;

private:
    void RecordBufferImageCopy(BufferVulkan& buffer, TextureVulkan& texture, const VkBufferImageCopy& region,
                               bool toTexture);

    [[maybe_unused]] DeviceVulkan& mDevice;
    CommandListVulkan& mCommandList;
    VkCommandBuffer mCommandBuffer;
};

}  // namespace nq::render
