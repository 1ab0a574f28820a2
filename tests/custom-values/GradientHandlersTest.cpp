// The handlers that tie a gradient to its linked Color, Checkbox and Popup
// parameters, over recording value getters, setters and properties.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterProperties.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include "TestColors.h"

namespace nq {
namespace {

using nlohmann::json;

// Indices into the manager's descriptions, in the order of the array loaded in SetUp. Tests name
// parameters by these indices, not by their uniqueID, which runs from 1 to 6.
constexpr int32_t kGradient = 0;
constexpr int32_t kColor = 1;
constexpr int32_t kShowControl = 2;
constexpr int32_t kColorSpace = 3;
constexpr int32_t kHue = 4;
constexpr int32_t kSkippedCheckbox = 5;

// Builds one description entry with the same name in every name field. extra is merged last
// through update, so any key it shares with the base entry replaces the base value.
json Entry(const std::string& control, int uniqueID, const std::string& name, const json& extra = json::object()) {
    json entry = {{"control", control}, {"uniqueID", uniqueID}, {"fullName", name}, {"hint", name},
                  {"scriptName", name}, {"fullId", name}};
    entry.update(extra);
    return entry;
}

// Value getter that serves each parameter from the map for its type, keyed by description index.
// std::map::at throws std::out_of_range if a test reads a parameter it never filled. The Int,
// Double, Vec2, path and clip getters always return zero or empty.
class Values : public ParameterCurrentValueGetter {
public:
    explicit Values(const ParametersManagerBase& manager)
        : ParameterCurrentValueGetter(manager, SpatialValues::Identity()) {}

    std::map<int32_t, std::string> mCustom;
    std::map<int32_t, glm::vec3> mVec3;
    std::map<int32_t, bool> mBool;
    std::map<int32_t, int> mPopup;

protected:
    int DoGetInt(const ParameterDescription&) override { return 0; }
    double DoGetDouble(const ParameterDescription&) override { return 0.0; }
    glm::vec2 DoGetVec2(const ParameterDescription&) override { return {}; }
    glm::vec3 DoGetVec3(const ParameterDescription& d) override { return mVec3.at(d.mIndex); }
    bool DoGetBool(const ParameterDescription& d) override { return mBool.at(d.mIndex); }
    std::u16string DoGetFilePath(const ParameterDescription&, bool) override { return {}; }
    std::u16string DoGetClipPath(const ParameterDescription&) override { return {}; }
    bool DoHasClip(const ParameterDescription&) override { return false; }
    int DoGetPopup(const ParameterDescription& d) override { return mPopup.at(d.mIndex); }
    std::string DoGetCustom(const ParameterDescription& d) override { return mCustom.at(d.mIndex); }
};

// Value setter that records only custom writes. Every call appends (index, text) in order and
// overwrites mTypeName, so mTypeName holds the type of the last write. All other setters do
// nothing.
class Writes : public ParameterValueSetter {
public:
    explicit Writes(const ParametersManagerBase& manager) : ParameterValueSetter(manager, SpatialValues::Identity()) {}

    std::vector<std::pair<int32_t, std::string>> mCustom;
    std::string mTypeName;

protected:
    void DoSetInt(const ParameterDescription&, int) override {}
    void DoSetDouble(const ParameterDescription&, double) override {}
    void DoSetVec2(const ParameterDescription&, const glm::vec2&) override {}
    void DoSetVec3(const ParameterDescription&, const glm::vec3&) override {}
    void DoSetBool(const ParameterDescription&, bool) override {}
    void DoSetFilePath(const ParameterDescription&, const std::u16string&) override {}
    void DoSetClipPath(const ParameterDescription&, const std::u16string&) override {}
    void DoResetFilePath(const ParameterDescription&) override {}
    void DoSetPopup(const ParameterDescription&, int) override {}
    void DoSetCustom(const ParameterDescription& d, const std::string& typeName, const std::string& text) override {
        mTypeName = typeName;
        mCustom.emplace_back(d.mIndex, text);
    }
};

// Properties that report any index not yet set as visible and enabled. Every Show and Enable call
// is logged as text such as "show 1 0" or "enable 1 1", so tests can compare the exact order of
// calls.
class Properties : public ParameterProperties {
public:
    explicit Properties(const ParametersManagerBase& manager) : ParameterProperties(manager) {}

