#pragma once

// An image with a TextureDescription. Like a buffer it carries the state that
// barrier tracking updates and belongs to the thread that records with it.

#include <cstdint>
#include <memory>
#include <string_view>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

// A subresource of a texture: mip level, then array slice.
struct Subresource {
    int32_t mipLevel = 0;
    int32_t arraySlice = 0;
};

class Texture : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "Texture";

    Texture(std::string_view name, HeapType heapType, const TextureDescription& description, TextureState state)
        : ObjectWithName(name), mHeapType(heapType), mDescription(description), mState(state) {}

    // Layout of one subresource when copied to or from a buffer.
    virtual SubresourceFootprint GetSubresourceFootprint(Subresource subresource) = 0;

    HeapType GetHeapType() const noexcept { return mHeapType; }
    const TextureDescription& GetDescription() const noexcept { return mDescription; }
    TextureState GetState() const noexcept { return mState; }
    void SetState(TextureState state) noexcept { mState = state; }
    // Expires when the texture is destroyed: lets a command list that noted
    // the texture's state tell whether it may still give it back.
    std::weak_ptr<const char> GetLifetime() const noexcept { return mLifetime; }

protected:
    // Backends that adapt the description (a wrapped native resource) or the
    // starting state at creation.
    TextureDescription& GetMutableDescription() noexcept { return mDescription; }

private:
    HeapType mHeapType;
    TextureDescription mDescription;
    TextureState mState;
    std::shared_ptr<const char> mLifetime = std::make_shared<const char>('\0');
};

}  // namespace nq::render
