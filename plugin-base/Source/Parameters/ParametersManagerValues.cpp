// Parameter values as JSON ({"id": uniqueID, "value": value} per
// parameter) and the reset to defaults, over a group walk.

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <PluginBase/Exception.h>
#include <PluginBase/JsonText.h>
#include <PluginBase/UtfText.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>
#include <utf8.h>

#include "CustomValueJSON.h"

namespace nq {

std::vector<int32_t> ParametersManagerBase::WalkGroup(int32_t start) const {
    std::vector<int32_t> positions;
    int depth = 0;
    for (int32_t i = start == -1 ? 0 : start; i < GetDescriptionCount(); ++i) {
        const ParameterDescription& description = mDescriptions[static_cast<size_t>(i)];
        if (description.mHostIndex == -1) {
            continue;
        }
        if (description.mControl == ParameterControlType::GroupBegin) {
            ++depth;
        } else if (description.mControl == ParameterControlType::GroupEnd) {
            if (start != -1 && depth == 1) {
                break;
            }
            --depth;
        }
        positions.push_back(i);
    }
    return positions;
}

nlohmann::json ParametersManagerBase::GetValuesJSON(ParameterCurrentValueGetter& getter, int32_t start) const {
    nlohmann::json values = nlohmann::json::array();
    for (const int32_t i : WalkGroup(start)) {
        const ParameterDescription& description = mDescriptions[static_cast<size_t>(i)];
        // An entry whose unique id an earlier entry already holds cannot be
        // told apart when values are read back (the first holder takes them):
        // it is left out rather than written for the other one to refuse.
        if (FindIndexByUniqueID(description.mUniqueID) != i) {
            continue;
        }
        nlohmann::json value;
        switch (description.mValueType) {
        case ParameterValueType::None: break;
        case ParameterValueType::Clip: value = ToUtf8(getter.GetClipPath(i)); break;
        case ParameterValueType::Int: value = getter.GetInt(i); break;
        case ParameterValueType::Double: value = getter.GetDouble(i); break;
        case ParameterValueType::Vec2: {
            const glm::vec2 v = getter.GetSerializedVec2(i);
            value = {v.x, v.y};
            break;
        }
        case ParameterValueType::Vec3: {
            const glm::vec3 v = getter.GetSerializedVec3(i);
            value = {v.x, v.y, v.z};
            break;
        }
        case ParameterValueType::Bool: value = getter.GetBool(i); break;
        case ParameterValueType::FilePath: {
            const std::vector<std::u16string> paths = getter.GetFilePaths(i, true);
            if (!paths.empty()) {
                value = ToUtf8(paths.front());
            }
            break;
        }
        case ParameterValueType::Popup: value = getter.GetPopup(i); break;
        case ParameterValueType::Custom: value = ParseJson(getter.GetCustom(i)); break;
        }
        if (!value.is_null()) {
            values.push_back({{"id", description.mUniqueID}, {"value", std::move(value)}});
        }
    }
    return values;
}

// Values as JSON come from outside (presets, scripts, stored projects), so
// every value is read and checked before the first one is set: a refused
// document leaves every parameter as it was. Numbers are refused when they
// do not fit the stored type (int32, float) and popup choices when they name
// no choice; Int and Float slider values within the stored type but outside
// the parameter's valid range are clamped to it, as the host clamps what a
// user types, so older presets whose ranges have since narrowed still load.
void ParametersManagerBase::SetValuesFromJSON(ParameterValueSetter& setter, const nlohmann::json& values) const {
    if (values.is_null()) {
        return;
    }
    if (!values.is_array()) {
        NQ_THROW("Parameter values must be an array, but are {}", values.type_name());
    }
    // Values that were not read by ParseJson may nest any depth; the
    // library's copies and serialisation below would recurse through it.
    if (JsonDeeperThan(values, kMaxJsonDepth)) {
        NQ_THROW("Parameter values nest arrays and objects deeper than {} levels", kMaxJsonDepth);
    }
    std::vector<std::function<void()>> customs;
    std::vector<std::function<void()>> others;
    size_t position = 0;
    for (const auto& element : values.get_ref<const nlohmann::json::array_t&>()) {
        const std::string where = fmt::format("parameter value {}", position++);
        if (!element.is_object() || !element.contains("id") || !element.contains("value")) {
            NQ_THROW("The {} is {}, not an object with an \"id\" and a \"value\"", where, JsonExcerpt(element));
        }
        const int32_t id = customjson::ReadInt32(element.at("id"), "id of the " + where);
        const int32_t i = FindIndexByUniqueID(id);
        if (i == -1) {
            continue;
        }
        const ParameterDescription& description = mDescriptions[static_cast<size_t>(i)];
        const nlohmann::json& value = element.at("value");
        const std::string name = fmt::format("value of parameter {} (id {})", description.mFullName, id);
        // The library's type errors name no parameter; they are given one.
        try {
            switch (description.mValueType) {
            case ParameterValueType::None: break;
            case ParameterValueType::Clip: {
                std::u16string path = ToUtf16(value.get<std::string>());
                others.push_back([&setter, i, path = std::move(path)] { setter.SetClipPath(i, path); });
                break;
            }
            case ParameterValueType::FilePath: {
                std::u16string path = ToUtf16(value.get<std::string>());
                others.push_back([&setter, i, path = std::move(path)] { setter.SetFilePath(i, path); });
                break;
            }
            case ParameterValueType::Int: {
                int32_t number = customjson::ReadInt32(value, name);
                if (description.mControl == ParameterControlType::IntSlider) {
                    const auto& settings = description.GetSettings<ParameterIntSliderSettings>();
                    number = std::clamp(number, settings.mValidMin, std::max(settings.mValidMin, settings.mValidMax));
                }
                others.push_back([&setter, i, number] { setter.SetInt(i, number); });
                break;
            }
            case ParameterValueType::Double: {
                if (!value.is_number()) {
                    (void)value.get<double>();  // the library's type error for anything else
                }
                double number = value.get<double>();
                if (!std::isfinite(number)) {
                    NQ_THROW("The {} is {}, which is not a finite number", name, number);
                }
                if (description.mControl == ParameterControlType::FloatSlider) {
                    // Percent sliders keep their range in percent but travel
                    // as fractions.
                    const auto& settings = description.GetSettings<ParameterFloatSliderSettings>();
                    const double unit = description.HasFlag(ParameterFlag::DisplayPercent) ? 0.01 : 1.0;
                    const double low = settings.mValidMin * unit;
                    number = std::clamp(number, low, std::max(low, settings.mValidMax * unit));
                }
                others.push_back([&setter, i, number] { setter.SetDouble(i, number); });
                break;
            }
            case ParameterValueType::Vec2: {
                const glm::vec2 v(customjson::ReadFloat(value.at(0), name + " x"),
                                  customjson::ReadFloat(value.at(1), name + " y"));
                others.push_back([&setter, i, v] { setter.SetSerializedVec2(i, v); });
                break;
            }
            case ParameterValueType::Vec3: {
                const glm::vec3 v(customjson::ReadFloat(value.at(0), name + " x"),
                                  customjson::ReadFloat(value.at(1), name + " y"),
                                  customjson::ReadFloat(value.at(2), name + " z"));
                others.push_back([&setter, i, v] { setter.SetSerializedVec3(i, v); });
                break;
            }
            case ParameterValueType::Bool: {
                const bool flag = value.get<bool>();
                others.push_back([&setter, i, flag] { setter.SetBool(i, flag); });
                break;
            }
            case ParameterValueType::Popup: {
                const int32_t choice = customjson::ReadInt32(value, name);
                if (description.mControl == ParameterControlType::Popup) {
                    const auto& choices = description.GetSettings<ParameterPopupSettings>().mChoices;
                    if (choice < 0 || static_cast<size_t>(choice) >= choices.size()) {
                        NQ_THROW("The {} is {}, but the popup has the choices 0 to {}", name, choice,
                                 static_cast<int64_t>(choices.size()) - 1);
                    }
                }
                others.push_back([&setter, i, choice] { setter.SetPopup(i, choice); });
                break;
            }
            case ParameterValueType::Custom: {
                const std::string& typeName = description.GetSettings<ParameterCustomSettings>().mTypeName;
                std::string text = value.dump();
                customs.push_back([&setter, i, &typeName, text = std::move(text), name] {
                    try {
                        setter.SetCustom(i, typeName, text);
                    } catch (const std::exception& e) {
                        NQ_THROW("The {} was refused: {}", name, e.what());
                    }
                });
                break;
            }
            }
        } catch (const nlohmann::json::exception& e) {
            NQ_THROW("The {} was refused: {}", name, e.what());
        } catch (const utf8::exception& e) {
            NQ_THROW("The {} was refused: {}", name, e.what());
        }
    }
    // A custom value is read by the value itself, which leaves itself as it
    // was when it refuses its text: they go first, so that a refusal comes
    // before any other parameter is changed.
    for (const auto& set : customs) {
        set();
    }
    for (const auto& set : others) {
        set();
    }
}

void ParametersManagerBase::ResetToDefaults(ParameterValueSetter& setter, int32_t start) const {
    ParameterDefaultValueGetter& defaults = GetDefaultValueGetter();
    for (const int32_t i : WalkGroup(start)) {
        const ParameterDescription& description = mDescriptions[static_cast<size_t>(i)];
        switch (description.mValueType) {
        case ParameterValueType::None:
        case ParameterValueType::Clip: break;
        case ParameterValueType::Int: setter.SetInt(i, defaults.GetInt(i)); break;
        case ParameterValueType::Double: setter.SetDouble(i, defaults.GetDouble(i)); break;
        case ParameterValueType::Vec2: setter.SetSerializedVec2(i, defaults.GetSerializedVec2(i)); break;
        case ParameterValueType::Vec3: setter.SetSerializedVec3(i, defaults.GetSerializedVec3(i)); break;
        case ParameterValueType::Bool: setter.SetBool(i, defaults.GetBool(i)); break;
        case ParameterValueType::FilePath: setter.ResetFilePath(i); break;
        case ParameterValueType::Popup: setter.SetPopup(i, defaults.GetPopup(i)); break;
        case ParameterValueType::Custom:
            setter.SetCustom(i, description.GetSettings<ParameterCustomSettings>().mTypeName, defaults.GetCustom(i));
            break;
        }
    }
}

}  // namespace nq