    std::map<int32_t, bool> mVisible;
    std::map<int32_t, bool> mEnabled;
    std::vector<std::string> mCalls;

protected:
    bool DoIsVisible(const ParameterDescription& d) override { return mVisible.count(d.mIndex) ? mVisible[d.mIndex] : true; }
    void DoShow(const ParameterDescription& d, bool visible) override {
        mVisible[d.mIndex] = visible;
        mCalls.push_back("show " + std::to_string(d.mIndex) + " " + (visible ? "1" : "0"));
    }
    bool DoIsEnabled(const ParameterDescription& d) override { return mEnabled.count(d.mIndex) ? mEnabled[d.mIndex] : true; }
    void DoEnable(const ParameterDescription& d, bool enabled) override {
        mEnabled[d.mIndex] = enabled;
        mCalls.push_back("enable " + std::to_string(d.mIndex) + " " + (enabled ? "1" : "0"));
    }
    std::string DoGetLabel(const ParameterDescription&) override { return {}; }
    void DoSetLabel(const ParameterDescription&, const std::string&) override {}
};

class GradientHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Custom settings factory: copies the entry's valueType into mTypeName. at() throws if an
        // entry has no valueType, and only the Gradient entry carries one. The deleter matches the
        // new above it.
        const auto settings = [](ParameterDescription&, const json& entry) {
            auto* custom = new ParameterCustomSettings;
            custom->mTypeName = entry.at("valueType").get<std::string>();
            return ParameterCustomSettingsPtr(custom, [](ParameterCustomSettings* s) { delete s; });
        };
        mManager.RegisterCustomParameterType("Gradient", nullptr, settings, nullptr);
        // Six descriptions in the order of the k constants. The Gradient entry defaults to an
        // empty object, the two Popups list three and four options, and the last Checkbox is
        // flagged Skip.
        mManager.LoadDescriptions(
            HostEditor::AE,
            json::array({Entry("Custom", 1, "Gradient", {{"valueType", "Gradient"}, {"default", {{"value", json::object()}}}}),
                         Entry("Color", 2, "Key Color"), Entry("Checkbox", 3, "Show Color"),
                         Entry("Popup", 4, "Color Space", {{"enum", {{"value", {"RGB", "Oklab", "LCh"}}}}}),
                         Entry("Popup", 5, "Hue", {{"enum", {{"value", {"Shorter", "Longer", "Increasing", "Decreasing"}}}}}),
                         Entry("Checkbox", 6, "Hidden", {{"flags", {"Skip"}}})}));
        // ParametersWithoutHostIndexAreLeftAlone relies on the Skip-flagged Checkbox having no
        // host parameter, so SetUp stops here if it has one.
        ASSERT_EQ(mManager.GetDescription(kSkippedCheckbox).mHostIndex, -1);
        // Fills every entry the getter maps are read for: the Color parameter holds green, both
        // Checkboxes are on and both Popups are 0. Tests overwrite single entries as they need.
        mValues.mVec3[kColor] = kGreen;
        mValues.mBool[kShowControl] = true;
        mValues.mBool[kSkippedCheckbox] = true;
        mValues.mPopup[kColorSpace] = 0;
        mValues.mPopup[kHue] = 0;
    }

    // Declared before the three helpers, so it is constructed first; each helper takes a reference
    // to it in its initializer.
    ParametersManagerBase mManager;
    Values mValues{mManager};
    Writes mWrites{mManager};
    Properties mProperties{mManager};
};

