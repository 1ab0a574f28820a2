/*
 * Checks what a ParametersManagerBase built from JSON entries answers as defaults: the default
 * value getter for each control type, the initial properties and the load failures. The
 * DefaultValues fixture loads one list of twenty entries for AE before each test. Tests address
 * those descriptions by position (0 to 19), while unique IDs are each entry's second argument.
 * Tests that need another host or other entries call the static Load or build a manager of their
 * own. Getter reads and GetLabel, Show and Enable take a position, while
 * ParameterInitialProperties::GetEntry takes a unique ID, including the sub-description IDs that
 * Angle3D and Point3 generate.
 */
#include "ParamsTestUtil.h"

#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>

#include <numbers>
#include <stdexcept>

namespace {

using namespace nqtest;
using nq::HostEditor;

// Wraps a value as {"value": value}, the form every default, range and enum key takes in these
// entries.
json V(const json& value) { return {{"value", value}}; }

// SetUp rebuilds the manager for each test, so the const_cast edits made in one test do not reach
// another.
class DefaultValues : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing comments give each entry's position. For Angle3D and Point3 the third
        // number is where their sub-description IDs start: 120 to 122 and 150 to 153, as the
        // properties test reads them back. Entry 19 is skipped for AE but is still loaded.
        manager = Load(json::array({
            Entry("SourceClip", 1, "Source"),                                                        // 0
            Entry("IntSlider", 2, "Seed", {{"displayMin", V(0)}, {"displayMax", V(9)}, {"default", V(7)}}),  // 1
            Entry("IntSlider", 3, "Bare", {{"displayMin", V(0)}, {"displayMax", V(9)}}),             // 2
            Slider(4, "Depth", {{"default", V(100)}}),                                               // 3
            Slider(5, "Alpha", {{"default", V(50)}, {"flags", {"DisplayPercent"}}}),                 // 4
            Entry("Angle", 6, "Turn", {{"default", V(90)}}),                                         // 5
            Entry("Checkbox", 7, "On", {{"default", V(true)}}),                                      // 6
            Entry("Checkbox", 8, "Off"),                                                             // 7
            Entry("Popup", 9, "Mode", {{"enum", V({"A", "B", "C"})}, {"default", V(2)}}),            // 8
            Entry("Popup", 10, "First", {{"enum", V({"A"})}}),                                       // 9
            Entry("Color", 11, "Tint", {{"defaultRed", V(1)}, {"defaultBlue", V(0.25)}}),            // 10
            Angle3D(12, "Rot", 120, {{"defaultX", V(180)}, {"defaultZ", V(-90)}}),                   // 11
            Entry("Point2", 13, "Center", {{"defaultCameraOffset", V(true)}}),                       // 12
            Entry("Point2", 14, "Corner", {{"defaultX", V(0.25)}, {"defaultY", V(0.75)}}),           // 13
            Point3(15, "Pos", 150, {{"defaultX", V(1)}, {"defaultY", V(2)}, {"defaultZ", V(3)}}),    // 14
            Entry("Custom", 16, "Ramp", {{"valueType", "Ramp"}, {"default", {{"b", 1}, {"a", {1, 2}}}}}),  // 15
            FilePath(17, "File", 17, 17),                                                            // 16
            Entry("Clip", 18, "Layer"),                                                              // 17
            Entry("GroupBegin", 19, "Group"),                                                        // 18
            Entry("Checkbox", 20, "Hidden", {{"default", V(true)}, {"skipAPI", {"AE"}}}),            // 19
        }));
    }

    // Registers the Ramp custom type before LoadDescriptions reads entry 15's valueType. Its
    // settings maker returns an empty ParameterCustomSettings with a matching deleter, and no
    // interact maker or third callback is given.
    static std::unique_ptr<nq::ParametersManagerBase> Load(const json& parameters, HostEditor host = HostEditor::AE) {
        auto loaded = std::make_unique<nq::ParametersManagerBase>();
        loaded->RegisterCustomParameterType(
            "Ramp", nullptr,
            [](nq::ParameterDescription&, const json&) {
                return nq::ParameterCustomSettingsPtr(new nq::ParameterCustomSettings,
                                                      [](nq::ParameterCustomSettings* s) { delete s; });
            },
            nullptr);
        loaded->LoadDescriptions(host, parameters);
        return loaded;
    }

    std::unique_ptr<nq::ParametersManagerBase> manager;
};

