/*
 * Converts parameter values between the plugin's units and the host's parameter records. Angles
 * stored as 16.16 fixed degrees become radians, points are scaled by a factor per axis, colors
 * move between 0..1 floats and bytes, and popups shift between 1-based and 0-based. A value that
 * does not fit in fixed point throws instead of wrapping, and a zero point scale throws.
 */
#include <PluginBase/Parameters/AE/ParameterConversionAE.h>

#include <PluginBase/Exception.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nq {

namespace {

constexpr double kFixedOne = 65536.0;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr float kDegreesPerRadianSingle = 57.29578f;

// Nearest 16.16 value, halves away from zero; values the host cannot hold
// fail instead of wrapping.
PF_Fixed ToFixed(double value, const char* what) {
    // Example: 1.5 becomes 98304; a scaled 2.5 rounds to 3 and -2.5 to -3. Infinite and NaN values
    // fail too.
    const double scaled = value * kFixedOne;
    if (!std::isfinite(scaled) || std::round(scaled) < static_cast<double>(std::numeric_limits<PF_Fixed>::min()) ||
        std::round(scaled) > static_cast<double>(std::numeric_limits<PF_Fixed>::max())) {
        NQ_THROW("The {} value {} is outside the host's fixed-point range", what, value);
    }
    return static_cast<PF_Fixed>(std::lround(scaled));
}

double Divide(double value, double scale, const char* what) {
    if (scale == 0.0) {
        NQ_THROW("The {} scale is zero", what);
    }
    return value / scale;
}

A_u_char ToByte(float component) {
    if (std::isnan(component)) {
        return 0;
    }
    // The product is clamped to 0..255 and truncated, so 0.5 gives 127 and 1.2 gives 255; NaN
    // gives 0.
    return static_cast<A_u_char>(std::clamp(component * 255.0f, 0.0f, 255.0f));
}

}  // namespace

double FloatSliderFromHostAE(const PF_FloatSliderDef& def, bool percent) {
    // With percent the host shows 25 for a stored 0.25, and the factor 0.01 brings it back to
    // 0.25.
    return percent ? def.value * 0.01 : def.value;
}

void FloatSliderToHostAE(PF_FloatSliderDef& def, double value, bool percent) {
    def.value = percent ? value * 100.0 : value;
}

// The host keeps degrees in 16.16: 5898240 / 65536 is 90 degrees, about 1.5708 radians.
double AngleFromHostAE(const PF_AngleDef& def) { return def.value / kFixedOne * kRadiansPerDegree; }

void AngleToHostAE(PF_AngleDef& def, double radians) { def.value = ToFixed(radians * kDegreesPerRadian, "angle"); }

void AngleComponentToHostAE(PF_AngleDef& def, float radians) {
    // The product is formed in float before widening, so it carries only single precision.
    def.value = ToFixed(static_cast<double>(radians * kDegreesPerRadianSingle), "angle");
}

glm::vec2 PointFromHostAE(const PF_PointDef& def, const PointScaleAE& scale) {
    // The host value is 16.16 fixed point; x uses the first scale and y the second.
    return {static_cast<float>(def.x_value / kFixedOne * scale.first),
            static_cast<float>(def.y_value / kFixedOne * scale.second)};
}

void PointToHostAE(PF_PointDef& def, const glm::vec2& value, const PointScaleAE& scale) {
    def.x_value = ToFixed(Divide(value.x, scale.first, "point"), "point");
    def.y_value = ToFixed(Divide(value.y, scale.second, "point"), "point");
}

glm::vec3 Point3FromHostAE(const PF_Point3DDef& def, const PointScaleAE& scale) {
    // The 3D point is a plain double with no fixed point, and z uses the same scale as x.
    return {static_cast<float>(def.x_value * scale.first), static_cast<float>(def.y_value * scale.second),
            static_cast<float>(def.z_value * scale.first)};
}

void Point3ToHostAE(PF_Point3DDef& def, const glm::vec3& value, const PointScaleAE& scale) {
    def.x_value = Divide(value.x, scale.first, "point");
    def.y_value = Divide(value.y, scale.second, "point");
    def.z_value = Divide(value.z, scale.first, "point");
}

glm::vec3 ColorFromHostAE(const PF_ColorDef& def) {
    return {def.value.red / 255.0f, def.value.green / 255.0f, def.value.blue / 255.0f};
}

void ColorToHostAE(PF_ColorDef& def, const glm::vec3& value) {
    def.value.red = ToByte(value.x);
    def.value.green = ToByte(value.y);
    def.value.blue = ToByte(value.z);
}

// Host popups count from 1: host value 1 is choice 0, and choice 2 is written as 3.
int PopupFromHostAE(const PF_PopupDef& def) { return def.value - 1; }

void PopupToHostAE(PF_PopupDef& def, int choice) { def.value = choice + 1; }

// Any non-zero host value reads as checked.
bool CheckboxFromHostAE(const PF_CheckBoxDef& def) { return def.value != 0; }

void CheckboxToHostAE(PF_CheckBoxDef& def, bool value) { def.value = value ? 1 : 0; }

}  // namespace nq