TEST_F(GradientHandlersTest, ColorChangeRecoloursTheSelectedKey) {
    // Keys at 0.0 red and 1.0 blue. Interact info 1 selects the second key, the one at 1.0.
    Gradient gradient(0, kRed, kBlue);
    gradient.SetInteractInfo(1);
    mValues.mCustom[kGradient] = gradient.ToJSON();
    // Reads the gradient and the Color value (green), then writes the gradient back once with only
    // the selected key recoloured and the selection kept.
    Gradient::OnColorChanged(mValues, mWrites, kGradient, kColor);
    ASSERT_EQ(mWrites.mCustom.size(), 1u);
    EXPECT_EQ(mWrites.mTypeName, "Gradient");
    // Starting from red keys makes the checks depend on what FromJSON reads.
    Gradient written(0, kRed, kRed);
    written.FromJSON(mWrites.mCustom[0].second);
    EXPECT_EQ(written.GetKeys().at(1.0f).mColor, kGreen);
    EXPECT_EQ(written.GetKeys().at(0.0f).mColor, kRed);
    EXPECT_EQ(written.GetInteractInfo(), 1);
}

TEST_F(GradientHandlersTest, ColorChangeWithoutSelectedKeyWritesNothing) {
    Gradient gradient(0, kRed, kBlue);
    // -1 selects nothing, and 5 and 2 lie past the two keys. mWrites is not cleared between
    // rounds, so the empty check covers all three.
    for (const int selection : {-1, 5, 2}) {
        gradient.SetInteractInfo(selection);
        mValues.mCustom[kGradient] = gradient.ToJSON();
        Gradient::OnColorChanged(mValues, mWrites, kGradient, kColor);
    }
    EXPECT_TRUE(mWrites.mCustom.empty());
}

TEST_F(GradientHandlersTest, ColorControlFollowsCheckboxAndSelection) {
    Gradient gradient(0, kRed, kBlue);
    mValues.mCustom[kGradient] = gradient.ToJSON();
    // With no key selected and the Checkbox on, the Color control is shown but disabled.
    Gradient::UpdateColorControlUI(mValues, mProperties, kGradient, kColor, kShowControl);
    EXPECT_EQ(mProperties.mCalls, (std::vector<std::string>{"show 1 1", "enable 1 0"}));
    gradient.SetInteractInfo(0);
    mValues.mCustom[kGradient] = gradient.ToJSON();
    mProperties.mCalls.clear();
    Gradient::UpdateColorControlUI(mValues, mProperties, kGradient, kColor, kShowControl);
    // Selecting key 0 enables the control.
    EXPECT_EQ(mProperties.mCalls, (std::vector<std::string>{"show 1 1", "enable 1 1"}));
    mValues.mBool[kShowControl] = false;
    mProperties.mCalls.clear();
    Gradient::UpdateColorControlUI(mValues, mProperties, kGradient, kColor, kShowControl);
    // With the Checkbox off, the control is hidden and no Enable call follows.
    EXPECT_EQ(mProperties.mCalls, (std::vector<std::string>{"show 1 0"}));
}

