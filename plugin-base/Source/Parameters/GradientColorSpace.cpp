/*
 * GradientColorSpace holds position-sorted keys like Gradient, but it keeps interpolation lazy:
 * Interpolate stores both resolved key sets and the factor, in interpolation mode, instead of
 * merging them. GetColor samples in the colour space and hue mode its caller passes, treating
 * LCh(uv) specially. BakeInterpolation turns a value in interpolation mode back into plain keys,
 * and OnColorChanged does this before it edits a key. JSON keeps the mode, the second key set and
 * the factor alongside the keys.
 */
#include <PluginBase/Parameters/GradientColorSpace.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include <PluginBase/Parameters/ColorMix.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include "CustomValueJSON.h"
#include "GradientKeyJSON.h"

namespace nq {

namespace {

// Positions must match exactly and types must be equal; each colour channel only needs to match
// within the tolerance, and a NaN difference counts as unequal.
bool KeysEqual(const GradientKeys& a, const GradientKeys& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& [x, key] : a) {
        const auto found = b.find(x);
        if (found == b.end() || found->second.mType != key.mType) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            if (!(std::fabs(found->second.mColor[i] - key.mColor[i]) <= customjson::kEqualityTolerance)) {
                return false;
            }
        }
    }
    return true;
}

// t clamped to [0, 1] as a float; NaN counts as 0, so no position or
// colour made from it is NaN.
float ClampFactor(double t) {
    // !(t > 0) also catches NaN. Examples: -0.3 gives 0, 1.7 gives 1, 0.25 gives 0.25.
    if (!(t > 0.0)) {
        return 0.0f;
    }
    return t >= 1.0 ? 1.0f : static_cast<float>(t);
}

// Both key sets blended by t: paired by index, surplus keys paired with the
// other set's last key and keeping their own type; a missing side is black.
GradientKeys BlendKeys(const GradientKeys& a, const GradientKeys& b, double t) {
    // wb is b's weight and wa is a's, so t=0 gives a unchanged.
    const float wb = ClampFactor(t);
    const float wa = 1.0f - wb;
    GradientKeys result;
    if (b.empty()) {
        for (const auto& [x, key] : a) {
            result[x] = {key.mType, wa * key.mColor};
        }
    } else if (a.empty()) {
        for (const auto& [x, key] : b) {
            result[x] = {key.mType, wb * key.mColor};
        }
    } else {
        const std::vector<std::pair<float, GradientKey>> ka(a.begin(), a.end());
        const std::vector<std::pair<float, GradientKey>> kb(b.begin(), b.end());
        const size_t count = std::max(ka.size(), kb.size());
        for (size_t i = 0; i < count; ++i) {
            const auto& [xa, keyA] = ka[std::min(i, ka.size() - 1)];
            const auto& [xb, keyB] = kb[std::min(i, kb.size() - 1)];
            // A paired key takes the type of whichever side weighs more, so at t=0.3 the type
            // comes from a. A surplus key keeps its own type: if a has 2 keys and b has 3, the key
            // at i=2 takes b's type.
            int type = wb < 0.5f ? keyA.mType : keyB.mType;
            if (i >= kb.size()) {
                type = keyA.mType;
            } else if (i >= ka.size()) {
                type = keyB.mType;
            }
            // Pairs whose blended positions coincide overwrite each other, so the last such pair
            // wins.
            result[wa * xa + wb * xb] = {type, wa * keyA.mColor + wb * keyB.mColor};
        }
    }
    return result;
}

}  // namespace

GradientColorSpace::GradientColorSpace(int keyType, const glm::vec3& color0, const glm::vec3& color1)
    : mKeys{{0.0f, {keyType, color0}}, {1.0f, {keyType, color1}}} {}

std::string GradientColorSpace::TypeName() const {
    return "GradientColorSpace";
}

CustomBase::Ptr GradientColorSpace::Clone() const {
    return MakePtr<GradientColorSpace>(*this);
}

CustomBase::Ptr GradientColorSpace::Interpolate(const CustomBase& other, double t) const {
    const auto& b = dynamic_cast<const GradientColorSpace&>(other);
    // Both sides are stored resolved, so interpolating a value that is already in interpolation
    // mode flattens it first; a value never holds more than two key sets. The constructor's keys
    // are replaced.
    auto result = MakePtr<GradientColorSpace>(kKeyMix, glm::vec3(1.0f), glm::vec3(1.0f));
    auto& value = static_cast<GradientColorSpace&>(*result);
    value.mKeys = GetResolvedKeys();
    value.mInterpolationMode = true;
    value.mInterpolationKeys = b.GetResolvedKeys();
    // The factor is clamped when stored; Equals compares the stored value.
    value.mInterpolationT = ClampFactor(t);
    return result;
}

