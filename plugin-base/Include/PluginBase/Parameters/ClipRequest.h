#pragma once

// Input clips of the effect: the layers it reads (its source layer and the
// layers chosen in layer parameters), addressed by parameter position. The
// effect lists what it wants as ClipRequests; ClipInfoGetter answers where a
// clip lies and whether it has content, ClipContentProvider hands out its
// pixels. Both run on the thread of the host call that made them.

#include <PluginBase/ImageInfo.h>
#include <PluginBase/Parameters/ParameterTime.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace nq {

struct ClipRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const ClipRect&) const = default;
};

void to_json(nlohmann::json& j, const ClipRect& rect);

struct ClipRequest {
    // Parameter position of the layer parameter; 0 is the source layer.
    int32_t Index = 0;
    // Stamped on every image of this clip.
    nq::ColorSpace ColorSpace = nq::ColorSpace::RGB;
    // The clip has no content (set by FillClipRequests or pre-render).
    bool Empty = false;
    // 0: Rect is the clip's own extent; any other value: Rect as given.
    int32_t Type = 0;
    ClipRect Rect;
    // The times to read; empty means the current time.
    std::vector<Time> Frames;
    // 0: GPU texture of the host's pixels; 1: GPU texture of the plug-in's
    // custom content; 2: CPU image kept for the draw operation.
    int32_t ResultClipType = 0;
    // 0: keep the host's pre-multiplication; 1 Opaque, 2 PreMultiplied,
    // 3 UnPreMultiplied.
    int32_t OverridePremulitplyAlpha = 0;
};

// Pixels of one clip frame, owned together with the function that gives them
// back to the host.
using ClipContent = std::unique_ptr<ImageInfo, std::function<void(ImageInfo*)>>;

class ClipInfoGetter {
public:
    virtual ~ClipInfoGetter() = default;

    virtual bool HasContent(int position) = 0;
    virtual ClipRect GetRect(int position) = 0;
    // GetSourceRect is at least one pixel wide and high.
    virtual bool HasSourceContent();
    // The effect's own input layer.
    virtual ClipRect GetSourceRect() = 0;
};

class ClipContentProvider {
public:
    virtual ~ClipContentProvider() = default;

    virtual ClipContent MakeContent(const ClipRequest& request, int requestIndex, int frameIndex) = 0;
};

// Completes the requests in place: the current time for an empty frame list;
// unless ResultClipType is 1, Empty when the clip has no content and, for a
// clip with content and Type 0, its rectangle.
void FillClipRequests(std::vector<ClipRequest>& requests, ClipInfoGetter& getter);

// 1 Opaque, 2 PreMultiplied, 3 UnPreMultiplied; other values leave the image.
void ApplyPreMultiplicationOverride(int32_t overrideValue, ImageInfo& image);

}  // namespace nq
