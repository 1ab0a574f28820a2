/*
 * Caches render objects so each is made once. Samplers and their descriptor ranges are keyed by a
 * text of the sampler description, clear render passes by format, and other objects by name, with
 * a check on their type. Lookups return references into the cache, and no entry is removed before
 * the cache is destroyed.
 */
#include <PluginBase/Render/ThreadResourcesCache.h>

#include <fmt/format.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Device.h>

namespace nq::render {

// Writes only the fields that differ from a default-constructed description, as integers, so equal
// descriptions give equal keys. For example, if only maxAnisotropy differs and is 8, the text is
// "{maxAnisotropy=8,}".
std::string GetSamplerDescriptionText(const SamplerDescription& description) {
    const SamplerDescription defaults;
    std::string text;
    const auto add = [&text](const char* field, auto value, auto defaultValue) {
        if (value != defaultValue) {
            text += fmt::format("{}={},", field, static_cast<int32_t>(value));
        }
    };
    add("minFilter", description.minFilter, defaults.minFilter);
    add("magFilter", description.magFilter, defaults.magFilter);
    add("mipFilter", description.mipFilter, defaults.mipFilter);
    add("maxAnisotropy", description.maxAnisotropy, defaults.maxAnisotropy);
    add("addressU", description.addressU, defaults.addressU);
    add("addressV", description.addressV, defaults.addressV);
    add("addressW", description.addressW, defaults.addressW);
    return text.empty() ? text : "{" + text + "}";
}

ThreadResourcesCache::ThreadResourcesCache() = default;

// Releases kept objects newest first, the reverse of the order they were added.
ThreadResourcesCache::~ThreadResourcesCache() {
    while (!mObjects.empty()) {
        mObjects.pop_back();
    }
}

// Scans in insertion order and returns the first entry with the key, or nullptr if none has it. A
// matching key made as another type throws rather than handing back a pointer of the wrong type.
void* ThreadResourcesCache::FindObject(std::string_view key, const std::type_info& type) const {
    for (const KeptObject& kept : mObjects) {
        if (kept.key == key) {
            if (*kept.type != type) {
                NQ_THROW("Cached object \"{}\" was made as {}, not {}", key, kept.type->name(), type.name());
            }
            return kept.object.get();
        }
    }
    return nullptr;
}

// Duplicate keys are not rejected, and FindObject then only reaches the first one added.
void ThreadResourcesCache::AddObject(std::string_view key, const std::type_info& type, std::shared_ptr<void> object) {
    mObjects.push_back(KeptObject{std::string(key), &type, std::move(object)});
}

DescriptorRange& ThreadResourcesCache::GetSamplerDescriptorRange(Device& device,
                                                                 const SamplerDescription& description) {
    const std::string key = GetSamplerDescriptionText(description);
    if (const auto found = mSamplerRanges.find(key); found != mSamplerRanges.end()) {
        return *found->second;
    }
    // Both are made before either is stored, so a failure stores nothing.
    auto range = device.GetCurrentThreadContext().GetDescriptorHeap(DescriptorHeapType::Sampler).GetDescriptorRange(1);
    auto sampler = device.CreateSampler(key, description);
    device.CreateSamplerView(*range, 0, *sampler);
    mSamplers[key] = std::move(sampler);
    return *(mSamplerRanges[key] = std::move(range));
}

// The pass is made once per format, with one colour attachment that is cleared on load and left in
// the unordered-access state.
RenderPass& ThreadResourcesCache::GetClearRenderPass(Device& device, Format format) {
    if (const auto found = mClearRenderPasses.find(format); found != mClearRenderPasses.end()) {
        return *found->second;
    }
    RenderPassDescription description;
    description.colorAttachmentCount = 1;
    description.colorAttachments[0].format = format;
    description.colorAttachments[0].loadAction = LoadAction::Clear;
    description.colorAttachments[0].initialState = TextureState::Common;
    description.colorAttachments[0].finalState = TextureState::UnorderedAccess;
    auto pass = device.CreateRenderPass("ClearRenderPass", description);
    return *(mClearRenderPasses[format] = std::move(pass));
}

}  // namespace nq::render
