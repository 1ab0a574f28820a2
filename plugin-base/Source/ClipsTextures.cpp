/*
 * Keeps one GPU array texture per pixel format and clip position and fills it from CPU images for
 * shaders to sample. Update uploads an image; when the image exceeds the device's maximum texture
 * size, it is split into tiles stored as array slices. A ClipTexture record tells the shader how
 * to find those tiles. GetTextures gathers the records for the positions in use and points empty
 * positions at one shared 1×1 transparent texture. Every upload is recorded, executed and waited
 * on before the call returns.
 */
#include <PluginBase/ClipsTextures.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/ThreadResourcesCache.h>
#include <PluginBase/RenderTiling.h>
#include <PluginBase/RenderUtils/CopyFromBufferToTexture.h>

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>

namespace nq {

namespace {

render::TextureDescription ClipTextureDescription(render::Format format, int32_t width, int32_t height,
                                                  int32_t slices) {
    render::TextureDescription description;
    description.dimension = render::TextureDimension::Texture2D;
    description.format = format;
    description.width = width;
    description.height = height;
    description.depthOrArraySize = slices;
    // One mip, no multisampling and unordered-access usage; isArray is set even for a single
    // slice.
    description.isArray = true;
    description.mipLevels = 1;
    description.sampleCount = 1;
    description.sampleQuality = 0;
    description.usage = render::TextureUsage::UnorderedAccess;
    return description;
}

// Records into a list of the thread's queue with its shader-visible heaps,
// then executes it and waits.
template <typename Record>
void RecordAndWait(render::Device& device, const std::string& name, Record&& record) {
    // Each call runs synchronously: the list is recorded, executed and waited on, so the GPU has
    // finished the work when the function returns.
    render::ThreadContext& context = device.GetCurrentThreadContext();
    auto list = context.mCommandQueue->CreateCommandList(name);
    list->SetDescriptorHeaps(context.GetDescriptorHeap(render::DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess),
                             &context.GetDescriptorHeap(render::DescriptorHeapType::Sampler));
    record(*list);
    auto completion = context.mCommandQueue->Execute(*list);
    completion->Wait();
}

}  // namespace

ClipsTextures& GetClipsTextures(render::Device& device, render::ThreadResourcesCache& cache) {
    // The first call on a thread's cache creates the object; later calls get the same one under
    // its cache name.
    return cache.GetOrCreate<ClipsTextures>("ClipsTextures",
                                            [&] { return std::make_unique<ClipsTextures>(device, cache); });
}

ClipsTextures::ClipsTextures(render::Device& device, render::ThreadResourcesCache& cache)
    : mDevice(device), mCache(cache) {}

ClipsTextures::~ClipsTextures() = default;

CopyFromBufferToTexture& ClipsTextures::GetUploader() {
    return mCache.GetOrCreate<CopyFromBufferToTexture>("UpdateClipsTextures", [&] {
        return std::make_unique<CopyFromBufferToTexture>(mDevice, "UpdateClipsTextures");
    });
}

void ClipsTextures::Update(int position, std::string_view textureName, int frameIndex, int frameCount,
                           const ImageInfo* content, render::Format format, int addressMode) {
    // A missing image or pixel pointer leaves the stored texture and its record as they were.
    if (content == nullptr || content->mData == nullptr) {
        return;
    }
    // Any frame count other than 1 throws before anything is uploaded.
    if (frameCount != 1) {
        NQ_THROW("Multiframe atlases are not supported yet.");
    }
    CopyFromBufferToTexture& uploader = GetUploader();
    // On the first update for a format and position, operator[] creates an empty slot.
    Stored& stored = mStored[format][position];

    const int32_t limit = static_cast<int32_t>(mDevice.GetMaxTextureSize());
    const render::TextureDescription* existing = stored.texture ? &stored.texture->GetDescription() : nullptr;
    const ClipAxisTiling x = ComputeClipAxisTiling(content->mWidth, limit, existing ? existing->width : 0);
    const ClipAxisTiling y = ComputeClipAxisTiling(content->mHeight, limit, existing ? existing->height : 0);
    // The slice count never shrinks: an existing texture with 4 slices keeps 4 when the image
    // needs only 1.
    const int32_t slices = std::max(existing ? existing->depthOrArraySize : 0, x.tiles * y.tiles);

    // The texture is reused while its width, height and slice count all cover what the tiling
    // needs; otherwise it is replaced.
    if (!existing || existing->width < x.needed || existing->height < y.needed ||
        existing->depthOrArraySize < x.tiles * y.tiles) {
        // Releasing the old texture first means the old and new textures never exist together.
        stored.texture.reset();
        stored.texture = mDevice.CreateTexture(textureName, ClipTextureDescription(format, x.allocated, y.allocated, slices),
                                               render::HeapType::Default, render::TextureState::Common);
    }

    render::Texture& texture = *stored.texture;
    RecordAndWait(mDevice, "MakeAtlas" + std::string(textureName), [&](render::CommandList& list) {
        // The whole image is uploaded once, rowBytes times height bytes computed in 64 bits, and
        // each tile then copies its part from that upload.
        uploader.Upload(list, content->mData, static_cast<int32_t>(int64_t(content->mRowBytes) * content->mHeight));
        for (int32_t tx = 0; tx < x.tiles; ++tx) {
            for (int32_t ty = 0; ty < y.tiles; ++ty) {
                const CopyRect rect{0, 0, x.DestinationExtent(content->mWidth, limit, tx),
                                    y.DestinationExtent(content->mHeight, limit, ty)};
                // Tile (tx, ty) goes to slice tx + ty * tiles across; with 3 tiles across, tile
                // (1, 2) lands in slice 7.
                uploader.Copy(list, texture, rect, tx + ty * x.tiles, addressMode, content->mRowBytes,
                              content->mPixelChannels, content->mChannelFormat, content->mColorSpace,
                              content->mPreMultiplication, {x.SourceOffset(tx), y.SourceOffset(ty)},
                              {content->mWidth, content->mHeight});
            }
        }
    });

    ClipTexture& info = stored.info;
    info.isEmpty = 0;
    info.size = {float(content->mWidth), float(content->mHeight)};
    info.border = {float(x.borderBefore), float(y.borderBefore)};
    // An axis that is not split uses the full image size as its step, so a one-tile image has a
    // step equal to its size.
    info.tileStep = {float(x.split ? x.step : content->mWidth), float(y.split ? y.step : content->mHeight)};
    info.textureSize = {float(texture.GetDescription().width), float(texture.GetDescription().height)};
    info.tileCount = {float(x.tiles), float(y.tiles)};
    info.origin = {content->mOffsetX, content->mOffsetY};
    (void)frameIndex;
}

void ClipsTextures::MakeEmptyTexture(render::Format format) {
    mEmpty = mDevice.CreateTexture("Empty", ClipTextureDescription(format, 1, 1, 1), render::HeapType::Default,
                                   render::TextureState::Common);
    // Written once with transparent black, so that sampling it is defined.
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CopyFromBufferToTexture& uploader = GetUploader();
    RecordAndWait(mDevice, "MakeAtlasEmpty", [&](render::CommandList& list) {
        uploader.Upload(list, zero, sizeof(zero));
        uploader.Copy(list, *mEmpty, {0, 0, 1, 1}, 0, 1, sizeof(zero), PixelChannels::RGBA, ChannelFormat::F32,
                      ColorSpace::RGB, PreMultiplication::UnPreMultiplied, {0, 0}, {1, 1});
    });
}

// Positions in used must already have been updated for this format; the at calls throw otherwise.
ClipTextures ClipsTextures::GetTextures(const std::vector<int>& used, const std::vector<int>& empty,
                                        render::Format format) {
    ClipTextures result;
    for (int position : used) {
        Stored& stored = mStored.at(format).at(position);
        ClipTexture info = stored.info;
        info.isEmpty = 0;
        info.texture = stored.texture.get();
        result.emplace(position, info);
    }
    // The shared empty texture is made only when some position is empty, and only once.
    if (!empty.empty() && !mEmpty) {
        MakeEmptyTexture(format);
    }
    for (int position : empty) {
        // Empty positions get unit sizes, steps and counts with isEmpty set, all pointing at the
        // shared texture.
        ClipTexture info;
        info.isEmpty = 1;
        info.size = {1.0f, 1.0f};
        info.border = {0.0f, 0.0f};
        info.tileStep = {1.0f, 1.0f};
        info.textureSize = {1.0f, 1.0f};
        info.tileCount = {1.0f, 1.0f};
        info.texture = mEmpty.get();
        info.origin = {0, 0};
        result.emplace(position, info);
    }
    return result;
}

}  // namespace nq
