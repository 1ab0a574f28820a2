#pragma once

// The projection of the effect's 3-D passes: the composition camera's
// frustum cut to the tile being drawn, so that tiles drawn one after another
// join into one picture, and shifted for a depth-of-field lens sample while
// the focus plane stays in place.

#include <PluginBase/CameraInfo.h>
#include <PluginBase/OutputInfo.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

// Column-major, applied to camera-space column vectors (the camera looks
// along +z, y points down the layer). The tile's output rectangle maps onto
// the whole clip space; perspective depth runs from 0 at the near plane to 1
// at the far plane, orthographic depth the other way. With the host's row
// order (NativeOrigin::Native) the top and bottom of the frustum are
// exchanged, so that the upper part of the scene lands in the first rows of
// the host's output.
//
// Throws for NativeOrigin::Center, an unknown camera type, and for inputs
// that would divide by zero: a far plane not beyond the near plane, an empty
// tile or a zero downsampling scale, a lens shift with no focus distance.
glm::mat4 GetProjectionMatrix(const nq::OutputInfo& output, const nq::CameraInfo& camera, bool lensShift,
                              glm::vec2 lensOffset);
