#pragma once

// Frames and cameras between the host's records and mirvo-render's files.

#include "PngFile.h"

#include <NqHost/SmartRender.h>

#include <array>

namespace nq::tool {

// The frame of `frameWidth` x `frameHeight` (downsampled) pixels that the
// render's output world covers at its origin; pixels it does not cover are
// transparent. 8-bit worlds give 8-bit samples; 16-bit worlds (white 32768)
// and 32-bit worlds (clamped to 0..1, NaN as 0) give 16-bit samples. The
// world's colour is straight, and so is the image's.
RgbaImage FrameFromOutput(const nq::host::SmartRenderResult& result, int32_t frameWidth, int32_t frameHeight);

// The X, Y and Z rotations in degrees that turn a camera at `position` to
// look at `pointOfInterest` without roll, for the host's layer transform
// (rotations applied Z, then Y, then X; a camera looks along +Z with +Y
// down).
std::array<double, 3> LookAtRotations(const std::array<double, 3>& position,
                                      const std::array<double, 3>& pointOfInterest);

}  // namespace nq::tool
