// The default values of freshly read descriptions.

#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include "ParameterJSON.h"

#include <array>
#include <numbers>
#include <optional>

namespace nq {

namespace {

using nlohmann::json;
using detail::RequiredKey;
using detail::ValueOr;

// Converts the degree values of the description into the radians the getters hold; 90 becomes
// about 1.5708.
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// One camera preset: the JSON key that enables it and its Point3 default for DaVinci, for Nuke and
// for any other host.
struct CameraDefault {
    const char* key;
    glm::vec3 davinci;
    glm::vec3 nuke;
    glm::vec3 other;
};

// The first true key in this order gives a Point3 its default.
constexpr std::array<CameraDefault, 8> kCameraDefaults = {{
    {"defaultCameraOffset", {0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}},
    {"defaultCameraPosition", {0, 0, 1}, {0, 0, 1}, {0, 0, 0}},
    {"defaultRightCameraPosition", {1, 0, 0}, {-2, 0, 0}, {0, 0, 0}},
    {"defaultLeftCameraPosition", {-1, 0, 0}, {2, 0, 0}, {0, 0, 0}},
    {"defaultTopCameraPosition", {0, 1, 0}, {0, 2, 0}, {0, 0, 0}},
    {"defaultBottomCameraPosition", {0, -1, 0}, {0, -2, 0}, {0, 0, 0}},
    {"defaultFrontCameraPosition", {0, 0, 1}, {0, 0, 2}, {0, 0, 0}},
    {"defaultBackCameraPosition", {0, 0, -1}, {0, 0, -2}, {0, 0, 0}},
}};

// Missing components default to 0, so an entry that has only defaultY set to 2 gives (0, 2, 0).
glm::vec3 ReadXYZ(const json& entry) {
    return {ValueOr<float>(entry, "defaultX", 0.0f), ValueOr<float>(entry, "defaultY", 0.0f),
            ValueOr<float>(entry, "defaultZ", 0.0f)};
}

// For example, when both defaultCameraPosition and defaultBackCameraPosition are true, Nuke gets
// (0, 0, 1) because that key comes first. When no preset key is true, the entry's defaultX/Y/Z are
// used.
glm::vec3 ReadPoint3Default(HostEditor host, const json& entry) {
    std::optional<glm::vec3> chosen;
    for (const auto& camera : kCameraDefaults) {
        // Every key is read (and so type-checked), the first true one wins.
        const bool set = ValueOr<bool>(entry, camera.key, false);
        if (set && !chosen) {
            chosen = host == HostEditor::DaVinci ? camera.davinci
                     : host == HostEditor::Nuke  ? camera.nuke
                                                 : camera.other;
        }
    }
    return chosen ? *chosen : ReadXYZ(entry);
}

}  // namespace

// Angle defaults are written in degrees, as the host shows them, and are
// stored in radians: the unit every getter answers and every setter takes,
// so that defining, resetting to defaults and packing see the same angle.
void StoreParameterDefault(ParameterDefaultValueGetter& getter, HostEditor host,
                           const ParameterDescription& description, const json& entry) {
    // Stores the default by control type. Values go in as written, except for angles, which are
    // converted to radians; percent scaling is left to the getter's reads.
    const int32_t index = description.mIndex;
    switch (description.mControl) {
    case ParameterControlType::IntSlider: getter.SetInt(index, ValueOr<int32_t>(entry, "default", 0)); break;
    case ParameterControlType::FloatSlider: getter.SetDouble(index, ValueOr<double>(entry, "default", 0.0)); break;
    case ParameterControlType::Angle:
        getter.SetDouble(index, ValueOr<double>(entry, "default", 0.0) * kRadiansPerDegree);
        break;
    case ParameterControlType::Checkbox: getter.SetBool(index, ValueOr<bool>(entry, "default", false)); break;
    case ParameterControlType::Popup: getter.SetPopup(index, ValueOr<int32_t>(entry, "default", 0)); break;
    case ParameterControlType::Color:
        getter.SetVec3(index, {ValueOr<float>(entry, "defaultRed", 0.0f), ValueOr<float>(entry, "defaultGreen", 0.0f),
                               ValueOr<float>(entry, "defaultBlue", 0.0f)});
        break;
    case ParameterControlType::Angle3D:
        // Each of the three degree components is converted, for example (0, 90, 180) becomes about
        // (0, 1.5708, 3.1416).
        getter.SetVec3(index, ReadXYZ(entry) * static_cast<float>(kRadiansPerDegree));
        break;
    case ParameterControlType::Point2:
        // A camera offset puts the point at (0.5, 0.5) and ignores defaultX and defaultY.
        if (ValueOr<bool>(entry, "defaultCameraOffset", false)) {
            getter.SetVec2(index, {0.5f, 0.5f});
        } else {
            getter.SetVec2(index, {ValueOr<float>(entry, "defaultX", 0.0f), ValueOr<float>(entry, "defaultY", 0.0f)});
        }
        break;
    case ParameterControlType::Point3: getter.SetVec3(index, ReadPoint3Default(host, entry)); break;
    // The custom default is required and kept as JSON text, which the custom getters later hand to
    // FromJSON.
    case ParameterControlType::Custom: getter.SetCustom(index, RequiredKey(entry, "default").dump()); break;
    // Other controls store nothing, so the getter answers its zero or empty fallback for them.
    default: break;
    }
}

}  // namespace nq
