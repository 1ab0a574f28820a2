#pragma once

// The composition camera and lights of the running host call as render
// records. Both need a running host call of an effect on a layer.

#include <PluginBase/CameraInfo.h>
#include <PluginBase/LightInfo.h>

#include <vector>

namespace nq {

// The camera the host uses for the effect at the call's current time, with
// the given clip planes and anti-aliasing switch. Without a composition
// camera: focal length the layer width, type Unknown, and a view that moves
// the layer's centre to (0, 0, -width).
CameraInfo ReadCompCameraAE(float nearPlane, float farPlane, bool antiAliasing);

// The lights of the effect's composition that are switched on and present
// at the call's current time, top layer first.
std::vector<LightInfo> ReadCompLightsAE();

}  // namespace nq
