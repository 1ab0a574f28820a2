/*
 * The index constants give each entry's position in the array GetterParameters returns; the
 * uniqueIDs run one higher. MakeGetterManager registers the "Ramp" and "Gradient" custom types and
 * then loads that array for the AE host. TestGetter copies the manager's default values into
 * itself at construction and answers reads from them. Once mFail is set, each later double read
 * throws.
 */
#pragma once

// A small parameter list with one parameter of each value type the packer
// and the script getter read, and a getter over its defaults that can be
// made to fail.

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <atomic>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace nqtest {

// These are array positions, not uniqueIDs: kSliderIndex is 1 while its entry's uniqueID is 2.
inline constexpr int kGroupIndex = 0;
inline constexpr int kSliderIndex = 1;
inline constexpr int kPopupIndex = 2;
inline constexpr int kCheckboxIndex = 3;
inline constexpr int kPointIndex = 4;
inline constexpr int kIntIndex = 5;
inline constexpr int kRampIndex = 6;
inline constexpr int kGradientIndex = 7;
inline constexpr int kGroupEndIndex = 8;
// The entries at 9 and 10 carry skipAPI with "AE", the host MakeGetterManager loads for.
inline constexpr int kSkippedSliderIndex = 9;
inline constexpr int kSkippedRampIndex = 10;
inline constexpr int kColorIndex = 11;

// Parsed as the default of both Ramp entries.
inline constexpr const char* kRampJSON = R"({"interpolation":1,"keys":[[0.0,0.0],[1.0,1.0]],"type":0})";
// The end key's colour differs in each channel, so a test can tell red, green and blue apart.
inline constexpr const char* kGradientJSON =
    R"({"keys":[[0.0,{"color":[0.0,0.0,0.0],"type":0}],[1.0,{"color":[1.0,0.5,0.25],"type":0}]]})";

// Builds the same entry as Entry in ParamsTestUtil.h, minus the fullId key.
inline nlohmann::json GetterEntry(const std::string& control, int uniqueID, const std::string& name,
                                  const nlohmann::json& extra = nlohmann::json::object()) {
    nlohmann::json entry = {{"control", control}, {"uniqueID", uniqueID}, {"fullName", name}, {"hint", name},
                            {"scriptName", name}};
    for (const auto& [key, value] : extra.items()) {
        entry[key] = value;
    }
    return entry;
}

inline nlohmann::json GetterParameters() {
    using nlohmann::json;
    // range is copied into slider, skipped and integer. Each copy then adds its own default or
    // skipAPI key, leaving the shared range unchanged.
    const json range = {{"displayMin", {{"value", 0}}}, {"displayMax", {{"value", 1}}}};
    json slider = range;
    slider["default"] = {{"value", 0.25}};
    // skipped starts as a copy of slider, so the two sliders differ only in skipAPI, name and ID.
    json skipped = slider;
    skipped["skipAPI"] = {"AE"};
    json integer = range;
    integer["default"] = {{"value", 7}};
    return json::array({
        GetterEntry("GroupBegin", 1, "Group"),
        GetterEntry("FloatSlider", 2, "Slider", slider),
        GetterEntry("Popup", 3, "Mode", {{"enum", {{"value", {"Normal", "Add", "Screen"}}}}, {"default", {{"value", 1}}}}),
        GetterEntry("Checkbox", 4, "Enabled", {{"label", {{"value", "On"}}}, {"default", {{"value", true}}}}),
        GetterEntry("Point2", 5, "Center", {{"defaultX", {{"value", 0.5}}}, {"defaultY", {{"value", 0.25}}}}),
        GetterEntry("IntSlider", 6, "Count", integer),
        GetterEntry("Custom", 7, "Ramp", {{"valueType", "Ramp"}, {"default", json::parse(kRampJSON)}}),
        GetterEntry("Custom", 8, "Gradient", {{"valueType", "Gradient"}, {"default", json::parse(kGradientJSON)}}),
        GetterEntry("GroupEnd", 9, "Group End"),
        GetterEntry("FloatSlider", 10, "Other Host Slider", skipped),
        GetterEntry("Custom", 11, "Other Host Ramp",
                    {{"valueType", "Ramp"}, {"default", json::parse(kRampJSON)}, {"skipAPI", {"AE"}}}),
        GetterEntry("Color", 12, "Tint",
                    {{"defaultRed", {{"value", 0.25}}}, {"defaultGreen", {{"value", 0.5}}}, {"defaultBlue", {{"value", 1}}}}),
    });
}

// The settings factory ignores the description and JSON it receives. It returns settings that
// carry only the type name, with a deleter matching the new.
inline void RegisterTestCustomType(nq::ParametersManagerBase& manager, const std::string& name) {
    manager.RegisterCustomParameterType(
        name, {},
        [name](nq::ParameterDescription&, const nlohmann::json&) {
            auto* settings = new nq::ParameterCustomSettings;
            settings->mTypeName = name;
            return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
        },
        {});
}

// Custom types are registered before LoadDescriptions because the entries at 6, 7 and 10 name Ramp
// or Gradient as their valueType.
inline std::unique_ptr<nq::ParametersManagerBase> MakeGetterManager(const nlohmann::json& parameters = GetterParameters()) {
    auto manager = std::make_unique<nq::ParametersManagerBase>();
    RegisterTestCustomType(*manager, "Ramp");
    RegisterTestCustomType(*manager, "Gradient");
    manager->LoadDescriptions(nq::HostEditor::AE, parameters);
    return manager;
}

// Answers with the defaults; with mFail set, every double read fails.
class TestGetter : public nq::ParameterDefaultValueGetter {
public:
    explicit TestGetter(const nq::ParametersManagerBase& manager) : ParameterDefaultValueGetter(manager) {
        // The manager's own default getter holds the values; copy them in.
        auto& defaults = manager.GetDefaultValueGetter();
        // Every index is visited in order, and each value is copied with the setter matching its
        // value type.
        for (int32_t i = 0; i < manager.GetDescriptionCount(); ++i) {
            const auto& description = manager.GetDescription(i);
            // Skipped descriptions get no copied value.
            if (description.IsSkipped()) {
                continue;
            }
            switch (description.mValueType) {
            case nq::ParameterValueType::Int: SetInt(i, defaults.GetInt(i)); break;
            case nq::ParameterValueType::Double: SetDouble(i, defaults.GetDouble(i)); break;
            // Vec2 and Vec3 are copied through the serialized getters.
            case nq::ParameterValueType::Vec2: SetVec2(i, defaults.GetSerializedVec2(i)); break;
            case nq::ParameterValueType::Vec3: SetVec3(i, defaults.GetSerializedVec3(i)); break;
            case nq::ParameterValueType::Bool: SetBool(i, defaults.GetBool(i)); break;
            case nq::ParameterValueType::Popup: SetPopup(i, defaults.GetPopup(i)); break;
            case nq::ParameterValueType::Custom: SetCustom(i, defaults.GetCustom(i)); break;
            // Any other value type is left unset.
            default: break;
            }
        }
    }

    // Being atomic, the flag can be flipped on one thread while another reads through the getter.
    std::atomic<bool> mFail{false};

protected:
    // Only double reads can fail; int, bool, popup, vector and custom reads pass through
    // untouched. The thrown message names the description's index.
    double DoGetDouble(const nq::ParameterDescription& description) override {
        if (mFail) {
            NQ_THROW("Test getter failure for {}", description.mIndex);
        }
        return ParameterDefaultValueGetter::DoGetDouble(description);
    }
};

}  // namespace nqtest
