/*
 * Hashes a layer's pixels into a 128-bit digest and uses it, with the image's offset, size, pixel
 * layout and the tracing settings, as the key of a one-entry cache of traced outlines and their
 * mesh. Get builds the full key on each call; an equal stored key returns the stored surface,
 * anything else re-traces and rebuilds. Only one surface is kept, so alternating between two
 * images rebuilds every time.
 */
#include "SeedSurfaceCache.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

uint64_t Load(const unsigned char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

uint64_t Round(uint64_t lane, uint64_t word) { return std::rotl(lane + word * kPrime2, 31) * kPrime1; }

uint64_t Avalanche(uint64_t h) {
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

// Four independent lanes over 32-byte stripes, so that the multiplies of
// one stripe overlap; rows end in whole words and then single bytes.
class PixelHasher {
public:
    void Add(const unsigned char* bytes, size_t size) {
        size_t i = 0;
        for (; i + 32 <= size; i += 32) {
            mLanes[0] = Round(mLanes[0], Load(bytes + i));
            mLanes[1] = Round(mLanes[1], Load(bytes + i + 8));
            mLanes[2] = Round(mLanes[2], Load(bytes + i + 16));
            mLanes[3] = Round(mLanes[3], Load(bytes + i + 24));
        }
        // Fewer than 32 bytes remain here, so at most three whole words go to lanes 0, 1, 2 in
        // turn; a 44-byte row gives one stripe, one word into lane 0, then a 4-byte tail.
        for (size_t lane = 0; i + 8 <= size; i += 8, ++lane) {
            mLanes[lane] = Round(mLanes[lane], Load(bytes + i));
        }
        if (i < size) {
            uint64_t tail = 0;
            std::memcpy(&tail, bytes + i, size - i);
            // The tail's byte count in the top byte keeps tails that differ only by trailing zero
            // bytes apart.
            mLanes[3] = Round(mLanes[3], tail ^ (static_cast<uint64_t>(size - i) << 56));
        }
        mLength += size;
    }

    std::array<uint64_t, 2> Finish() const {
        const uint64_t length = mLength * kPrime3;
        const uint64_t first = std::rotl(mLanes[0], 1) + std::rotl(mLanes[1], 7) + std::rotl(mLanes[2], 12) +
                               std::rotl(mLanes[3], 18) + length;
        const uint64_t second = Round(Round(Round(Round(length, mLanes[3]), mLanes[2]), mLanes[1]), mLanes[0]);
        return {Avalanche(first), Avalanche(second ^ first)};
    }

private:
    uint64_t mLanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    uint64_t mLength = 0;
};

}  // namespace

std::array<uint64_t, 2> HashImagePixels(const nq::ImageInfo& image) {
    if (image.mData == nullptr || image.mWidth < 1 || image.mHeight < 1 || image.mRowBytes < 1) {
        return {0, 0};
    }
    // Only pixel bytes are hashed, with mRowBytes used as the stride alone: 3 pixels of 4 one-byte
    // channels hash 12 bytes per row even when rows are 16 bytes apart, so padding never changes
    // the key.
    const size_t rowSize = static_cast<size_t>(image.mWidth) * static_cast<size_t>(nq::GetChannelSize(image.mChannelFormat)) *
                           static_cast<size_t>(nq::GetChannelsCount(image.mPixelChannels));
    const auto* data = static_cast<const unsigned char*>(image.mData);
    PixelHasher hasher;
    for (int32_t y = 0; y < image.mHeight; ++y) {
        hasher.Add(data + static_cast<size_t>(y) * static_cast<size_t>(image.mRowBytes), rowSize);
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
    // mReused tells callers whether the last call returned the stored surface unchanged.
    mReused = mKey == key;
    if (mReused) {
        return mSurface;
    }
    // The key is dropped before rebuilding, so an exception thrown while tracing leaves no key
    // matching the half-built surface.
    mKey.reset();
    mSurface = {};
    mSurface.contours = settings.byLuminance ? ExtractContoursByLuminance(image, settings.threshold)
                                             : ExtractContoursByAlpha(image, settings.threshold);
    // Without contours the mesh stays empty.
    if (!mSurface.contours.contours.empty()) {
        mSurface.mesh = BuildContourMesh(mSurface.contours, settings.zA, settings.zB, settings.parts);
    }
    mKey = key;
    return mSurface;
}