// Reads one default per control type. Missing keys read as zero: Bare without a default gives 0,
// Off gives false and First without a default picks choice 0.
TEST_F(DefaultValues, EveryControlTypeAnswersItsDefault) {
    auto& getter = manager->GetDefaultValueGetter();
    EXPECT_EQ(getter.GetInt(1), 7);
    EXPECT_EQ(getter.GetInt(2), 0);
    EXPECT_DOUBLE_EQ(getter.GetDouble(3), 100.0);
    EXPECT_DOUBLE_EQ(getter.GetDouble(4), 0.5);  // percent default read as a fraction
    EXPECT_DOUBLE_EQ(getter.GetDouble(5), std::numbers::pi / 2);  // degrees in, radians out
    EXPECT_TRUE(getter.GetBool(6));
    EXPECT_FALSE(getter.GetBool(7));
    EXPECT_EQ(getter.GetPopup(8), 2);
    EXPECT_EQ(getter.GetPopup(9), 0);
    // Red 1 and blue 0.25 are given but green is not, so green reads as 0.
    EXPECT_EQ(getter.GetVec3(10), glm::vec3(1.0f, 0.0f, 0.25f));
    // Rot's defaults are in degrees: 180 becomes pi, -90 becomes -pi/2, and the absent Y stays 0.
    const glm::vec3 rot = getter.GetVec3(11);
    EXPECT_FLOAT_EQ(rot.x, static_cast<float>(std::numbers::pi));
    EXPECT_FLOAT_EQ(rot.y, 0.0f);
    EXPECT_FLOAT_EQ(rot.z, static_cast<float>(-std::numbers::pi / 2));
    // defaultCameraOffset alone centres the point at (0.5, 0.5) without any defaultX or defaultY.
    EXPECT_EQ(getter.GetVec2(12), glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(getter.GetSerializedVec2(13), glm::vec2(0.25f, 0.75f));
    EXPECT_EQ(getter.GetVec3(14), glm::vec3(1, 2, 3));
    EXPECT_EQ(getter.GetSerializedVec3(14), glm::vec3(1, 2, 3));
    // The custom default comes back as compact JSON with its keys sorted: the entry lists b before
    // a, but the text has a first.
    EXPECT_EQ(getter.GetCustom(15), R"({"a":[1,2],"b":1})");
    // A file path, clip path and clip presence all default to empty or false, and this includes
    // the source clip at position 0.
    EXPECT_TRUE(getter.GetFilePath(16, true).empty());
    EXPECT_TRUE(getter.GetFilePaths(16, true).empty());
    EXPECT_TRUE(getter.GetClipPath(17).empty());
    EXPECT_FALSE(getter.HasClip(17));
    EXPECT_FALSE(getter.HasClip(0));
    EXPECT_EQ(getter.GetVectorPath2DQuery(), nullptr);
    EXPECT_TRUE(getter.GetBool(19));  // skipped descriptions have defaults too
    // Descriptions of another kind answer zero values, never fail.
    EXPECT_EQ(getter.GetInt(18), 0);
    EXPECT_EQ(getter.GetDouble(18), 0.0);
    EXPECT_EQ(getter.GetCustom(18), "");
    EXPECT_EQ(getter.GetVec3(18), glm::vec3(0.0f));
    // Position 20 is one past the last of the twenty descriptions, so this read throws instead of
    // answering zero.
    EXPECT_THROW(getter.GetInt(20), std::out_of_range);
}

// The description-based getters build compound defaults from the sub-descriptions or from the
// parent, depending on how the control is split.
TEST_F(DefaultValues, SubDescriptionsAnswerTheirPartOfTheParent) {
    auto& getter = manager->GetDefaultValueGetter();
    // Under AE the Angle3D is split: its components come from the x, y, z
    // sub-descriptions.
    const glm::vec3 angles = getter.GetAngle3(manager->GetDescription(11));
    EXPECT_FLOAT_EQ(angles.x, static_cast<float>(std::numbers::pi));
    EXPECT_FLOAT_EQ(angles.z, static_cast<float>(-std::numbers::pi / 2));
    // A point split as point and slider reads xy and z from the parent.
    auto& point = const_cast<nq::ParameterDescription&>(manager->GetDescription(14));
    point.GetSettings<nq::ParameterPoint3Settings>().mConfig = 1;
    EXPECT_EQ(getter.GetPoint3(point), glm::vec3(1, 2, 3));
    point.GetSettings<nq::ParameterPoint3Settings>().mConfig = 2;
    EXPECT_EQ(getter.GetPoint3(point), glm::vec3(1, 2, 3));
    // Split on the host as sliders, the point reads back whole.
    const auto sliders = Load(json::array({Point3(15, "Pos", 150, {{"defaultX", V(1)}, {"defaultZ", V(3)}})}),
                              HostEditor::FinalCut);
    EXPECT_EQ(sliders->GetDefaultValueGetter().GetVec3(0), glm::vec3(1, 0, 3));
    EXPECT_EQ(sliders->GetDefaultValueGetter().GetPoint3(sliders->GetDescription(0)), glm::vec3(1, 0, 3));
}

TEST_F(DefaultValues, PercentFlagOnASubDescriptionScalesItsComponent) {
    // The zControl sub-description carries DisplayPercent, so the parent's defaultZ of 50 reads as
    // 0.5 while the unset X and Y stay 0.
    auto percent = Load(json::array({Point3(1, "Pos", 10,
                                            {{"defaultZ", V(50)},
                                             {"zControl", Slider(14, "Pos Z", {{"flags", {"DisplayPercent"}}})}})}),
                        HostEditor::NQ);
    EXPECT_EQ(percent->GetDefaultValueGetter().GetPoint3(percent->GetDescription(0)), glm::vec3(0, 0, 0.5f));
}

// The Point3 camera keys: the first true one in table order wins, per host.
TEST(DefaultValueCameraKeys, Point3DefaultsOverHosts) {
    // Each case pairs keys with an expected vector for three columns. Columns 0 and 1 are
    // particular hosts, and column 1 uses a magnitude of 2 with left and right swapped relative to
    // column 0.
    const struct {
        json keys;
        glm::vec3 davinci, nuke, other;
    } cases[] = {
        {{{"defaultCameraOffset", V(true)}}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},
        {{{"defaultCameraOffset", V(true)}, {"defaultCameraPosition", V(true)}}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 0},
         {0.5f, 0.5f, 0}},
        {{{"defaultCameraPosition", V(true)}}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}},
        {{{"defaultRightCameraPosition", V(true)}}, {1, 0, 0}, {-2, 0, 0}, {0, 0, 0}},
        {{{"defaultLeftCameraPosition", V(true)}}, {-1, 0, 0}, {2, 0, 0}, {0, 0, 0}},
        {{{"defaultTopCameraPosition", V(true)}}, {0, 1, 0}, {0, 2, 0}, {0, 0, 0}},
        {{{"defaultBottomCameraPosition", V(true)}}, {0, -1, 0}, {0, -2, 0}, {0, 0, 0}},
        {{{"defaultFrontCameraPosition", V(true)}}, {0, 0, 1}, {0, 0, 2}, {0, 0, 0}},
        {{{"defaultBackCameraPosition", V(true)}}, {0, 0, -1}, {0, 0, -2}, {0, 0, 0}},
        {{{"defaultCameraOffset", V(false)}, {"defaultX", V(4)}, {"defaultY", V(5)}, {"defaultZ", V(6)}}, {4, 5, 6},
         {4, 5, 6}, {4, 5, 6}},
        {{{"defaultBackCameraPosition", V(true)}, {"defaultX", V(4)}}, {0, 0, -1}, {0, 0, -2}, {0, 0, 0}},
    };
    // Maps each host to its column. Four hosts share column 2, where camera position keys give the
    // zero vector while the camera offset still centres the point.
    const std::pair<HostEditor, int> hosts[] = {{HostEditor::DaVinci, 0}, {HostEditor::Nuke, 1}, {HostEditor::AE, 2},
                                                {HostEditor::OFXOther, 2}, {HostEditor::FinalCut, 2},
                                                {HostEditor::NQ, 2}};
    // Each case is loaded into a fresh manager for every host. The last two cases show that a
    // false camera key falls through to defaultX, Y and Z, while a true one ignores defaultX.
    for (const auto& c : cases) {
        for (const auto& [host, column] : hosts) {
            nq::ParametersManagerBase manager;
            manager.LoadDescriptions(host, json::array({Point3(1, "Pos", 10, c.keys)}));
            const glm::vec3 expected = column == 0 ? c.davinci : column == 1 ? c.nuke : c.other;
            EXPECT_EQ(manager.GetDefaultValueGetter().GetVec3(0), expected)
                << c.keys.dump() << " host " << static_cast<int>(host);
        }
    }
}

