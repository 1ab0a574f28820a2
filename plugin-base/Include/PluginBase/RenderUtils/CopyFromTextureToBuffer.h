#pragma once

// Brings a rendered float texture back to the CPU in a host pixel layout. Copy
// records a kernel that reads an area of the texture (optionally resolving
// 2 x 2 blocks, for frames drawn at twice the size), optionally decodes sRGB,
// converts to the destination's channel type and packs the channels in the
// destination's order and row pitch into an output buffer; CopyToReadback
// records the copy of that buffer into a read-back buffer; after the list has
// finished, ReadRows copies the rows out.
//
// Calling order per area: PrepareBuffers, Copy, CopyToReadback, execute the
// list and wait, ReadRows. One Copy per executed list: every Copy rewrites the
// one texture descriptor. The kernels store whole 32-bit words, so the
// footprint's row pitch and the byte offset of the destination offset are
// multiples of 4 and each row has room up to the next word after its last
// pixel. The object belongs to the render context bound when it was made and
// is used by the thread holding that context.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include <PluginBase/ImageInfo.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/UniquePtr.h>
#include <PluginBase/RenderUtils/CopyTypes.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

namespace nq {

// The constants record of the read-back kernels.
struct CopyFromTextureToBufferConstants {
    uint32_t size[2];
    uint32_t srcOffset[2];
    uint32_t dstOffsetPixels[2];
    uint32_t dstRowPitchBytes;
};
static_assert(sizeof(CopyFromTextureToBufferConstants) == 28);

class CopyFromTextureToBuffer {
public:
    // Needs a render context bound to the calling thread.
    CopyFromTextureToBuffer(render::Device& device, std::string_view name);
    ~CopyFromTextureToBuffer();

    CopyFromTextureToBuffer(const CopyFromTextureToBuffer&) = delete;
    CopyFromTextureToBuffer& operator=(const CopyFromTextureToBuffer&) = delete;

    // Makes the output and read-back buffers at least footprint.totalBytes.
    void PrepareBuffers(const render::SubresourceFootprint& footprint);

    // Records the conversion of the area of size pixels at the destination
    // offset, read from the texture from srcOffset on (twice the size with
    // resolve). With transitionAfter the texture ends in finalState.
    void Copy(render::CommandList& list, const render::SubresourceFootprint& footprint, PixelChannels channels,
              ChannelFormat format, ColorSpace colorSpace, bool resolve, CopyOffset dstOffset, CopySize size,
              render::Texture& source, CopyOffset srcOffset, bool transitionAfter, render::TextureState finalState);

    void CopyToReadback(render::CommandList& list);

    // After the list has finished: copies footprint.height rows of
    // footprint.rowPitch bytes to destination, stride bytes apart.
    void ReadRows(const render::SubresourceFootprint& footprint, void* destination, int32_t stride);

    const std::string& GetName() const noexcept { return mName; }
    render::RootSignature& GetRootSignature() const noexcept { return *mRootSignature; }
    render::Buffer* GetOutputBuffer() const noexcept { return mOutputBuffer.get(); }
    render::Buffer* GetReadbackBuffer() const noexcept { return mReadbackBuffer.get(); }
    DynamicConstantsBuffer& GetConstants() noexcept { return mConstants; }
    size_t GetPipelineCount() const noexcept { return mPipelines.size(); }

private:
    CopyPipeline& GetPipeline(PixelChannels channels, ChannelFormat format, ColorSpace colorSpace, bool resolve);
    void CheckCopy(const render::SubresourceFootprint& footprint, PixelChannels channels, ChannelFormat format,
                   bool resolve, CopyOffset dstOffset, CopySize size, const render::Texture& source,
                   CopyOffset srcOffset) const;
    void CheckFootprint(const render::SubresourceFootprint& footprint) const;

    render::Device* mDevice;
    std::string mName;
    render::UniquePtr<render::RootSignature> mRootSignature;
    render::UniquePtr<render::Buffer> mOutputBuffer;
    render::UniquePtr<render::Buffer> mReadbackBuffer;
    DynamicConstantsBuffer mConstants;
    render::UniquePtr<render::DescriptorRange> mTextureDescriptor;
    std::unordered_map<uint32_t, CopyPipeline> mPipelines;
};

}  // namespace nq
