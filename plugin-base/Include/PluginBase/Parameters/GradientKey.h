#pragma once

// One key of a gradient value: the type decides how the colour runs from
// this key to the next one. Shared by nq::Gradient and
// nq::GradientColorSpace, which key it by position in [0, 1].

#include <cstdint>
#include <map>

#include <glm/vec3.hpp>

namespace nq {

struct GradientKey {
    int32_t mType = 1;
    glm::vec3 mColor{0.0f};  // linear RGB, nominally 0 to 1
};

using GradientKeys = std::map<float, GradientKey>;

}  // namespace nq
