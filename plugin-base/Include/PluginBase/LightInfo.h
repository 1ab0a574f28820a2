#pragma once

// One light of a render. Records are copied field by field, back to back
// with the stride of this struct, into the Lights part of the render-state
// blob, so its layout is part of that format.

#include <cstdint>

#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace nq {

// The host's light type numbers, plus 4, which no host light maps to.
enum class LightType : int32_t {
    Unknown = -1,
    Parallel = 0,
    Spot = 1,
    Point = 2,
    Ambient = 3,
    Reserved = 4,  // written as JSON null
};

enum class LightFalloffType : int32_t {
    Unknown = 0,
    Smooth = 1,
    InverseSquareClamped = 2,
};

// The host's falloff choice (1 none, 2 smooth, 3 inverse square clamped);
// other values give Unknown.
LightFalloffType LightFalloffTypeFromHost(int32_t hostFalloff);

struct LightInfo {
    glm::vec4 mColor{0.0f};      // red, green, blue, alpha in 0..1
    glm::vec4 mPosition{0.0f};   // world position, w = 1
    glm::vec4 mDirection{0.0f};  // unit direction, w = 0
    LightType mType = LightType::Unknown;
    float mIntensity = 0.0f;     // host percentage * 0.01
    float mConeAngle = 0.0f;     // degrees
    float mConeFeather = 0.0f;   // host percentage, not scaled
    LightFalloffType mFalloffType = LightFalloffType::Unknown;
    float mFalloffStart = 0.0f;
    float mFalloffDistance = 0.0f;
    float mConstantAttenuation = 0.0f;
    float mLinearAttenuation = 0.0f;
    float mQuadraticAttenuation = 0.0f;
};

void to_json(nlohmann::json& j, LightType type);
void to_json(nlohmann::json& j, LightFalloffType type);
void to_json(nlohmann::json& j, const LightInfo& light);

}  // namespace nq
