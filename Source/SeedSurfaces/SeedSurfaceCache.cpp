/*
 * Keeps the outlines and mesh of one source image and reuses them while the image and settings
 * stay the same. Get builds a key from a 128-bit hash of the pixel bytes plus the image's size,
 * offset, layout and every setting. If the key equals the last one, Get returns what it holds.
 * Otherwise it traces the outlines again and builds the mesh from them.
 */
#include "SeedSurfaceCache.h"

#include "ByteHash.h"

#include <cstddef>
#include <span>
#include <utility>

// Hashes only the first width × channel size × channel count bytes of each row, so padding up to
// mRowBytes never changes the hash. An image with no data or a size below 1 hashes to {0, 0}.
std::array<uint64_t, 2> HashImagePixels(const nq::ImageInfo& image) {
    if (image.mData == nullptr || image.mWidth < 1 || image.mHeight < 1 || image.mRowBytes < 1) {
        return {0, 0};
    }
    const size_t rowSize = static_cast<size_t>(image.mWidth) * static_cast<size_t>(nq::GetChannelSize(image.mChannelFormat)) *
                           static_cast<size_t>(nq::GetChannelsCount(image.mPixelChannels));
    const auto* data = static_cast<const std::byte*>(image.mData);
    ByteHasher hasher;
    for (int32_t y = 0; y < image.mHeight; ++y) {
        hasher.Add(std::span(data + static_cast<size_t>(y) * static_cast<size_t>(image.mRowBytes), rowSize));
    }
    return hasher.Finish();
}

const SeedSurface& SeedSurfaceCache::Get(const nq::ImageInfo& image, const SeedSurfaceSettings& settings) {
    Key key;
    key.pixels = HashImagePixels(image);
    key.offsetX = image.mOffsetX;
    key.offsetY = image.mOffsetY;
    key.width = image.mWidth;
    key.height = image.mHeight;
    key.channels = static_cast<int32_t>(image.mPixelChannels);
    key.format = static_cast<int32_t>(image.mChannelFormat);
    key.byLuminance = settings.byLuminance;
    key.threshold = settings.threshold;
    key.zA = settings.zA;
    key.zB = settings.zB;
    key.capA = settings.parts.capA;
    key.capB = settings.parts.capB;
    key.walls = settings.parts.walls;
    mReused = mKey == key;
    if (mReused) {
        return mSurface;
    }
    // The key is cleared before rebuilding. If tracing or meshing throws, the next call then finds
    // no key and rebuilds, rather than matching the old key against a half-replaced surface.
    mKey.reset();
    mSurface = {};
    mSurface.contours = settings.byLuminance ? ExtractContoursByLuminance(image, settings.threshold)
                                             : ExtractContoursByAlpha(image, settings.threshold);
    // With no outlines the mesh stays empty and BuildContourMesh is never called.
    if (!mSurface.contours.contours.empty()) {
        mSurface.mesh = BuildContourMesh(mSurface.contours, settings.zA, settings.zB, settings.parts);
    }
    mKey = key;
    return mSurface;
}
