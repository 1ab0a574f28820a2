/*
 * Keeps a mutex-guarded map from pixel addresses to pixel formats for the world callbacks. Worlds
 * made by NewWorld own their buffer in the map until DisposeWorld removes them. Worlds the host
 * registers keep a null buffer and leave through Unregister, so each removal path touches only its
 * own kind. GetPixelFormat answers for both kinds, and Problems reports owned buffers still
 * present.
 */
#include <NqHost/WorldStore.h>

#include <fmt/format.h>

namespace nq::host {

// Zero marks a format this store cannot allocate, and NewWorld rejects it.
int32_t WorldStore::BytesPerPixel(PF_PixelFormat format) {
    switch (format) {
    case PF_PixelFormat_ARGB32: return 4;
    case PF_PixelFormat_ARGB64: return 8;
    case PF_PixelFormat_ARGB128: return 16;
    default: return 0;
    }
}

PF_Err WorldStore::NewWorld(A_long width, A_long height, PF_PixelFormat format, PF_EffectWorld* world,
                            A_long rowPadding) {
    const int32_t pixelSize = BytesPerPixel(format);
    if (!world || width <= 0 || height <= 0 || pixelSize == 0 || rowPadding < 0) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Computed in 64 bits so a large width cannot wrap: 100 pixels of ARGB64 with 4 bytes of
    // padding give 804 bytes per row.
    const int64_t rowBytes = int64_t(width) * pixelSize + rowPadding;
    if (rowBytes > INT32_MAX) {
        return PF_Err_OUT_OF_MEMORY;
    }
    // Allocated outside the lock; only the map insertion below is guarded.
    auto pixels = std::make_unique<uint8_t[]>(size_t(rowBytes) * size_t(height));  // zeroed
    *world = PF_EffectWorld{};
    world->data = reinterpret_cast<PF_PixelPtr>(pixels.get());
    world->rowbytes = static_cast<A_long>(rowBytes);
    world->width = width;
    world->height = height;
    // Every format other than ARGB32 counts as deep.
    world->world_flags = format == PF_PixelFormat_ARGB32 ? 0 : PF_WorldFlag_DEEP;
    world->world_flags |= PF_WorldFlag_WRITEABLE;
    world->pix_aspect_ratio = {1, 1};
    const void* key = pixels.get();
    std::lock_guard lock(mMutex);
    mWorlds[key] = Known{format, std::move(pixels)};
    return PF_Err_NONE;
}

PF_Err WorldStore::DisposeWorld(PF_EffectWorld* world) {
    if (!world) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard lock(mMutex);
    const auto found = mWorlds.find(world->data);
    // A registered world has no buffer here, so disposing of it fails instead of erasing the
    // host's entry.
    if (found == mWorlds.end() || !found->second.pixels) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    mWorlds.erase(found);
    world->data = nullptr;
    return PF_Err_NONE;
}

void WorldStore::Register(const PF_EffectWorld& world, PF_PixelFormat format) {
    std::lock_guard lock(mMutex);
    // Keeps an existing entry's buffer, so registering an owned world changes only its recorded
    // format.
    auto& known = mWorlds[world.data];
    known.format = format;
}

void WorldStore::Unregister(const PF_EffectWorld& world) {
    std::lock_guard lock(mMutex);
    const auto found = mWorlds.find(world.data);
    if (found != mWorlds.end() && !found->second.pixels) {
        mWorlds.erase(found);
    }
}

PF_Err WorldStore::GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) const {
    if (!world || !format) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::lock_guard lock(mMutex);
    const auto found = mWorlds.find(world->data);
    if (found == mWorlds.end()) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *format = found->second.format;
    return PF_Err_NONE;
}

std::vector<std::string> WorldStore::Problems() const {
    std::lock_guard lock(mMutex);
    // Counts only owned buffers, so registered entries that were never unregistered are not
    // reported; the result holds at most one line.
    size_t owned = 0;
    for (const auto& [data, known] : mWorlds) {
        owned += known.pixels ? 1 : 0;
    }
    if (owned == 0) {
        return {};
    }
    return {fmt::format("{} worlds not disposed of", owned)};
}

}  // namespace nq::host
