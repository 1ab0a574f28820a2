/*
 * Supplies fuzz targets with three pieces: a parameter manager that knows the four custom value
 * types, a description document with one parameter of each control, and a setter whose writes go
 * nowhere. MakeManager registers each custom type name with a factory that builds custom settings
 * tagged with that name. With those names registered, the Ramp and Gradient entries in
 * kDescription can be matched to a type. ParametersOf takes the parameter array out of a document.
 * NullSetter overrides only the Do hooks, each with an empty body, so no host is needed.
 */
#pragma once

// A parameter manager with the framework's custom value types registered,
// and a value setter that takes every write without a host.

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Parameters/SpatialValues.h>

namespace nqfuzz {

// One parameter of each value type, with custom defaults of each type.
inline constexpr std::string_view kDescription = R"({"parameters": [
  {"control": "GroupBegin", "uniqueID": 1, "fullName": "Group", "hint": "Group", "scriptName": "group"},
  {"control": "FloatSlider", "uniqueID": 2, "fullName": "Slider", "hint": "Slider", "scriptName": "slider", "validMin": {"value": -10}, "validMax": {"value": 10},
   "displayMin": {"value": 0}, "displayMax": {"value": 1}, "default": {"value": 0.25}},
  {"control": "Popup", "uniqueID": 3, "fullName": "Mode", "hint": "Mode", "scriptName": "mode", "enum": {"value": ["Normal", "Add", "Screen"]},
   "default": {"value": 1}},
  {"control": "Checkbox", "uniqueID": 4, "fullName": "Enabled", "hint": "Enabled", "scriptName": "enabled", "label": {"value": "On"}, "default": {"value": true}},
  {"control": "Point2", "uniqueID": 5, "fullName": "Center", "hint": "Center", "scriptName": "center", "defaultX": {"value": 0.5}, "defaultY": {"value": 0.25}},
  {"control": "IntSlider", "uniqueID": 6, "fullName": "Count", "hint": "Count", "scriptName": "count", "displayMin": {"value": 0}, "displayMax": {"value": 100},
   "default": {"value": 7}},
  {"control": "Color", "uniqueID": 7, "fullName": "Tint", "hint": "Tint", "scriptName": "tint", "defaultRed": {"value": 0.25}, "defaultGreen": {"value": 0.5},
   "defaultBlue": {"value": 1}},
  {"control": "Custom", "uniqueID": 8, "fullName": "Ramp", "hint": "Ramp", "scriptName": "ramp", "valueType": "Ramp",
   "default": {"interpolation": 1, "keys": [[0.0, 0.0], [1.0, 1.0]], "type": 0}},
  {"control": "Custom", "uniqueID": 9, "fullName": "Gradient", "hint": "Gradient", "scriptName": "gradient", "valueType": "Gradient",
   "default": {"keys": [[0.0, {"color": [0.0, 0.0, 0.0], "type": 0}], [1.0, {"color": [1.0, 0.5, 0.25], "type": 0}]]}},
  {"control": "GroupEnd", "uniqueID": 10, "fullName": "Group End", "hint": "Group End", "scriptName": "groupEnd"}
]})";

inline std::unique_ptr<nq::ParametersManagerBase> MakeManager() {
    auto manager = std::make_unique<nq::ParametersManagerBase>();
    // The loop variable is a std::string copy of each literal, so the lambda below captures its
    // own name by value and keeps it whenever the factory is called.
    for (const std::string name : {"Ramp", "Gradient", "GradientColorSpace", "VectorPath2D"}) {
        manager->RegisterCustomParameterType(
            name, {},
            [name](nq::ParameterDescription&, const nlohmann::json&) {
                // The settings carry only the type name; every registered type gets the same
                // factory body apart from that name.
                auto* settings = new nq::ParameterCustomSettings;
                settings->mTypeName = name;
                // The explicit deleter matches the plain new above.
                return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
            },
            {});
    }
    // Ownership passes to the caller; the registrations live as long as this manager.
    return manager;
}

// The parameters of a description document, as the manager's Init reads them.
inline nlohmann::json ParametersOf(const nlohmann::json& document) {
    // A document that is not an object, or lacks "parameters", yields null JSON instead of
    // reaching at(), which would throw on a missing key.
    return document.is_object() && document.contains("parameters") ? document.at("parameters") : nlohmann::json();
}

class NullSetter final : public nq::ParameterValueSetter {
public:
    // The base constructor takes the manager and spatial values; identity is passed here.
    explicit NullSetter(const nq::ParametersManagerBase& manager)
        : ParameterValueSetter(manager, nq::SpatialValues::Identity()) {}

protected:
    // Each hook ignores its arguments, so a write that reaches a hook changes nothing and cannot
    // fail there.
    void DoSetInt(const nq::ParameterDescription&, int) override {}
    void DoSetDouble(const nq::ParameterDescription&, double) override {}
    void DoSetVec2(const nq::ParameterDescription&, const glm::vec2&) override {}
    void DoSetVec3(const nq::ParameterDescription&, const glm::vec3&) override {}
    void DoSetBool(const nq::ParameterDescription&, bool) override {}
    void DoSetFilePath(const nq::ParameterDescription&, const std::u16string&) override {}
    void DoSetClipPath(const nq::ParameterDescription&, const std::u16string&) override {}
    void DoResetFilePath(const nq::ParameterDescription&) override {}
    void DoSetPopup(const nq::ParameterDescription&, int) override {}
    // Custom values arrive as two strings; both are dropped like the other writes.
    void DoSetCustom(const nq::ParameterDescription&, const std::string&, const std::string&) override {}
};

}  // namespace nqfuzz
