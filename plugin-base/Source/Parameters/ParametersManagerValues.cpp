// Parameter values as JSON ({"id": uniqueID, "value": value} per
// parameter) and the reset to defaults, over a group walk.

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <nlohmann/json.hpp>
#include <utf8.h>

namespace nq {

namespace {

std::string ToUTF8(const std::u16string& text) {
    std::string result;
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::u16string ToUTF16(const std::string& text) {
    std::u16string result;
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

}  // namespace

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
        nlohmann::json value;
        switch (description.mValueType) {
        case ParameterValueType::None: break;
        case ParameterValueType::Clip: value = ToUTF8(getter.GetClipPath(i)); break;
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
                value = ToUTF8(paths.front());
            }
            break;
        }
        case ParameterValueType::Popup: value = getter.GetPopup(i); break;
        case ParameterValueType::Custom: value = nlohmann::json::parse(getter.GetCustom(i)); break;
        }
        if (!value.is_null()) {
            values.push_back({{"id", description.mUniqueID}, {"value", std::move(value)}});
        }
    }
    return values;
}

void ParametersManagerBase::SetValuesFromJSON(ParameterValueSetter& setter, const nlohmann::json& values) const {
    if (values.is_null()) {
        return;
    }
    for (const auto& element : values.get_ref<const nlohmann::json::array_t&>()) {
        const int32_t i = FindIndexByUniqueID(element.at("id").get<int32_t>());
        if (i == -1) {
            continue;
        }
        const ParameterDescription& description = mDescriptions[static_cast<size_t>(i)];
        const nlohmann::json& value = element.at("value");
        switch (description.mValueType) {
        case ParameterValueType::None: break;
        case ParameterValueType::Clip: setter.SetClipPath(i, ToUTF16(value.get<std::string>())); break;
        case ParameterValueType::FilePath: setter.SetFilePath(i, ToUTF16(value.get<std::string>())); break;
        case ParameterValueType::Int: setter.SetInt(i, value.get<int>()); break;
        case ParameterValueType::Double: setter.SetDouble(i, value.get<double>()); break;
        case ParameterValueType::Vec2:
            setter.SetSerializedVec2(i, {value.at(0).get<float>(), value.at(1).get<float>()});
            break;
        case ParameterValueType::Vec3:
            setter.SetSerializedVec3(i, {value.at(0).get<float>(), value.at(1).get<float>(), value.at(2).get<float>()});
            break;
        case ParameterValueType::Bool: setter.SetBool(i, value.get<bool>()); break;
        case ParameterValueType::Popup: setter.SetPopup(i, value.get<int>()); break;
        case ParameterValueType::Custom:
            setter.SetCustom(i, description.GetSettings<ParameterCustomSettings>().mTypeName, value.dump());
            break;
        }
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