void GradientColorSpace::InterpolateFrom(double t, const GradientColorSpace& a, const GradientColorSpace& b) {
    // The assignment copies every member, mode and factor included, before the interact info is
    // cleared so no key stays selected.
    auto result = a.Interpolate(b, t);
    *this = static_cast<GradientColorSpace&>(*result);
    mInteractInfo.clear();
}

bool GradientColorSpace::Equals(const CustomBase& other) const {
    const auto& b = dynamic_cast<const GradientColorSpace&>(other);
    // Mode must match. The second key set and the factor are compared only in interpolation mode,
    // and interact info is never compared.
    if (mInterpolationMode != b.mInterpolationMode || !KeysEqual(mKeys, b.mKeys)) {
        return false;
    }
    if (mInterpolationMode) {
        const double tolerance = static_cast<double>(customjson::kEqualityTolerance);
        if (!(std::fabs(mInterpolationT - b.mInterpolationT) <= tolerance) ||
            !KeysEqual(mInterpolationKeys, b.mInterpolationKeys)) {
            return false;
        }
    }
    return true;
}

std::string GradientColorSpace::ToJSON() const {
    nlohmann::json document = nlohmann::json::object();
    if (!mInteractInfo.empty()) {
        document["interactInfo"] = customjson::Parse(mInteractInfo);
    }
    if (mInterpolationMode) {
        document["interpolationKeys"] = customjson::GradientKeysToJSON(mInterpolationKeys);
        document["interpolationMode"] = true;
        // The factor is written only in interpolation mode; FromJSON reads its absence as 0.
        document["interpolationT"] = mInterpolationT;
    }
    document["keys"] = customjson::GradientKeysToJSON(mKeys);
    return document.dump();
}

void GradientColorSpace::FromJSON(std::string_view text) {
    // Everything is read before anything is assigned: a refused text leaves
    // the gradient as it was.
    const nlohmann::json document = customjson::Parse(text);
    const bool isObject = document.is_object();
    std::string interactInfo =
        isObject && document.contains("interactInfo") ? document["interactInfo"].dump() : std::string();
    GradientKeys keys =
        customjson::GradientKeysFromJSON(customjson::Member(document, "keys"), customjson::ReadLenientKeyType);
    // The flag only counts when interpolationKeys is also present, so a true flag without keys
    // reads as a plain gradient. A non-boolean flag throws the library's type error.
    const bool mode = isObject && document.contains("interpolationMode") && document["interpolationMode"].get<bool>() &&
                      document.contains("interpolationKeys");
    GradientKeys interpolationKeys =
        mode ? customjson::GradientKeysFromJSON(document["interpolationKeys"], customjson::ReadLenientKeyType)
             : GradientKeys();
    // The factor is taken as written; BlendKeys and GetColor clamp it through ClampFactor when
    // they use it.
    const double t = mode && document.contains("interpolationT") ? document["interpolationT"].get<double>() : 0.0;
    mInteractInfo = std::move(interactInfo);
    mKeys = std::move(keys);
    mInterpolationKeys = std::move(interpolationKeys);
    mInterpolationMode = mode;
    mInterpolationT = t;
}

GradientKeys GradientColorSpace::GetResolvedKeys() const {
    return mInterpolationMode ? BlendKeys(mKeys, mInterpolationKeys, mInterpolationT) : mKeys;
}

// The lookup is the same as Gradient's. Here, though, any key type other than eased or constant is
// mixed in the requested colour space, and an unknown space falls back to linear. An eased key
// eases f before mixing.
glm::vec3 GradientColorSpace::GetColorInSpace(const GradientKeys& keys, float x, int colorSpace, int hueMode,
                                              int* keyType) {
    if (keys.empty()) {
        if (keyType) {
            *keyType = kKeyEased;
        }
        return glm::vec3(0.0f);
    }
    const auto right = keys.upper_bound(x);
    if (right == keys.begin() || right == keys.end()) {
        const auto& key = right == keys.begin() ? right->second : std::prev(right)->second;
        if (keyType) {
            *keyType = key.mType;
        }
        return key.mColor;
    }
    const auto left = std::prev(right);
    float f = (x - left->first) / (right->first - left->first);
    if (left->second.mType == kKeyEased) {
        f = EaseGradientFactor(f);
    } else if (left->second.mType == kKeyConstant) {
        if (keyType) {
            *keyType = kKeyConstant;
        }
        return left->second.mColor;
    }
    const glm::vec3& c0 = left->second.mColor;
    const glm::vec3& c1 = right->second.mColor;
    switch (colorSpace) {
    case kColorSpaceOklab: return MixOklab(c0, c1, f);
    case kColorSpaceLChuv: return MixLChuv(c0, c1, f, hueMode);
    default: return MixLinear(c0, c1, f);
    }
}