// Loading fails for a custom entry without "default" and for defaults of the wrong JSON type: a
// string for a checkbox, or a number for a camera key.
TEST(DefaultValueFailures, MissingCustomDefaultAndWrongTypes) {
    nq::ParametersManagerBase manager;
    manager.RegisterCustomParameterType(
        "Ramp", nullptr,
        [](nq::ParameterDescription&, const json&) {
            return nq::ParameterCustomSettingsPtr(new nq::ParameterCustomSettings,
                                                  [](nq::ParameterCustomSettings* s) { delete s; });
        },
        nullptr);
    // The failure text must name the entry R and the missing key.
    EXPECT_TRUE(Throws([&] {
                             manager.LoadDescriptions(HostEditor::AE,
                                                      json::array({Entry("Custom", 1, "R", {{"valueType", "Ramp"}})}));
                         }, TextPart("The parameter entry R lacks the key \"default\"")));
    // "yes" is a string where a bool is read, and the JSON library's type_error comes out of
    // LoadDescriptions.
    EXPECT_THROW(manager.LoadDescriptions(HostEditor::AE, json::array({Entry("Checkbox", 1, "B", {{"default", V("yes")}})})),
                 json::type_error);
    EXPECT_THROW(manager.LoadDescriptions(
                     HostEditor::AE, json::array({Point3(1, "P", 10, {{"defaultTopCameraPosition", V(1)}})})),
                 json::type_error);
}

