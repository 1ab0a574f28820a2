/*
 * Splits an output image into tiles that fit both the texture size limit and a read-back buffer
 * limit, then gives each tile its own output rectangle. ComputeOutputTiling picks the tile size
 * and counts, and GetTileOutputInfo shifts and sizes one tile from that result.
 * ComputeClipAxisTiling and DestinationExtent do the same along one axis for clips whose tiles
 * carry a one-pixel border.
 */
#include <PluginBase/RenderTiling.h>

#include <PluginBase/Exception.h>

#include <algorithm>

namespace nq {

OutputTiling ComputeOutputTiling(int32_t width, int32_t height, uint32_t maxTextureSize, uint64_t maxBufferSize,
                                 int32_t bytesPerPixel, bool msaa) {
    const int32_t factor = msaa ? 2 : 1;
    // With MSAA the target is twice the output on each axis, so a tile may be only half the limit:
    // 16384 gives a side of 8192.
    const int32_t side = static_cast<int32_t>(std::min<uint32_t>(maxTextureSize / static_cast<uint32_t>(factor), INT32_MAX));
    if (side < 1) {
        NQ_THROW_IN("nq::PluginBaseCommon::DrawTiledToOutput", kErrInternalStructDamaged, "Invalid max texture size");
    }
    if (bytesPerPixel < 1) {
        NQ_THROW_IN("nq::PluginBaseCommon::DrawTiledToOutput", kErrInternalStructDamaged,
                    "Invalid output pixel size of {} bytes", bytesPerPixel);
    }
    // A tile's read-back footprint counts its bytes in 32 bits.
    const uint64_t bufferLimit = std::min<uint64_t>(maxBufferSize == 0 ? UINT64_MAX : maxBufferSize, INT32_MAX);
    OutputTiling tiling;
    tiling.tileWidth = side;
    tiling.tileHeight = side;
    // Width 10000, side 8192 and 16 bytes per pixel give 131072 bytes per row, so with the
    // INT32_MAX limit the height is min(8192, 16383) = 8192.
    const uint64_t rowBytes = uint64_t(std::clamp(width, 1, side)) * uint64_t(bytesPerPixel);
    // When even one row of a tile is too big, the tile narrows to as many pixels as the buffer
    // holds and is one row tall.
    if (rowBytes > bufferLimit) {
        tiling.tileWidth = static_cast<int32_t>(bufferLimit / uint64_t(bytesPerPixel));
        if (tiling.tileWidth < 1) {
            NQ_THROW_IN("nq::PluginBaseCommon::DrawTiledToOutput", kErrInternalStructDamaged,
                        "Invalid max buffer size of {} bytes for pixels of {} bytes", maxBufferSize, bytesPerPixel);
        }
        tiling.tileHeight = 1;
    } else {
        tiling.tileHeight = static_cast<int32_t>(std::min<uint64_t>(uint64_t(side), bufferLimit / rowBytes));
    }
    // Ceiling division in 64 bits, so that adding the tile size cannot overflow: 10000 / 8192
    // gives 2 tiles.
    tiling.tilesX = static_cast<int32_t>((int64_t(width) + tiling.tileWidth - 1) / tiling.tileWidth);
    tiling.tilesY = static_cast<int32_t>((int64_t(height) + tiling.tileHeight - 1) / tiling.tileHeight);
    // With a single tile along an axis, the target is only as large as the output on that axis.
    tiling.targetWidth = (tiling.tilesX > 1 ? tiling.tileWidth : width) * factor;
    tiling.targetHeight = (tiling.tilesY > 1 ? tiling.tileHeight : height) * factor;
    return tiling;
}

OutputInfo GetTileOutputInfo(const OutputInfo& output, const OutputTiling& tiling, int32_t i, int32_t j, bool msaa) {
    OutputInfo tile = output;
    tile.mPivotX += i * tiling.tileWidth;
    tile.mPivotY += j * tiling.tileHeight;
    // The last tile takes the remainder: 10000 - 8192 = 1808 pixels.
    tile.mOutputWidth = i == tiling.tilesX - 1 ? output.mOutputWidth - i * tiling.tileWidth : tiling.tileWidth;
    tile.mOutputHeight = j == tiling.tilesY - 1 ? output.mOutputHeight - j * tiling.tileHeight : tiling.tileHeight;
    // Under MSAA the position, size and scale double to address the doubled target.
    if (msaa) {
        tile.mPivotX *= 2;
        tile.mPivotY *= 2;
        tile.mOutputWidth *= 2;
        tile.mOutputHeight *= 2;
        tile.mScaleX *= 2.0f;
        tile.mScaleY *= 2.0f;
    }
    return tile;
}

ClipAxisTiling ComputeClipAxisTiling(int32_t size, int32_t limit, int32_t existing) {
    ClipAxisTiling axis;
    // A split tile keeps one border pixel on each side, so it covers limit - 2 pixels of the clip.
    // Size 1000 with limit 256 gives step 254 and (1000 + 253) / 254 = 4 tiles.
    axis.step = limit - 2;
    axis.split = size > limit;
    if (axis.split && axis.step < 1) {
        NQ_THROW("A clip of {} pixels cannot be tiled for a texture size limit of {}", size, limit);
    }
    axis.tiles = axis.split ? (size + limit - 3) / (limit - 2) : 1;
    axis.needed = axis.split ? limit : size;
    // A larger existing allocation is kept. Existing 1002 for size 1000 unsplit gives borders 1
    // and 1, while 1001 gives 1 and 0.
    axis.allocated = std::max(existing, axis.needed);
    axis.borderBefore = (axis.split || axis.allocated > size) ? 1 : 0;
    axis.borderAfter = (axis.split || axis.allocated > size + axis.borderBefore) ? 1 : 0;
    return axis;
}

int32_t ClipAxisTiling::DestinationExtent(int32_t size, int32_t limit, int32_t index) const {
    if (!split) {
        return borderBefore + size + borderAfter;
    }
    if (index == tiles - 1) {
        // The last tile gets what remains: 1000 + 2 - 254 * 3 = 240, and every other tile is the
        // full limit.
        return size + borderBefore + borderAfter - step * (tiles - 1);
    }
    return limit;
}

}  // namespace nq
