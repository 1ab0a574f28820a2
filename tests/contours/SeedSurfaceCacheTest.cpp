// The seed surface kept between frames: an unchanged layer gives back what
// was built, every change that shapes the outlines or the mesh builds them
// again, and what comes back always equals a fresh trace and build.

#include "ContourImages.h"

#include <SeedSurfaceCache.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Only the index, position and texture-coordinate arrays are compared, element by element and
// exactly, so any other member of Mesh does not count toward equality.
bool SameMesh(const Mesh& a, const Mesh& b) {
    return a.indices == b.indices && a.positions == b.positions && a.texCoords == b.texCoords;
}

// A 48 by 40 RGBA U8 image whose alpha is 1 where a pixel centre lies closer than radius to (20,
// 20) and 0 elsewhere, with colour 0.9 on the left half (x < 24) and 0.2 on the right; radius 0
// makes every pixel transparent, since no distance is below 0.
TestImage Disc(float radius) {
    return MakeImage(
        48, 40, nq::PixelChannels::RGBA, nq::ChannelFormat::U8,
        [radius](int x, int y) { return std::hypot(x + 0.5f - 20.0f, y + 0.5f - 20.0f) < radius ? 1.0f : 0.0f; },
        [](int x, int) { return x < 24 ? 0.9f : 0.2f; });
}

// Each case gets a fresh cache and a fresh disc, builds once, applies one change, and checks both
// the reuse flag and that the second result equals a trace and build done from scratch with the
// changed image and settings.
TEST(SeedSurfaceCacheTest, RebuildsOnlyWhatChanged) {
    // Alpha tracing at threshold 0.5, with all three mesh part flags on.
    const SeedSurfaceSettings base{false, 0.5f, 0.0f, -4.0f, {true, true, true}};
    // The row-padding case writes the last byte of row 0, which lies past the 48 * 4 = 192 pixel
    // bytes only if rows are padded, and must be reused; the colour case changes a red byte at
    // (47, 39) while tracing by alpha and must still rebuild, so any pixel byte counts; the alpha
    // case turns on pixel (5, 20), 15 pixels from the centre and outside the disc.
    const struct {
        std::string name;
        std::function<void(TestImage&, SeedSurfaceSettings&)> change;
        bool reused;
    } cases[] = {
        {"nothing", [](TestImage&, SeedSurfaceSettings&) {}, true},
        {"row padding", [](TestImage& i, SeedSurfaceSettings&) { i.bytes[i.info.mRowBytes - 1] = std::byte{7}; }, true},
        {"one pixel's alpha", [](TestImage& i, SeedSurfaceSettings&) { i.bytes[20 * i.info.mRowBytes + 4 * 5 + 3] = std::byte{255}; }, false},
        {"one pixel's colour", [](TestImage& i, SeedSurfaceSettings&) { i.bytes[39 * i.info.mRowBytes + 4 * 47] = std::byte{1}; }, false},
        {"offset", [](TestImage& i, SeedSurfaceSettings&) { i.info.mOffsetX = -3; }, false},
        {"height", [](TestImage& i, SeedSurfaceSettings&) { i.info.mHeight = 30; }, false},
        {"by luminance", [](TestImage&, SeedSurfaceSettings& s) { s.byLuminance = true; }, false},
        {"threshold", [](TestImage&, SeedSurfaceSettings& s) { s.threshold = 0.25f; }, false},
        {"depth", [](TestImage&, SeedSurfaceSettings& s) { s.zB = -6.0f; }, false},
        {"front plane", [](TestImage&, SeedSurfaceSettings& s) { s.parts.capB = false; }, false},
        {"walls", [](TestImage&, SeedSurfaceSettings& s) { s.parts.walls = false; }, false},
    };
    for (const auto& c : cases) {
        SeedSurfaceCache cache;
        TestImage image = Disc(12.0f);
        SeedSurfaceSettings settings = base;
        const Mesh first = cache.Get(image.info, settings).mesh;
        // A first call on an empty cache has nothing to reuse.
        EXPECT_FALSE(cache.LastCallReused()) << c.name;
        // Guards against a disc that traced to nothing, which would make the comparisons below
        // pass trivially.
        ASSERT_FALSE(first.indices.empty());
        c.change(image, settings);
        const SeedSurface& second = cache.Get(image.info, settings);
        EXPECT_EQ(cache.LastCallReused(), c.reused) << c.name;
        // The reference is traced with the settings as changed by the case, so a cache that kept
        // the old result shows up as a mismatch even when the reuse flag is right.
        const SourceContours fresh = settings.byLuminance ? ExtractContoursByLuminance(image.info, settings.threshold)
                                                          : ExtractContoursByAlpha(image.info, settings.threshold);
        EXPECT_EQ(second.contours.points, fresh.points) << c.name;
        EXPECT_TRUE(SameMesh(second.mesh, BuildContourMesh(fresh, settings.zA, settings.zB, settings.parts))) << c.name;
    }
}

