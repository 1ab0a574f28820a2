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
// context's heaps are destroyed. The objects of the layers above the render
// core (clip textures, output conversions, copy utilities) are kept by key,
// so that this layer never names their types.

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/Sampler.h>
#include <PluginBase/Render/Texture.h>
#include <PluginBase/Render/UniquePtr.h>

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

    // The object of that key, made by `make` (returning std::unique_ptr<T>)
    // on first use. Objects are destroyed with the cache before every member
    // above, the last made first. A key asked for with another type fails.
    template <class T, class Make>
    T& GetOrCreate(std::string_view key, Make&& make) {
        if (void* found = FindObject(key, typeid(T))) {
            return *static_cast<T*>(found);
        }
        std::unique_ptr<T> made = std::forward<Make>(make)();
        T& object = *made;
        AddObject(key, typeid(T), std::shared_ptr<void>(std::move(made)));
        return object;
    }

private:
    struct KeptObject {
        std::string key;
        const std::type_info* type = nullptr;
        std::shared_ptr<void> object;
    };

    void* FindObject(std::string_view key, const std::type_info& type) const;
    void AddObject(std::string_view key, const std::type_info& type, std::shared_ptr<void> object);

    std::vector<KeptObject> mObjects;
};

}  // namespace nq::render
