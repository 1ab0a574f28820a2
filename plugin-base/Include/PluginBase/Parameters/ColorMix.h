#pragma once

// Colour mixes of the gradient values. Colours are linear sRGB, nominally
// 0 to 1; every mix clamps its result to [0, 1]. Single precision
// throughout, so the packer and the editors agree to the bit.

#include <glm/vec3.hpp>

namespace nq {

// Hue paths of the LCh(uv) mix.
enum class HueMode : int {
    Shorter = 0,
    Longer = 1,
    Increasing = 2,
    Decreasing = 3,
};

// Mix in Oklab: both colours to Oklab, L, a, b mixed linearly at f, back.
glm::vec3 MixOklab(const glm::vec3& c0, const glm::vec3& c1, float f);

// Mix in CIE LCh(uv) (sRGB D65) with a hue path; any hue mode outside
// 0..3 takes the shorter path. A colour without chroma takes the other's hue.
glm::vec3 MixLChuv(const glm::vec3& c0, const glm::vec3& c1, float f, int hueMode);

// The eased factor of key type 1: mostly cosine ease, a little linear.
float EaseGradientFactor(float f);

// Per-channel linear mix, (1 - f) c0 + f c1.
glm::vec3 MixLinear(const glm::vec3& c0, const glm::vec3& c1, float f);

}  // namespace nq
