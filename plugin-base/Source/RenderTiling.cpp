#include <PluginBase/RenderTiling.h>

#include <PluginBase/Exception.h>

#include <algorithm>

namespace nq {

OutputTiling ComputeOutputTiling(int32_t width, int32_t height, uint32_t maxTextureSize, bool msaa) {
    const int32_t factor = msaa ? 2 : 1;
    OutputTiling tiling;
    tiling.tile = static_cast<int32_t>(std::min<uint32_t>(maxTextureSize / static_cast<uint32_t>(factor), INT32_MAX));
    if (tiling.tile < 1) {
        NQ_THROW_IN("nq::PluginBaseCommon::DrawTiledToOutput", kErrInternalStructDamaged, "Invalid max texture size");
    }
    tiling.tilesX = static_cast<int32_t>((int64_t(width) + tiling.tile - 1) / tiling.tile);
    tiling.tilesY = static_cast<int32_t>((int64_t(height) + tiling.tile - 1) / tiling.tile);
    tiling.targetWidth = (tiling.tilesX > 1 ? tiling.tile : width) * factor;
    tiling.targetHeight = (tiling.tilesY > 1 ? tiling.tile : height) * factor;
    return tiling;
}

OutputInfo GetTileOutputInfo(const OutputInfo& output, const OutputTiling& tiling, int32_t i, int32_t j, bool msaa) {
    OutputInfo tile = output;
    tile.mPivotX += i * tiling.tile;
    tile.mPivotY += j * tiling.tile;
    tile.mOutputWidth = i == tiling.tilesX - 1 ? output.mOutputWidth - i * tiling.tile : tiling.tile;
    tile.mOutputHeight = j == tiling.tilesY - 1 ? output.mOutputHeight - j * tiling.tile : tiling.tile;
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
    axis.step = limit - 2;
    axis.split = size > limit;
    if (axis.split && axis.step < 1) {
        NQ_THROW("A clip of {} pixels cannot be tiled for a texture size limit of {}", size, limit);
    }
    axis.tiles = axis.split ? (size + limit - 3) / (limit - 2) : 1;
    axis.needed = axis.split ? limit : size;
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
        return size + borderBefore + borderAfter - step * (tiles - 1);
    }
    return limit;
}

}  // namespace nq
