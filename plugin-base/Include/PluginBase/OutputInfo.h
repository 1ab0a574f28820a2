#pragma once

// The output buffer of one render in the effect layer's space; smart render
// fills it from the host call and the output world.

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace nq {

// Row order of the output. The host bridge always writes Native, whose first
// row is the top of the picture; the effect's projection exchanges the top
// and bottom of its frustum for Native (clip-space y points up, the rows
// down), leaves them for Flipped and refuses Center.
enum class NativeOrigin : int32_t {
    Flipped = 0,
    Native = 1,
    Center = 2,
};

struct OutputInfo {
    int32_t mFullWidth = 0;   // the effect layer's width
    int32_t mFullHeight = 0;  // the effect layer's height
    float mScaleX = 1.0f;     // downsample factor x
    float mScaleY = 1.0f;     // downsample factor y
    int32_t mPivotX = 0;      // x of the output buffer's origin
    int32_t mPivotY = 0;      // y of the output buffer's origin
    int32_t mOutputWidth = 0;
    int32_t mOutputHeight = 0;
    NativeOrigin mNativeOrigin = NativeOrigin::Flipped;
};

void to_json(nlohmann::json& j, const OutputInfo& output);

}  // namespace nq
