// Cutting the output to the device's texture and buffer size limits, and the
// clips to its texture size limit.

#include "ExpectThrow.h"

#include <PluginBase/RenderTiling.h>

namespace {

TEST(OutputTilingTest, TilesTargetsAndTileOutputs) {
    constexpr uint64_t kNoLimit = 0;
    constexpr uint64_t k128MiB = uint64_t{128} << 20;
    const struct {
        int32_t width, height;
        uint32_t limit;
        uint64_t bufferLimit;
        int32_t bpp;
        bool msaa;
        nq::OutputTiling expected;
    } cases[] = {
        {20000, 100, 16384, kNoLimit, 4, false, {16384, 16384, 2, 1, 16384, 100}},
        {1000, 500, 16384, kNoLimit, 4, true, {8192, 8192, 1, 1, 2000, 1000}},
        {16384, 16384, 16384, kNoLimit, 4, false, {16384, 16384, 1, 1, 16384, 16384}},
        {17, 9, 8, kNoLimit, 4, false, {8, 8, 3, 2, 8, 8}},
        {17, 9, 8, kNoLimit, 4, true, {4, 4, 5, 3, 8, 8}},
        {0, 5, 8, kNoLimit, 4, false, {8, 8, 0, 1, 0, 5}},
        // The read-back buffer of a tile fits the buffer limit: whole rows
        // while one fits, 134217728 / (4096 x 16) = 2048 rows of a 32-bit
        // frame, 134217728 / (6000 x 4) = 5592 of an 8-bit one.
        {4096, 2160, 16384, k128MiB, 16, false, {16384, 2048, 1, 2, 4096, 2048}},
        {4096, 2048, 16384, k128MiB, 16, false, {16384, 2048, 1, 1, 4096, 2048}},
        {6000, 6000, 16384, k128MiB, 4, false, {16384, 5592, 1, 2, 6000, 5592}},
        {5000, 4000, 16384, k128MiB, 8, true, {8192, 3355, 1, 2, 10000, 6710}},
        // The bytes of a footprint are counted in 32 bits, whatever the
        // device allows: (2^31 - 1) / (16384 x 16) = 8191 rows.
        {16384, 16384, 16384, kNoLimit, 16, false, {16384, 8191, 1, 3, 16384, 8191}},
        // At the limit exactly, and one byte short of it.
        {37, 23, 16384, 37 * 23 * 16, 16, false, {16384, 23, 1, 1, 37, 23}},
        {37, 23, 16384, 37 * 23 * 16 - 1, 16, false, {16384, 22, 1, 2, 37, 22}},
        // Not even one row fits: tiles of one row, as wide as fits.
        {37, 3, 16384, 100, 16, false, {6, 1, 7, 3, 6, 1}},
        {37, 3, 16384, 16, 16, false, {1, 1, 37, 3, 1, 1}},
        {37, 3, 8, 100, 16, false, {6, 1, 7, 3, 6, 1}},
    };
    for (const auto& c : cases) {
        const nq::OutputTiling t = nq::ComputeOutputTiling(c.width, c.height, c.limit, c.bufferLimit, c.bpp, c.msaa);
        const std::string where = fmt::format("{} x {} at {}, buffers of {}, {} bytes a pixel{}", c.width, c.height,
                                              c.limit, c.bufferLimit, c.bpp, c.msaa ? " AA" : "");
        EXPECT_EQ(t.tileWidth, c.expected.tileWidth) << where;
        EXPECT_EQ(t.tileHeight, c.expected.tileHeight) << where;
        EXPECT_EQ(t.tilesX, c.expected.tilesX) << where;
        EXPECT_EQ(t.tilesY, c.expected.tilesY) << where;
        EXPECT_EQ(t.targetWidth, c.expected.targetWidth) << where;
        EXPECT_EQ(t.targetHeight, c.expected.targetHeight) << where;
        // Every tile's read-back fits the limit.
        const uint64_t limit = c.bufferLimit == 0 ? uint64_t{INT32_MAX} : c.bufferLimit;
        EXPECT_LE(uint64_t(std::min(t.tileWidth, c.width)) * uint64_t(std::min(t.tileHeight, c.height)) * uint64_t(c.bpp),
                  limit)
            << where;
    }
    for (uint32_t limit : {0u, 1u}) {
        EXPECT_NQ_THROW(nq::ComputeOutputTiling(10, 10, limit, 0, 4, limit == 1),
                        "nq::PluginBaseCommon::DrawTiledToOutput", "Invalid max texture size", 512);
    }
    EXPECT_NQ_THROW(nq::ComputeOutputTiling(10, 10, 16384, 15, 16, false), "nq::PluginBaseCommon::DrawTiledToOutput",
                    "Invalid max buffer size of 15 bytes for pixels of 16 bytes", 512);
}

TEST(OutputTilingTest, TileOutputsCoverTheOutput) {
    nq::OutputInfo output;
    output.mFullWidth = 40;
    output.mFullHeight = 30;
    output.mScaleX = 0.5f;
    output.mScaleY = 0.25f;
    output.mPivotX = 3;
    output.mPivotY = -2;
    output.mOutputWidth = 17;
    output.mOutputHeight = 9;
    output.mNativeOrigin = nq::NativeOrigin::Native;
    const nq::OutputTiling plain = nq::ComputeOutputTiling(17, 9, 8, 0, 4, false);
    const struct {
        int32_t i, j, pivotX, pivotY, width, height;
    } tiles[] = {{0, 0, 3, -2, 8, 8}, {1, 0, 11, -2, 8, 8}, {2, 0, 19, -2, 1, 8}, {2, 1, 19, 6, 1, 1}};
    for (const auto& t : tiles) {
        const nq::OutputInfo tile = nq::GetTileOutputInfo(output, plain, t.i, t.j, false);
        EXPECT_EQ(tile.mPivotX, t.pivotX) << t.i << "," << t.j;
        EXPECT_EQ(tile.mPivotY, t.pivotY) << t.i << "," << t.j;
        EXPECT_EQ(tile.mOutputWidth, t.width) << t.i << "," << t.j;
        EXPECT_EQ(tile.mOutputHeight, t.height) << t.i << "," << t.j;
        EXPECT_EQ(tile.mScaleX, 0.5f);
        EXPECT_EQ(tile.mFullWidth, 40);
        EXPECT_EQ(tile.mNativeOrigin, nq::NativeOrigin::Native);
    }
    // With anti-aliasing everything but the full size doubles.
    output.mOutputWidth = 1000;
    output.mOutputHeight = 500;
    const nq::OutputTiling aa = nq::ComputeOutputTiling(1000, 500, 16384, 0, 4, true);
    const nq::OutputInfo tile = nq::GetTileOutputInfo(output, aa, 0, 0, true);
    EXPECT_EQ(tile.mOutputWidth, 2000);
    EXPECT_EQ(tile.mOutputHeight, 1000);
    EXPECT_EQ(tile.mPivotX, 6);
    EXPECT_EQ(tile.mPivotY, -4);
    EXPECT_EQ(tile.mScaleX, 1.0f);
    EXPECT_EQ(tile.mScaleY, 0.5f);
    EXPECT_EQ(tile.mFullWidth, 40);
    EXPECT_EQ(tile.mFullHeight, 30);
}

TEST(ClipTilingTest, AxesSplitWithOverlappingBorders) {
    const struct {
        int32_t size, limit, existing;
        bool split;
        int32_t tiles, allocated, before, after;
        std::vector<int32_t> offsets, extents;
    } cases[] = {
        // Fits: one slice, no border.
        {16384, 16384, 0, false, 1, 16384, 0, 0, {0}, {16384}},
        {100, 16384, 0, false, 1, 100, 0, 0, {0}, {100}},
        // One pixel too many: two tiles 16382 apart, the edge repeated.
        {16385, 16384, 0, true, 2, 16384, 1, 1, {-1, 16381}, {16384, 5}},
        // A smaller clip in a larger texture gets borders on both sides.
        {50, 16384, 100, false, 1, 100, 1, 1, {-1}, {52}},
        {50, 16384, 51, false, 1, 51, 1, 0, {-1}, {51}},
        // Small limits: three tiles of 8 with a step of 6.
        {17, 8, 0, true, 3, 8, 1, 1, {-1, 5, 11}, {8, 8, 7}},
    };
    for (const auto& c : cases) {
        const nq::ClipAxisTiling axis = nq::ComputeClipAxisTiling(c.size, c.limit, c.existing);
        const std::string where = fmt::format("{} at {} over {}", c.size, c.limit, c.existing);
        EXPECT_EQ(axis.split, c.split) << where;
        EXPECT_EQ(axis.step, c.limit - 2) << where;
        EXPECT_EQ(axis.tiles, c.tiles) << where;
        EXPECT_EQ(axis.allocated, c.allocated) << where;
        EXPECT_EQ(axis.borderBefore, c.before) << where;
        EXPECT_EQ(axis.borderAfter, c.after) << where;
        ASSERT_EQ(c.offsets.size(), size_t(axis.tiles)) << where;
        for (int32_t index = 0; index < axis.tiles; ++index) {
            EXPECT_EQ(axis.SourceOffset(index), c.offsets[index]) << where << " tile " << index;
            EXPECT_EQ(axis.DestinationExtent(c.size, c.limit, index), c.extents[index]) << where << " tile " << index;
            EXPECT_LE(axis.DestinationExtent(c.size, c.limit, index), axis.allocated) << where << " tile " << index;
        }
    }
    EXPECT_NQ_THROW(nq::ComputeClipAxisTiling(5, 2, 0), "nq::ComputeClipAxisTiling",
                    "A clip of 5 pixels cannot be tiled for a texture size limit of 2", 512);
}

}  // namespace
