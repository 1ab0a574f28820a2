#pragma once

// The framework's GPU objects that belong to one render context: samplers and
// their descriptors, the tiled output's render targets and passes, the
// thread's clip textures, the output conversion and the copy utilities. Each
// is made the first time a render on a thread holding the context needs it,
// and reused by every later render that gets the same context. Reached with
// Device::GetThreadResourcesCache; destroyed with its context. A cache belongs
// to one thread at a time and takes no lock.
//
// Members are added by the utilities that fill them; they are destroyed in
// reverse order, so descriptor ranges go back to their heaps before the
// context's heaps are destroyed.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/Sampler.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq {
class ClipsTextures;
class CopyFromBufferToTexture;
class CopyFromTextureToBuffer;
struct OutputConverter;
}  // namespace nq

namespace nq::render {

class Device;

// Key text of a sampler description: the fields that differ from their
// defaults, as "{magFilter=1,}"; the empty text for the defaults.
std::string GetSamplerDescriptionText(const SamplerDescription& description);

class ThreadResourcesCache {
public:
    ThreadResourcesCache();
    virtual ~ThreadResourcesCache();

    ThreadResourcesCache(const ThreadResourcesCache&) = delete;
    ThreadResourcesCache& operator=(const ThreadResourcesCache&) = delete;

    // The one-descriptor range of the context's sampler heap that holds the
    // sampler of this description; made once per description.
    DescriptorRange& GetSamplerDescriptorRange(Device& device, const SamplerDescription& description);

    // "ClearRenderPass" for a colour format: cleared to zero from Common,
    // left in UnorderedAccess; made once per format.
    RenderPass& GetClearRenderPass(Device& device, Format format);

    size_t GetSamplerCount() const noexcept { return mSamplers.size(); }

private:
    std::unordered_map<std::string, UniquePtr<Sampler>> mSamplers;
    std::unordered_map<std::string, UniquePtr<DescriptorRange>> mSamplerRanges;

public:
    // Filled by the tiled output draw.
    std::unordered_map<Format, UniquePtr<Texture>> mOutputRenderTargets;
    std::unordered_map<Format, UniquePtr<Texture>> mPluginRenderTargets;

private:
    std::unordered_map<Format, UniquePtr<RenderPass>> mClearRenderPasses;

public:
    // One descriptor each of the context's render-target heap, filled by the
    // tiled output draw.
    UniquePtr<DescriptorRange> mPluginRenderTargetRange;
    UniquePtr<DescriptorRange> mConversionRenderTargetRange;

    // The thread's clip textures, made on first use.
    ClipsTextures& GetClipsTextures(Device& device);

private:
    std::unique_ptr<ClipsTextures> mClipsTextures;

public:
    // The output conversion, [0] plain and [1] un-premultiplying, completed
    // on first use by the tiled output draw.
    std::array<std::unique_ptr<OutputConverter>, 2> mConverters;
    // "CopyUtil": reads the drawn tiles back (tiled output draw).
    std::unique_ptr<CopyFromTextureToBuffer> mCopyUtil;
    // "UpdateClipsTextures": uploads the clips (clip textures).
    std::unique_ptr<CopyFromBufferToTexture> mClipUploader;
};

}  // namespace nq::render
