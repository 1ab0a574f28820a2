#pragma once

// The arithmetic of cutting images to the device's texture size limit:
// - the host's output is drawn in tiles of at most the limit (half of it
//   with anti-aliasing, drawn at twice the size), each small enough that its
//   read-back buffer fits the device's buffer size limit;
// - a clip is uploaded as overlapping tiles of at most the limit, one array
//   slice each, with a one-pixel border on every split edge so that bilinear
//   sampling across tile seams reads real neighbours.

#include <PluginBase/OutputInfo.h>

#include <cstdint>

namespace nq {

struct OutputTiling {
    // Tile size in output pixels; the last column and row take what is left.
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t tilesX = 0;
    int32_t tilesY = 0;
    // Required size of the output render target (drawn pixels).
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
};

// Tiles of at most the texture size limit on a side whose pixels, at
// `bytesPerPixel`, fit one buffer of `maxBufferSize` bytes (0: no limit;
// never more than a 32-bit byte count): as wide as the output where one
// row fits, fewer rows where the whole does not. Fails with "Invalid max
// texture size" when the tile would be empty, and when the buffer limit
// holds no pixel.
OutputTiling ComputeOutputTiling(int32_t width, int32_t height, uint32_t maxTextureSize, uint64_t maxBufferSize,
                                 int32_t bytesPerPixel, bool msaa);

// The output of tile (i, j): its pivot moved to the tile and its size the
// tile's; with anti-aliasing pivot, size and scale doubled.
OutputInfo GetTileOutputInfo(const OutputInfo& output, const OutputTiling& tiling, int32_t i, int32_t j, bool msaa);

// One axis (width or height) of a clip's tiling against the limit L.
struct ClipAxisTiling {
    bool split = false;
    int32_t step = 0;   // L - 2: distance between tile starts
    int32_t tiles = 1;
    int32_t needed = 0;     // texture size the clip needs
    int32_t allocated = 0;  // the larger of the existing size and the needed one
    int32_t borderBefore = 0;
    int32_t borderAfter = 0;

    // Image pixel where tile `index` starts (may be -1).
    int32_t SourceOffset(int32_t index) const { return step * index - borderBefore; }
    // Pixels that tile `index` writes on this axis.
    int32_t DestinationExtent(int32_t size, int32_t limit, int32_t index) const;
};

// `existing` is the current texture's size on the axis, 0 when there is none.
ClipAxisTiling ComputeClipAxisTiling(int32_t size, int32_t limit, int32_t existing);

}  // namespace nq
