#pragma once

// The clip textures of one render context: for every clip parameter (and
// texture format) one 2-D array texture holding the clip's pixels, cut into
// overlapping tiles of at most the device's texture size, one slice per
// tile. Uploads run on the context's queue and are waited for, so a replaced
// texture is no longer in use. Textures are kept from render to render and
// only grown; pixels outside the latest upload keep older contents, so
// consumers address only the area the ClipTexture numbers describe.
//
// Owned by the context's ThreadResourcesCache and used only by the thread
// holding that context.

#include <PluginBase/ClipTexture.h>
#include <PluginBase/DrawContext.h>
#include <PluginBase/ImageInfo.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/UniquePtr.h>

#include <string_view>
#include <unordered_map>
#include <vector>

namespace nq {

namespace render {
class Device;
class Texture;
class ThreadResourcesCache;
}  // namespace render

class CopyFromBufferToTexture;

class ClipsTextures {
public:
    ClipsTextures(render::Device& device, render::ThreadResourcesCache& cache);
    ~ClipsTextures();
    ClipsTextures(const ClipsTextures&) = delete;
    ClipsTextures& operator=(const ClipsTextures&) = delete;

    // Uploads one frame of one clip (nothing for a content without pixels).
    // Only single-frame clips are supported; addressMode 1 repeats the edge.
    void Update(int position, std::string_view textureName, int frameIndex, int frameCount, const ImageInfo* content,
                render::Format format, int addressMode);

    // The stored clips of the used positions and the shared empty texture for
    // the empty ones; a used position without a stored clip fails.
    ClipTextures GetTextures(const std::vector<int>& used, const std::vector<int>& empty, render::Format format);

    // The shared 1 x 1 texture of empty clips (null before the first need).
    render::Texture* GetEmptyTexture() const { return mEmpty.get(); }

private:
    struct Stored {
        ClipTexture info;
        render::UniquePtr<render::Texture> texture;
    };

    CopyFromBufferToTexture& GetUploader();
    void MakeEmptyTexture(render::Format format);

    render::Device& mDevice;
    render::ThreadResourcesCache& mCache;
    std::unordered_map<render::Format, std::unordered_map<int, Stored>> mStored;
    render::UniquePtr<render::Texture> mEmpty;
};

// The thread's clip textures kept by the context's cache, made on first use.
ClipsTextures& GetClipsTextures(render::Device& device, render::ThreadResourcesCache& cache);

}  // namespace nq
