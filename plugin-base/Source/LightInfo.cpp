/*
 * Maps the host's light falloff codes onto LightFalloffType and writes the light enums and
 * LightInfo to JSON. Enums are written as names from EnumText tables. A light becomes an object
 * keyed by its member names.
 */
#include <PluginBase/LightInfo.h>

#include <PluginBase/Misc/EnumText.h>
#include <PluginBase/Misc/GlmJson.h>

namespace nq {

// Only host codes 2 and 3 are recognised; every other code maps to Unknown.
LightFalloffType LightFalloffTypeFromHost(int32_t hostFalloff) {
    switch (hostFalloff) {
    case 2: return LightFalloffType::Smooth;
    case 3: return LightFalloffType::InverseSquareClamped;
    default: return LightFalloffType::Unknown;
    }
}

void to_json(nlohmann::json& j, LightType type) {
    // Each entry pairs a value with its JSON name; Reserved is listed with a null name.
    static const EnumText<LightType> kTexts[] = {
        {LightType::Unknown, "Unknown"},  {LightType::Parallel, "Parallel"}, {LightType::Spot, "Spot"},
        {LightType::Point, "Point"},      {LightType::Ambient, "Ambient"},   {LightType::Reserved, nullptr},
    };
    j = ToEnumText<LightType>(type, kTexts);
}

void to_json(nlohmann::json& j, LightFalloffType type) {
    static const EnumText<LightFalloffType> kTexts[] = {
        {LightFalloffType::Unknown, "Unknown"},
        {LightFalloffType::Smooth, "Smooth"},
        {LightFalloffType::InverseSquareClamped, "InverseSquareClamped"},
    };
    j = ToEnumText<LightFalloffType>(type, kTexts);
}

void to_json(nlohmann::json& j, const LightInfo& light) {
    // The keys are the member names as they stand, m prefix included, so any reader of this JSON
    // must use the same spelling; the vector members are written through the converters from
    // GlmJson.h.
    j = nlohmann::json{
        {"mColor", light.mColor},
        {"mPosition", light.mPosition},
        {"mDirection", light.mDirection},
        {"mType", light.mType},
        {"mIntensity", light.mIntensity},
        {"mConeAngle", light.mConeAngle},
        {"mConeFeather", light.mConeFeather},
        {"mFalloffType", light.mFalloffType},
        {"mFalloffStart", light.mFalloffStart},
        {"mFalloffDistance", light.mFalloffDistance},
        {"mConstantAttenuation", light.mConstantAttenuation},
        {"mLinearAttenuation", light.mLinearAttenuation},
        {"mQuadraticAttenuation", light.mQuadraticAttenuation},
    };
}

}  // namespace nq
