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
// Throws for NativeOrigin::Center and an unknown camera type. The camera's
// values are taken as they come, so that every value its parameters accept
// renders: crossed clip planes turn depth around; equal clip planes, a zero
// aperture, an empty tile, a zero downsampling scale or a lens shift without
// focus distance divide by zero and give a matrix that is not finite (see
// GivesPicture).
glm::mat4 GetProjectionMatrix(const nq::OutputInfo& output, const nq::CameraInfo& camera, bool lensShift,
                              glm::vec2 lensOffset);

// True when every element of the projection is finite; a projection that is
// not places nothing anywhere, and the passes that use it draw nothing.
bool GivesPicture(const glm::mat4& projection);