TEST(SeedSurfaceCacheTest, AFailedCallAndAnEmptyLayerLeaveNothingStale) {
    SeedSurfaceCache cache;
    TestImage image = Disc(12.0f);
    const SeedSurfaceSettings settings{false, 0.5f, 0.0f, -4.0f, {true, true, true}};
    // Primes the cache with a surface that has geometry.
    ASSERT_FALSE(cache.Get(image.info, settings).mesh.indices.empty());
    // A channel format outside the enum throws; what is held still belongs
    // to the good image and comes back for it.
    nq::ImageInfo broken = image.info;
    // 17 is no enumerator, so Get must throw for this image.
    broken.mChannelFormat = static_cast<nq::ChannelFormat>(17);
    EXPECT_ANY_THROW(cache.Get(broken, settings));
    // Reuse after the throw shows the failed call left the held key and surface as they were,
    // rather than clearing them or storing a half-built entry.
    const SourceContours fresh = ExtractContoursByAlpha(image.info, settings.threshold);
    EXPECT_TRUE(SameMesh(cache.Get(image.info, settings).mesh,
                         BuildContourMesh(fresh, settings.zA, settings.zB, settings.parts)));
    EXPECT_TRUE(cache.LastCallReused());

    // Radius 0 gives an image with no pixel above the threshold.
    TestImage empty = Disc(0.0f);
    const SeedSurface& none = cache.Get(empty.info, settings);
    EXPECT_TRUE(none.contours.contours.empty());
    EXPECT_TRUE(none.mesh.indices.empty());
    // Asking again for the empty layer reuses it, so an empty result is held like any other.
    cache.Get(empty.info, settings);
    EXPECT_TRUE(cache.LastCallReused());
}

// Each byte is flipped in turn and put back; bytes inside a row's width * 4 must move the hash and
// padding bytes must not.
TEST(SeedSurfaceCacheTest, PixelHashSeesEveryByteOfEveryRowAndNoPadding) {
    TestImage image = Disc(12.0f);
    const auto original = HashImagePixels(image.info);
    // Four bytes per pixel, as Disc makes RGBA U8.
    const int rowSize = image.info.mWidth * 4;
    for (int y = 0; y < image.info.mHeight; ++y) {
        for (int x = 0; x < image.info.mRowBytes; ++x) {
            std::byte& b = image.bytes[static_cast<size_t>(y) * image.info.mRowBytes + x];
            const std::byte kept = b;
            // XOR with 0x10 always changes the byte, and doing it again restores it; the explicit
            // restore at the end also keeps every later flip on the original image.
            b ^= std::byte{0x10};
            if (x < rowSize) {
                // ASSERT rather than EXPECT stops at the first miss instead of reporting the rest
                // of the image.
                ASSERT_NE(HashImagePixels(image.info), original) << "byte " << x << " of row " << y;
            } else {
                ASSERT_EQ(HashImagePixels(image.info), original) << "padding byte " << x << " of row " << y;
            }
            b = kept;
        }
    }
    nq::ImageInfo none = image.info;
    none.mData = nullptr;
    // No pixel data hashes to all zeros.
    EXPECT_EQ(HashImagePixels(none), (std::array<uint64_t, 2>{0, 0}));
}

}  // namespace