// Initial properties start from the loaded descriptions: every description is visible and enabled,
// and labels come from names.
TEST_F(DefaultValues, InitialPropertiesStartVisibleEnabledAndNamed) {
    nq::ParameterInitialProperties properties(*manager);
    for (const auto& description : manager->GetDescriptions()) {
        EXPECT_TRUE(properties.IsVisible(description)) << description.mFullName;
        EXPECT_TRUE(properties.IsEnabled(description)) << description.mFullName;
    }
    EXPECT_EQ(properties.GetLabel(19), "Hidden");  // skipped descriptions too
    EXPECT_EQ(properties.GetLabel(3), "Depth");
    // Every sub-description has its own entry, whatever the config.
    for (const int uniqueID : {120, 121, 122, 150, 151, 152, 153}) {
        const auto& entry = properties.GetEntry(uniqueID);
        EXPECT_TRUE(entry.mVisible && entry.mEnabled) << uniqueID;
    }
    // Sub-description labels come from their own entry names: Pos X for 151 and Pos XY for 150.
    EXPECT_EQ(properties.GetEntry(151).mLabel, "Pos X");
    EXPECT_EQ(properties.GetEntry(150).mLabel, "Pos XY");
    // An Angle3D split on this host answers through its x sub-description.
    EXPECT_EQ(properties.GetLabel(11), "Rot X");
    // Hiding position 11 hides sub-entries 120 and 122 but not the parent's own entry 12.
    // IsVisible then reads false through the x sub-description.
    properties.Show(11, false);
    EXPECT_FALSE(properties.GetEntry(120).mVisible);
    EXPECT_FALSE(properties.GetEntry(122).mVisible);
    EXPECT_TRUE(properties.GetEntry(12).mVisible);
    EXPECT_FALSE(properties.IsVisible(11));
    properties.Enable(6, false);
    EXPECT_FALSE(properties.IsEnabled(6));
    properties.SetLabel(6, "Renamed");
    EXPECT_EQ(properties.GetLabel(6), "Renamed");
    // The Point3 stays one host parameter here.
    properties.Show(14, false);
    // Hiding Pos changes only the parent entry 15, and sub-entry 151 keeps its visibility.
    EXPECT_FALSE(properties.GetEntry(15).mVisible);
    EXPECT_TRUE(properties.GetEntry(151).mVisible);
}

// Three lookups throw std::out_of_range: a description whose unique ID has no entry, GetEntry with
// an unknown ID, and a position past the last description.
TEST_F(DefaultValues, InitialPropertiesFailForUnknownIds) {
    nq::ParameterInitialProperties properties(*manager);
    // A default-constructed description given ID 999, which no loaded entry uses.
    nq::ParameterDescription stranger;
    stranger.mUniqueID = 999;
    try {
        properties.IsVisible(stranger);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
    EXPECT_THROW(properties.GetEntry(999), std::out_of_range);
    EXPECT_THROW(properties.IsVisible(40), std::out_of_range);
}

// A VersionInfo entry's label is the text passed to SetVersionText, here set before loading,
// rather than the entry's name.
TEST(DefaultValueVersionLabel, VersionInfoAnswersTheVersionText) {
    nq::ParametersManagerBase manager;
    manager.SetVersionText("v1.0.0");
    manager.LoadDescriptions(HostEditor::AE, json::array({Entry("VersionInfo", 1, "Version Info")}));
    nq::ParameterInitialProperties properties(manager);
    EXPECT_EQ(properties.GetLabel(0), "v1.0.0");
}

}  // namespace
