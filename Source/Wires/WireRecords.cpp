/*
 * Copies a clip texture's size, border, tile step, texture size and tile count into an atlas
 * record, with isEmpty reduced to 1 or 0.
 */
#include "WireRecords.h"

#include <PluginBase/ClipTexture.h>

ClipAtlasInfo MakeClipAtlasInfo(const nq::ClipTexture& clip) {
    ClipAtlasInfo info;
    info.mIsEmpty = clip.isEmpty != 0 ? 1u : 0u;
    info.mFullSize = clip.size;
    info.mPartContentOffset = clip.border;
    info.mPartContentSize = clip.tileStep;
    info.mPartFullSize = clip.textureSize;
    info.mPartsCount = clip.tileCount;
    return info;
}
