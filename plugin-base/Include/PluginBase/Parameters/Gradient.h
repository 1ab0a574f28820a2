#pragma once

// A colour ramp over positions 0 to 1: the value of a Custom parameter of
// type "Gradient". Each key's type decides how the colour runs from it to the
// next key. The host keeps the value as its JSON text:
//   {"interactInfo": int (only when a key is selected),
//    "keys": [[position, {"color": [r, g, b], "type": int}], ...],
//    "useOklabInsteadOfLinear": true (only when set)}
// The selected key lives in the value (interactInfo), so it is saved with
// the project and follows undo; equality ignores it.

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include <PluginBase/Parameters/CustomBase.h>
#include <PluginBase/Parameters/GradientKey.h>

namespace nq {

class ParameterCurrentValueGetter;
class ParameterProperties;
class ParameterValueSetter;

class Gradient : public CustomBase {
public:
    static constexpr int kKeyLinear = 0;    // Oklab when useOklabInsteadOfLinear is set
    static constexpr int kKeyEased = 1;
    static constexpr int kKeyConstant = 2;  // this key's colour up to the next key
    static constexpr int kKeyOklab = 3;

    // Keys {0: {keyType, color0}, 1: {keyType, color1}}.
    Gradient(int keyType, const glm::vec3& color0, const glm::vec3& color1);
    Gradient(const Gradient&) = default;
    Gradient& operator=(const Gradient&) = default;

    std::string TypeName() const override;
    Ptr Clone() const override;
    Ptr Interpolate(const CustomBase& other, double t) const override;
    bool Equals(const CustomBase& other) const override;
    std::string ToJSON() const override;
    void FromJSON(std::string_view text) override;

    // The colour at x. keyType (when given) receives the type of the key the
    // colour is taken from outside the keys and for constant segments; in
    // mixing segments it is left untouched. Black and type 1 without keys.
    glm::vec3 GetColor(float x, int* keyType) const;

    // This gradient's keys become those of a.Interpolate(b, t); the selection
    // is emptied, useOklabInsteadOfLinear stays.
    void InterpolateFrom(double t, const Gradient& a, const Gradient& b);

    // Index (position order) of the selected key, -1 for none.
    int GetInteractInfo() const;
    void SetInteractInfo(int index);

    // The gradient parameter's value: the default gradient replaced by the
    // parameter's JSON text.
    static Gradient Read(ParameterCurrentValueGetter& getter, int32_t gradientIndex);

    // Change handler of the Color parameter linked to a gradient (hosts other
    // than After Effects): the selected key takes the colour and the gradient
    // is written back; nothing happens without a selected key.
    static void OnColorChanged(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                               int32_t gradientIndex, int32_t colorIndex);
    // UI-update handler: the Color parameter shows with the show-control
    // Checkbox and is enabled only while a key is selected.
    static void UpdateColorControlUI(ParameterCurrentValueGetter& getter, ParameterProperties& properties,
                                     int32_t gradientIndex, int32_t colorIndex, int32_t showControlIndex);

    const GradientKeys& GetKeys() const { return mKeys; }
    GradientKeys& GetKeys() { return mKeys; }
    bool GetUseOklabInsteadOfLinear() const { return mUseOklabInsteadOfLinear; }
    void SetUseOklabInsteadOfLinear(bool use) { mUseOklabInsteadOfLinear = use; }
    const std::string& GetInteractInfoText() const { return mInteractInfo; }

private:
    GradientKeys mKeys;
    bool mUseOklabInsteadOfLinear = false;
    std::string mInteractInfo;  // JSON text of the selected index; empty = none
};

}  // namespace nq