glm::vec3 GradientColorSpace::GetColor(float x, int colorSpace, int hueMode, int* keyType) const {
    if (!mInterpolationMode) {
        return GetColorInSpace(mKeys, x, colorSpace, hueMode, keyType);
    }
    if (keyType) {
        // Only the key type is wanted here, taken from the resolved keys; the colour from this
        // call is discarded.
        GetColorInSpace(GetResolvedKeys(), x, colorSpace, hueMode, keyType);
    }
    if (colorSpace == kColorSpaceLChuv) {
        // In LCh(uv) the two key sets are sampled first and then blended.
        const glm::vec3 c1 = GetColorInSpace(mKeys, x, colorSpace, hueMode, nullptr);
        const glm::vec3 c2 = GetColorInSpace(mInterpolationKeys, x, colorSpace, hueMode, nullptr);
        return MixOklab(c1, c2, ClampFactor(mInterpolationT));
    }
    // Outside LCh(uv) the two key sets are blended into one first and then sampled once.
    return GetColorInSpace(GetResolvedKeys(), x, colorSpace, hueMode, nullptr);
}

// The resolved keys keep their positions and types, but each is recoloured with what GetColor
// shows at that position, so in LCh(uv) the baked keys match the sampled blend there.
void GradientColorSpace::BakeInterpolation(int colorSpace, int hueMode) {
    if (!mInterpolationMode) {
        return;
    }
    GradientKeys resolved = GetResolvedKeys();
    for (auto& [x, key] : resolved) {
        // GetColor runs while interpolation mode is still on; the mode is cleared only after the
        // loop.
        key.mColor = GetColor(x, colorSpace, hueMode, nullptr);
    }
    mKeys = std::move(resolved);
    mInterpolationMode = false;
    mInterpolationKeys.clear();
    mInterpolationT = 0.0;
}

GradientColorSpace GradientColorSpace::Read(ParameterCurrentValueGetter& getter, int32_t index) {
    return *getter.GetGradientColorSpace(index);
}

void GradientColorSpace::UpdateControlsUI(ParameterCurrentValueGetter& getter, ParameterProperties& properties,
                                          int32_t index, int32_t colorIndex, int32_t showControlIndex,
                                          int32_t colorSpaceIndex, int32_t hueInterpolationIndex) {
    // Parameters with no host index (below 0) are never shown or hidden.
    const auto hasHostIndex = [&properties](int32_t i) { return properties.GetDescription(i).mHostIndex >= 0; };
    const auto show = [&](int32_t i, bool visible) {
        if (hasHostIndex(i)) {
            properties.Show(i, visible);
        }
    };
    const bool visible = properties.IsVisible(index);
    show(colorSpaceIndex, visible);
    show(showControlIndex, visible);
    // The hue popup appears only when the colour space popup is set to LCh(uv).
    show(hueInterpolationIndex, visible && getter.GetPopup(colorSpaceIndex) == kColorSpaceLChuv);
    // The colour control also needs the checkbox to exist in the host and be checked.
    const bool colorShown = visible && hasHostIndex(showControlIndex) && getter.GetBool(showControlIndex);
    show(colorIndex, colorShown);
    if (colorShown && hasHostIndex(colorIndex)) {
        properties.Enable(colorIndex, Read(getter, index).GetInteractInfo() != -1);
    }
}

void GradientColorSpace::OnColorChanged(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                        int32_t index, int32_t colorIndex, int32_t colorSpaceIndex,
                                        int32_t hueInterpolationIndex) {
    GradientColorSpace value = Read(getter, index);
    // With no selection there is nothing to edit, and the value is left untouched.
    if (value.mInteractInfo.empty()) {
        return;
    }
    const int selected = value.GetInteractInfo();
    if (selected == -1) {
        return;
    }
    const int space = getter.GetPopup(colorSpaceIndex);
    // Any popup value other than linear RGB or LCh(uv) is read as Oklab, and a hue value outside 1
    // to 3 becomes 0.
    const int colorSpace = space == kColorSpaceLinearRGB || space == kColorSpaceLChuv ? space : kColorSpaceOklab;
    const int hue = getter.GetPopup(hueInterpolationIndex);
    // Baking comes before the range check, because the resolved key count, the larger of the two
    // sets, can differ from the stored one.
    value.BakeInterpolation(colorSpace, hue >= 1 && hue <= 3 ? hue : 0);
    if (selected < 0 || static_cast<size_t>(selected) >= value.mKeys.size()) {
        return;
    }
    // The selection counts keys in position order; the whole baked value is written back through
    // the setter.
    std::next(value.mKeys.begin(), selected)->second.mColor = getter.GetVec3(colorIndex);
    setter.SetCustomValue(index, value);
}

int GradientColorSpace::GetInteractInfo() const {
    return customjson::ReadInteractInfo(mInteractInfo);
}

void GradientColorSpace::SetInteractInfo(int index) {
    mInteractInfo = customjson::WriteInteractInfo(index);
}

}  // namespace nq
