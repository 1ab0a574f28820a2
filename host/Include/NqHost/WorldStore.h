#pragma once

// Effect worlds of the host: pixel buffers in 8, 16 or 32 bits per channel
// (ARGB), with row padding and origins, and the pixel format of every world
// the host knows, which the world suite's PF_GetPixelFormat answers. Host
// code that hands a world of its own to a plug-in registers its format.
// Thread-safe.

#include <AE_Effect.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nq::host {

class WorldStore {
public:
    // Bytes per pixel of the ARGB formats, 0 for every other format.
    static int32_t BytesPerPixel(PF_PixelFormat format);

    // A cleared world owned by the store until DisposeWorld. Row bytes are
    // width * pixel size + rowPadding.
    PF_Err NewWorld(A_long width, A_long height, PF_PixelFormat format, PF_EffectWorld* world,
                    A_long rowPadding = 0);
    PF_Err DisposeWorld(PF_EffectWorld* world);

    // Gives a world made elsewhere (by its pixel pointer) a format; any code,
    // also formats the plug-in cannot read.
    void Register(const PF_EffectWorld& world, PF_PixelFormat format);
    void Unregister(const PF_EffectWorld& world);

    // PF_Err_BAD_CALLBACK_PARAM for a world the host does not know.
    PF_Err GetPixelFormat(const PF_EffectWorld* world, PF_PixelFormat* format) const;

    // Worlds made with NewWorld and not disposed of.
    std::vector<std::string> Problems() const;

private:
    struct Known {
        PF_PixelFormat format;
        std::unique_ptr<uint8_t[]> pixels;  // null for registered worlds
    };

    mutable std::mutex mMutex;
    std::map<const void*, Known> mWorlds;  // by pixel pointer
};

}  // namespace nq::host
