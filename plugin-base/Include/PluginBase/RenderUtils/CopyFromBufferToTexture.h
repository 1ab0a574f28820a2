#pragma once

// Moves host pixels into GPU textures. Upload stages the raw bytes of one
// image (any host layout: RGBA, RGB, Alpha or ARGB channels of U8, U16, I16,
// F16 or F32; linear or sRGB; straight or premultiplied alpha) in an upload
// buffer and records their copy into a GPU buffer; each Copy then converts a
// rectangle of those bytes into a rectangle of one slice of a four-channel
// float texture. A rectangle may reach outside the image: address mode 0
// reads the opposite edge there, mode 1 repeats the nearest edge.
//
// Calling order: Upload, then any number of Copy, all into one command list
// that carries the thread context's shader-visible heaps; the list must have
// finished before the next Upload, which reuses the staging buffer and the
// descriptors. The object belongs to the render context bound when it was
// made (its descriptors come from that context's heap) and is used by the
// thread holding that context. It must outlive the lists it recorded into.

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

// The constants record of the upload kernels.
struct CopyFromBufferToTextureConstants {
    int32_t srcOffset[2];
    uint32_t srcFullSize[2];
    uint32_t borderLeftSrcX;
    uint32_t borderTopSrcY;
    uint32_t borderRightSrcX;
    uint32_t borderBottomSrcY;
    uint32_t srcRowPitchBytes;
    uint32_t dstArrayInd;
    uint32_t padding0[2];
    uint32_t dstOffset[2];
    uint32_t dstSize[2];
};
static_assert(sizeof(CopyFromBufferToTextureConstants) == 64);

class CopyFromBufferToTexture {
public:
    static constexpr int32_t kInitialDescriptorCapacity = 16;

    // Needs a render context bound to the calling thread.
    CopyFromBufferToTexture(render::Device& device, std::string_view name);
    ~CopyFromBufferToTexture();

    CopyFromBufferToTexture(const CopyFromBufferToTexture&) = delete;
    CopyFromBufferToTexture& operator=(const CopyFromBufferToTexture&) = delete;

    // Stages size bytes (plus at least 16 zero bytes, rounded up to 16) and
    // records their copy into the source buffer.
    void Upload(render::CommandList& list, const void* data, int32_t size);

    // Records the conversion of one rectangle. rowPitch is the source's bytes
    // per row; srcOffset is the source pixel of the rectangle's first pixel
    // (it may be negative), srcSize the source image's size. The texture is
    // left in UnorderedAccess.
    void Copy(render::CommandList& list, render::Texture& destination, const CopyRect& rect, int32_t arraySlice,
              int32_t addressMode, int32_t rowPitch, PixelChannels channels, ChannelFormat format,
              ColorSpace colorSpace, PreMultiplication preMultiplication, CopyOffset srcOffset, CopySize srcSize);

    const std::string& GetName() const noexcept { return mName; }
    render::RootSignature& GetRootSignature() const noexcept { return *mRootSignature; }
    render::Buffer* GetUploadBuffer() const noexcept { return mUploadBuffer.get(); }
    render::Buffer* GetSourceBuffer() const noexcept { return mSourceBuffer.get(); }
    int32_t GetUploadedSize() const noexcept { return mUploadedSize; }
    DynamicConstantsBuffer& GetConstants() noexcept { return mConstants; }
    int32_t GetDescriptorCapacity() const noexcept { return mDescriptorCapacity; }
    int32_t GetDescriptorsUsed() const noexcept { return mDescriptorsUsed; }
    render::DescriptorRange* GetDescriptorRange() const noexcept { return mDescriptorRange.get(); }
    size_t GetPipelineCount() const noexcept { return mPipelines.size(); }

private:
    CopyPipeline& GetPipeline(PixelChannels channels, ChannelFormat format, ColorSpace colorSpace,
                              PreMultiplication preMultiplication);
    // Refuses copies that would read outside the uploaded bytes or write
    // outside the texture.
    void CheckCopy(const render::Texture& destination, const CopyRect& rect, int32_t arraySlice, int32_t rowPitch,
                   PixelChannels channels, ChannelFormat format, CopySize srcSize) const;

    render::Device* mDevice;
    std::string mName;
    render::UniquePtr<render::RootSignature> mRootSignature;
    render::UniquePtr<render::Buffer> mUploadBuffer;
    render::UniquePtr<render::Buffer> mSourceBuffer;
    int32_t mUploadedSize = 0;
    DynamicConstantsBuffer mConstants;
    int32_t mDescriptorCapacity = kInitialDescriptorCapacity;
    int32_t mDescriptorsUsed = 0;
    render::UniquePtr<render::DescriptorRange> mDescriptorRange;
    std::unordered_map<uint32_t, CopyPipeline> mPipelines;
};

}  // namespace nq
