#pragma once

// The source layer's traced outlines and the contour mesh made from them,
// kept from frame to frame. Tracing and triangulating a large layer takes
// long, while the layer seldom changes between frames: an unchanged layer
// costs one pass of hashing over its pixels.
//
// Owned by the per-thread frame cache and used only by the thread holding
// it, so it has no lock. What Get returns stays valid until the next call.

#include "ContourMesh.h"
#include "Mesh.h"
#include "SourceContours.h"

#include <PluginBase/ImageInfo.h>

#include <array>
#include <cstdint>
#include <optional>

// What shapes the outlines and the mesh besides the layer's pixels.
struct SeedSurfaceSettings {
    bool byLuminance = false;  // trace by luma, else by alpha
    float threshold = 0.5f;
    float zA = 0.0f;
    float zB = 0.0f;
    ContourMeshParts parts;
};

struct SeedSurface {
    SourceContours contours;
    Mesh mesh;  // empty when no outline survives
};

class SeedSurfaceCache {
public:
    // The outlines and mesh of the image; traced and built again only when
    // its pixels (the bytes of each row that hold pixels, not the padding),
    // size, layout, offset or the settings differ from the last call's.
    // Throws for channel formats and layouts outside the enums; a call that
    // throws leaves held only what matches the key it is held under.
    const SeedSurface& Get(const nq::ImageInfo& image, const SeedSurfaceSettings& settings);

    // Whether the last Get returned what it held rather than building.
    bool LastCallReused() const noexcept { return mReused; }

private:
    struct Key {
        std::array<uint64_t, 2> pixels{};
        int32_t offsetX = 0, offsetY = 0, width = 0, height = 0;
        int32_t channels = 0, format = 0;
        bool byLuminance = false;
        float threshold = 0.0f, zA = 0.0f, zB = 0.0f;
        bool capA = false, capB = false, walls = false;
        bool operator==(const Key&) const = default;
    };

    std::optional<Key> mKey;
    SeedSurface mSurface;
    bool mReused = false;
};

// 128 bits of a fast non-cryptographic hash over the bytes of every row of
// the image that hold pixels; zero for an image without pixels.
std::array<uint64_t, 2> HashImagePixels(const nq::ImageInfo& image);
