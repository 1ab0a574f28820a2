#pragma once

// The settings of a Custom parameter of type "GradientColorSpace": the
// custom settings plus the Popup parameters that choose the colour space and
// the hue interpolation.

#include <PluginBase/Parameters/ParameterCustomSettings.h>

#include <cstdint>

namespace nq {

class GradientColorSpaceSettings : public ParameterCustomSettings {
public:
    int32_t mColorSpaceIndex = -1;
    int32_t mHueInterpolationIndex = -1;
};

}  // namespace nq
