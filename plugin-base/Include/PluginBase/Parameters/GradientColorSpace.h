#pragma once

// A gradient whose colours are mixed in a colour space with a hue path, both
// chosen by two Popup parameters linked to it: the value of a Custom
// parameter of type "GradientColorSpace".
//
// Host interpolation between two keyframes does not blend the keys at once:
// the value keeps both key sets and the factor (interpolation mode), so each
// frame samples the mix in the chosen colour space. BakeInterpolation turns
// that into plain keys; every edit bakes first.
//
// JSON form (members in name order, each but "keys" only when set):
//   {"interactInfo": int, "interpolationKeys": [...], "interpolationMode": true,
//    "interpolationT": number, "keys": [[position, {"color": [r, g, b], "type": int}], ...]}

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

#include <PluginBase/Parameters/CustomBase.h>
#include <PluginBase/Parameters/GradientKey.h>

namespace nq {

class ParameterCurrentValueGetter;
class ParameterProperties;
class ParameterValueSetter;

class GradientColorSpace : public CustomBase {
public:
    // Key types: mixed in the colour space, eased then mixed, constant.
    static constexpr int kKeyMix = 0;
    static constexpr int kKeyEased = 1;
    static constexpr int kKeyConstant = 2;

    // Colour spaces (0-based Popup value); any other value mixes RGB.
    static constexpr int kColorSpaceLinearRGB = 0;
    static constexpr int kColorSpaceOklab = 1;
    static constexpr int kColorSpaceLChuv = 2;

    GradientColorSpace(int keyType, const glm::vec3& color0, const glm::vec3& color1);
    GradientColorSpace(const GradientColorSpace&) = default;
    GradientColorSpace& operator=(const GradientColorSpace&) = default;

    std::string TypeName() const override;
    Ptr Clone() const override;
    // A new value in interpolation mode: this value's resolved keys, other's
    // resolved keys as the second set, t clamped to [0, 1].
    Ptr Interpolate(const CustomBase& other, double t) const override;
    bool Equals(const CustomBase& other) const override;
    std::string ToJSON() const override;
    void FromJSON(std::string_view text) override;

    // The effective keys: the blend of both key sets by interpolationT in
    // interpolation mode, else the keys.
    GradientKeys GetResolvedKeys() const;

    // The colour at x in a colour space with a hue mode (used by the LCh(uv)
    // space only). keyType as for nq::Gradient::GetColor.
    glm::vec3 GetColor(float x, int colorSpace, int hueMode, int* keyType) const;

    // The colour of one key map at x.
    static glm::vec3 GetColorInSpace(const GradientKeys& keys, float x, int colorSpace, int hueMode, int* keyType);

    // Ends interpolation mode: the resolved keys take the colours sampled at
    // their positions. The selection stays.
    void BakeInterpolation(int colorSpace, int hueMode);

    // This value becomes a.Interpolate(b, t) in all fields, selection emptied.
    void InterpolateFrom(double t, const GradientColorSpace& a, const GradientColorSpace& b);

    int GetInteractInfo() const;
    void SetInteractInfo(int index);

    // The parameter's value: the default replaced by its JSON text.
    static GradientColorSpace Read(ParameterCurrentValueGetter& getter, int32_t index);

    // UI-update handler: the colour-space Popup and the show-control
    // Checkbox follow the gradient's visibility, the hue Popup shows only for
    // the LCh(uv) space, the Color parameter with the Checkbox, enabled only
    // while a key is selected. Parameters without a host index are left alone.
    static void UpdateControlsUI(ParameterCurrentValueGetter& getter, ParameterProperties& properties, int32_t index,
                                 int32_t colorIndex, int32_t showControlIndex, int32_t colorSpaceIndex,
                                 int32_t hueInterpolationIndex);
    // Change handler of the linked Color parameter (hosts other than After
    // Effects): bakes the value in the chosen space, then the selected key
    // takes the colour and the value is written back.
    static void OnColorChanged(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter, int32_t index,
                               int32_t colorIndex, int32_t colorSpaceIndex, int32_t hueInterpolationIndex);

    const GradientKeys& GetKeys() const { return mKeys; }
    GradientKeys& GetKeys() { return mKeys; }
    bool GetInterpolationMode() const { return mInterpolationMode; }
    const GradientKeys& GetInterpolationKeys() const { return mInterpolationKeys; }
    double GetInterpolationT() const { return mInterpolationT; }
    const std::string& GetInteractInfoText() const { return mInteractInfo; }

private:
    GradientKeys mKeys;
    bool mInterpolationMode = false;
    GradientKeys mInterpolationKeys;
    double mInterpolationT = 0.0;
    std::string mInteractInfo;
};

}  // namespace nq