TEST_F(GradientHandlersTest, ColourSpaceControlsFollowTheGradient) {
    GradientColorSpace value(0, kRed, kBlue);
    mValues.mCustom[kGradient] = value.ToJSON();
    mValues.mPopup[kColorSpace] = 1;
    // Calls come in a fixed order: the Color Space popup, the Checkbox, the Hue popup, then the
    // Color control and its enablement. With Color Space at 1 the Hue popup is hidden.
    GradientColorSpace::UpdateControlsUI(mValues, mProperties, kGradient, kColor, kShowControl, kColorSpace, kHue);
    EXPECT_EQ(mProperties.mCalls,
              (std::vector<std::string>{"show 3 1", "show 2 1", "show 4 0", "show 1 1", "enable 1 0"}));

    mValues.mPopup[kColorSpace] = 2;
    value.SetInteractInfo(1);
    mValues.mCustom[kGradient] = value.ToJSON();
    mProperties.mCalls.clear();
    // Color Space at 2 shows the Hue popup, and the key selection enables the Color control.
    GradientColorSpace::UpdateControlsUI(mValues, mProperties, kGradient, kColor, kShowControl, kColorSpace, kHue);
    EXPECT_EQ(mProperties.mCalls,
              (std::vector<std::string>{"show 3 1", "show 2 1", "show 4 1", "show 1 1", "enable 1 1"}));

    // Hiding the Gradient hides all four linked controls and skips the Enable call.
    mProperties.mVisible[kGradient] = false;
    mProperties.mCalls.clear();
    GradientColorSpace::UpdateControlsUI(mValues, mProperties, kGradient, kColor, kShowControl, kColorSpace, kHue);
    EXPECT_EQ(mProperties.mCalls, (std::vector<std::string>{"show 3 0", "show 2 0", "show 4 0", "show 1 0"}));
}

TEST_F(GradientHandlersTest, ParametersWithoutHostIndexAreLeftAlone) {
    mValues.mCustom[kGradient] = GradientColorSpace(0, kRed, kBlue).ToJSON();
    // The show-control Checkbox has no host parameter: neither it nor the
    // Color parameter behind it is touched beyond hiding the colour.
    GradientColorSpace::UpdateControlsUI(mValues, mProperties, kGradient, kColor, kSkippedCheckbox, kColorSpace,
                                         kHue);
    // No call names index 5 and no Enable call follows, even though the skipped Checkbox reads
    // true from SetUp.
    EXPECT_EQ(mProperties.mCalls, (std::vector<std::string>{"show 3 1", "show 4 0", "show 1 0"}));
}

TEST_F(GradientHandlersTest, ColourSpaceColorChangeBakesThenRecolours) {
    // Two flat gradients, one red and one blue. mid is their halfway interpolation, cast back by
    // reference, which would throw std::bad_cast if Interpolate returned another type.
    const GradientColorSpace a(0, kRed, kRed);
    const GradientColorSpace b(0, kBlue, kBlue);
    GradientColorSpace mid = dynamic_cast<const GradientColorSpace&>(*a.Interpolate(b, 0.5));
    mid.SetInteractInfo(0);
    mValues.mCustom[kGradient] = mid.ToJSON();
    mValues.mPopup[kColorSpace] = 7;  // maps to Oklab
    // Expects one write of type GradientColorSpace with the interpolation mode off, key 0 set to
    // the green Color value, and the selection kept.
    GradientColorSpace::OnColorChanged(mValues, mWrites, kGradient, kColor, kColorSpace, kHue);
    ASSERT_EQ(mWrites.mCustom.size(), 1u);
    EXPECT_EQ(mWrites.mTypeName, "GradientColorSpace");
    GradientColorSpace written(0, kRed, kRed);
    written.FromJSON(mWrites.mCustom[0].second);
    EXPECT_FALSE(written.GetInterpolationMode());
    EXPECT_EQ(written.GetKeys().at(0.0f).mColor, kGreen);
    // The other key carries the baked mix of red and blue.
    const glm::vec3 baked = written.GetKeys().at(1.0f).mColor;
    EXPECT_NEAR(baked.r, 0.5f, 1e-5f);
    EXPECT_NEAR(baked.b, 0.5f, 1e-5f);
    EXPECT_EQ(written.GetInteractInfo(), 0);

    mWrites.mCustom.clear();
    // With no selection nothing is written, not even the baked mix.
    mid.SetInteractInfo(-1);
    mValues.mCustom[kGradient] = mid.ToJSON();
    GradientColorSpace::OnColorChanged(mValues, mWrites, kGradient, kColor, kColorSpace, kHue);
    EXPECT_TRUE(mWrites.mCustom.empty());
}

}  // namespace
}  // namespace nq
