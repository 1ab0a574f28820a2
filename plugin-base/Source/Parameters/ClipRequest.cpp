/*
 * Holds small helpers for clip requests: JSON output of a rectangle, a test for whether a source
 * has content, filling in requests before use, and applying a premultiplication override.
 */
#include <PluginBase/Parameters/ClipRequest.h>

#include <PluginBase/Parameters/AE/CurrentTimeAE.h>

#include <nlohmann/json.hpp>

namespace nq {

void to_json(nlohmann::json& j, const ClipRect& rect) {
    // The JSON keys are written as mX, mY, mWidth and mHeight.
    j = {{"mX", rect.x}, {"mY", rect.y}, {"mWidth", rect.width}, {"mHeight", rect.height}};
}

bool ClipInfoGetter::HasSourceContent() {
    const ClipRect rect = GetSourceRect();
    // Both sides must be at least 1, so a 0.5 by 10 rectangle counts as having no content.
    return rect.width >= 1 && rect.height >= 1;
}

void FillClipRequests(std::vector<ClipRequest>& requests, ClipInfoGetter& getter) {
    const Time now = GetCurrentTimeAE();
    for (ClipRequest& request : requests) {
        if (request.Frames.empty()) {
            // A request with no frames gets exactly one frame, the current host time.
            request.Frames.push_back(now);
        }
        // Requests with ResultClipType 1 stop here and keep only their frames; no content or
        // rectangle lookup is made for them.
        if (request.ResultClipType == 1) {
            continue;
        }
        if (!getter.HasContent(request.Index)) {
            // Empty is only ever set here, never cleared, so a request that arrives already marked
            // Empty stays empty.
            request.Empty = true;
        }
        if (!request.Empty && request.Type == 0) {
            request.Rect = getter.GetRect(request.Index);
        }
    }
}

void ApplyPreMultiplicationOverride(int32_t overrideValue, ImageInfo& image) {
    // Only 1, 2 and 3 change the image; any other value leaves its premultiplication unchanged.
    switch (overrideValue) {
    case 1: image.mPreMultiplication = PreMultiplication::Opaque; break;
    case 2: image.mPreMultiplication = PreMultiplication::PreMultiplied; break;
    case 3: image.mPreMultiplication = PreMultiplication::UnPreMultiplied; break;
    default: break;
    }
}

}  // namespace nq
