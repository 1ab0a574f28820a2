/*
 * Gradient keeps its keys in a map from position to key type and colour, so they stay sorted by
 * position. GetColor finds the keys around a position and mixes them according to the left key's
 * type. Interpolate blends two gradients key by key, pairing them by index. ToJSON and FromJSON go
 * through the shared key and JSON helpers. The selected key index is stored as JSON text;
 * OnColorChanged and UpdateColorControlUI read it through GetInteractInfo.
 */
#include <PluginBase/Parameters/Gradient.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <nlohmann/json.hpp>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ColorMix.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include "CustomValueJSON.h"
#include "GradientKeyJSON.h"

namespace nq {

namespace {

// The comparison is written as !(<=), so a NaN difference in any channel counts as unequal.
bool ColorsEqual(const glm::vec3& a, const glm::vec3& b) {
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= customjson::kEqualityTolerance)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A new gradient has two keys of the same type, at positions 0 and 1.
Gradient::Gradient(int keyType, const glm::vec3& color0, const glm::vec3& color1)
    : mKeys{{0.0f, {keyType, color0}}, {1.0f, {keyType, color1}}} {}

std::string Gradient::TypeName() const {
    return "Gradient";
}

CustomBase::Ptr Gradient::Clone() const {
    return MakePtr<Gradient>(*this);
}

// The dynamic_cast on a reference throws std::bad_cast when other is not a Gradient. t is not
// clamped, so t outside [0, 1] extrapolates both positions and colours.
CustomBase::Ptr Gradient::Interpolate(const CustomBase& other, double t) const {
    const auto& b = dynamic_cast<const Gradient&>(other);
    if (std::isnan(t)) {
        // A NaN position cannot be ordered in the key map.
        NQ_THROW("Failed to interpolate gradients at a factor that is not a number");
    }
    const float tf = static_cast<float>(t);
    const float w = 1.0f - tf;
    // The constructor's keys are only a placeholder; they are cleared straight away.
    auto result = MakePtr<Gradient>(kKeyEased, glm::vec3(0.0f), glm::vec3(0.0f));
    GradientKeys& keys = static_cast<Gradient&>(*result).mKeys;
    keys.clear();
    if (mKeys.empty()) {
        // The missing side counts as a black key of type 1.
        for (const auto& [x, key] : b.mKeys) {
            keys[x] = {kKeyEased, tf * key.mColor};
        }
    } else if (b.mKeys.empty()) {
        for (const auto& [x, key] : mKeys) {
            keys[x] = {key.mType, w * key.mColor};
        }
    } else {
        // Pair by index; surplus keys pair with the other's last key, and the
        // type always comes from this gradient's key of the pair.
        const std::vector<std::pair<float, GradientKey>> ka(mKeys.begin(), mKeys.end());
        const std::vector<std::pair<float, GradientKey>> kb(b.mKeys.begin(), b.mKeys.end());
        const size_t count = std::max(ka.size(), kb.size());
        // Example: this has keys at 0 and 1, b has keys at 0, 0.5 and 1, and t is 0.5. Then i=0
        // pairs 0 with 0 and gives 0; i=1 pairs 1 with 0.5 and gives 0.75; i=2 pairs 1 (the last
        // key of this) with 1 and gives 1.
        for (size_t i = 0; i < count; ++i) {
            const auto& [xa, a] = ka[std::min(i, ka.size() - 1)];
            const auto& [xb, bk] = kb[std::min(i, kb.size() - 1)];
            // Pairs whose blended positions coincide overwrite each other, so the last such pair
            // wins.
            keys[w * xa + tf * xb] = {a.mType, w * a.mColor + tf * bk.mColor};
        }
    }
    return result;
}

// Only the keys are replaced: this gradient keeps its own mUseOklabInsteadOfLinear, and the
// cleared interact info leaves no key selected.
void Gradient::InterpolateFrom(double t, const Gradient& a, const Gradient& b) {
    auto result = a.Interpolate(b, t);
    mKeys = std::move(static_cast<Gradient&>(*result).mKeys);
    mInteractInfo.clear();
}

// Keys must sit at exactly the same positions, because find compares floats exactly, while colours
// only need to match within the tolerance. Interact info is not compared.
bool Gradient::Equals(const CustomBase& other) const {
    const auto& b = dynamic_cast<const Gradient&>(other);
    if (mUseOklabInsteadOfLinear != b.mUseOklabInsteadOfLinear || mKeys.size() != b.mKeys.size()) {
        return false;
    }
    for (const auto& [x, key] : mKeys) {
        const auto found = b.mKeys.find(x);
        if (found == b.mKeys.end() || found->second.mType != key.mType ||
            !ColorsEqual(found->second.mColor, key.mColor)) {
            return false;
        }
    }
    return true;
}

std::string Gradient::ToJSON() const {
    nlohmann::json document = nlohmann::json::object();
    if (!mInteractInfo.empty()) {
        // The stored text is parsed back so it is embedded as a JSON value rather than as a
        // string; text that does not parse throws.
        document["interactInfo"] = customjson::Parse(mInteractInfo);
    }
    document["keys"] = customjson::GradientKeysToJSON(mKeys);
    // Written only when true; FromJSON reads an absent member as false.
    if (mUseOklabInsteadOfLinear) {
        document["useOklabInsteadOfLinear"] = true;
    }
    return document.dump();
}

void Gradient::FromJSON(std::string_view text) {
    // Everything is read before anything is assigned: a refused text leaves
    // the gradient as it was.
    const nlohmann::json document = customjson::Parse(text);
    const bool isObject = document.is_object();
    std::string interactInfo =
        isObject && document.contains("interactInfo") ? document["interactInfo"].dump() : std::string();
    const bool useOklab =
        isObject && document.contains("useOklabInsteadOfLinear") ? document["useOklabInsteadOfLinear"].get<bool>() : false;
    // A missing "keys" member is read as null, which ReadArray refuses, so every accepted text has
    // a key array.
    GradientKeys keys =
        customjson::GradientKeysFromJSON(customjson::Member(document, "keys"), customjson::ReadStrictKeyType);
    mInteractInfo = std::move(interactInfo);
    mUseOklabInsteadOfLinear = useOklab;
    mKeys = std::move(keys);
}

glm::vec3 Gradient::GetColor(float x, int* keyType) const {
    if (mKeys.empty()) {
        if (keyType) {
            *keyType = kKeyEased;
        }
        return glm::vec3(0.0f);
    }
    // upper_bound gives the first key strictly after x. A position before the first key, or at or
    // after the last, returns that end key unmixed; for keys at 0 and 1, x=1 returns the last key.
    const auto right = mKeys.upper_bound(x);
    if (right == mKeys.begin() || right == mKeys.end()) {
        const auto& key = right == mKeys.begin() ? right->second : std::prev(right)->second;
        if (keyType) {
            *keyType = key.mType;
        }
        return key.mColor;
    }
    const auto left = std::prev(right);
    // Map positions are distinct, so the span is never zero. For keys at 0 and 1 and x=0.25, f is
    // 0.25.
    const float f = (x - left->first) / (right->first - left->first);
    const glm::vec3& c0 = left->second.mColor;
    const glm::vec3& c1 = right->second.mColor;
    const int type = left->second.mType;
    // A linear key is mixed in Oklab when mUseOklabInsteadOfLinear is set.
    if (type == kKeyOklab || (type == kKeyLinear && mUseOklabInsteadOfLinear)) {
        return MixOklab(c0, c1, f);
    }
    if (type == kKeyEased) {
        return MixLinear(c0, c1, EaseGradientFactor(f));
    }
    // A constant key holds its own colour across the whole span up to the next key, and reports
    // that type.
    if (type == kKeyConstant) {
        if (keyType) {
            *keyType = kKeyConstant;
        }
        return c0;
    }
    // Any other type, including a linear key when the flag is off, is mixed linearly with f
    // unchanged.
    return MixLinear(c0, c1, f);
}

Gradient Gradient::Read(ParameterCurrentValueGetter& getter, int32_t gradientIndex) {
    return *getter.GetGradient(gradientIndex);
}

void Gradient::OnColorChanged(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                              int32_t gradientIndex, int32_t colorIndex) {
    // Works on a copy and writes the whole gradient back through the setter.
    Gradient value = Read(getter, gradientIndex);
    if (value.mInteractInfo.empty()) {
        return;
    }
    const int selected = value.GetInteractInfo();
    // A selection that is past the current key count is ignored rather than written.
    if (selected < 0 || static_cast<size_t>(selected) >= value.mKeys.size()) {
        return;
    }
    // The selection counts keys in position order.
    std::next(value.mKeys.begin(), selected)->second.mColor = getter.GetVec3(colorIndex);
    setter.SetCustomValue(gradientIndex, value);
}

void Gradient::UpdateColorControlUI(ParameterCurrentValueGetter& getter, ParameterProperties& properties,
                                    int32_t gradientIndex, int32_t colorIndex, int32_t showControlIndex) {
    // Enable is only set while the control is shown; a hidden control keeps its last enabled
    // state.
    const bool shown = getter.GetBool(showControlIndex);
    properties.Show(colorIndex, shown);
    if (shown) {
        properties.Enable(colorIndex, Read(getter, gradientIndex).GetInteractInfo() != -1);
    }
}

// Throws when the stored text is not an integer in JSON form.
int Gradient::GetInteractInfo() const {
    return customjson::ReadInteractInfo(mInteractInfo);
}

void Gradient::SetInteractInfo(int index) {
    mInteractInfo = customjson::WriteInteractInfo(index);
}

}  // namespace nq
