/*
 * Tests a parameters manager built from the shared getter test parameters: exporting current
 * values as JSON, resetting to defaults, importing values from JSON, and registering change and UI
 * handlers. Each test builds a manager with nqtest::MakeGetterManager and reads current values
 * through an nqtest::TestGetter. Writes are observed through RecordingSetter, which turns every
 * setter call into one text line, so a whole sequence of writes can be checked with one vector
 * comparison. The start argument picks which stretch of the group walk an operation covers, and -1
 * covers every parameter.
 */
#include "ExpectThrow.h"
#include "TestGetter.h"

#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;

// Logs every write as "<operation> <description index> <value>".
class RecordingSetter : public nq::ParameterValueSetter {
public:
    // Built over the manager whose writes are recorded, with the identity spatial values; the log
    // holds the values as the manager passes them to the Do* overrides.
    explicit RecordingSetter(const nq::ParametersManagerBase& manager)
        : ParameterValueSetter(manager, nq::SpatialValues::Identity()) {}

    // One line per write, in call order; tests compare the whole vector, so both the order and the
    // count of writes are checked.
    std::vector<std::string> mLog;

protected:
    // Uses the description index, not the id; in these test parameters it is one below the id, so
    // id 2 logs as "Double 1".
    void Note(const std::string& op, const nq::ParameterDescription& d, const std::string& value) {
        mLog.push_back(fmt::format("{} {} {}", op, d.mIndex, value));
    }
    void DoSetInt(const nq::ParameterDescription& d, int value) override { Note("Int", d, std::to_string(value)); }
    // fmt's "{}" prints the shortest form that reads back the same, so 0.25 logs as "0.25" and 1.0
    // as "1", as in "Vec3 11 0.25 0.5 1".
    void DoSetDouble(const nq::ParameterDescription& d, double value) override { Note("Double", d, fmt::format("{}", value)); }
    void DoSetVec2(const nq::ParameterDescription& d, const glm::vec2& v) override {
        Note("Vec2", d, fmt::format("{} {}", v.x, v.y));
    }
    void DoSetVec3(const nq::ParameterDescription& d, const glm::vec3& v) override {
        Note("Vec3", d, fmt::format("{} {} {}", v.x, v.y, v.z));
    }
    void DoSetBool(const nq::ParameterDescription& d, bool value) override { Note("Bool", d, value ? "true" : "false"); }
    // Path texts are not logged; only the operation and the description index are checked for
    // paths.
    void DoSetFilePath(const nq::ParameterDescription& d, const std::u16string&) override { Note("FilePath", d, ""); }
    void DoSetClipPath(const nq::ParameterDescription& d, const std::u16string&) override { Note("Clip", d, ""); }
    void DoResetFilePath(const nq::ParameterDescription& d) override { Note("ResetFilePath", d, ""); }
    void DoSetPopup(const nq::ParameterDescription& d, int choice) override { Note("Popup", d, std::to_string(choice)); }
    // Type and text are joined by one space, giving lines such as "Custom 6 Ramp " followed by the
    // ramp's JSON text.
    void DoSetCustom(const nq::ParameterDescription& d, const std::string& type, const std::string& text) override {
        Note("Custom", d, type + " " + text);
    }
};

// Collects each entry's "id" in order; at() throws when an entry has no "id", which fails the test
// instead of skipping the entry.
std::vector<int> Ids(const json& values) {
    std::vector<int> ids;
    for (const auto& value : values) {
        ids.push_back(value.at("id").get<int>());
    }
    return ids;
}

// The group walk: start -1 covers every parameter; a start at a GroupBegin
// covers that group; from inside a group with no nested group after it, the
// walk runs to the end. Skipped descriptions and valueless controls give no
// entry; values are in the framework's terms (0-based popups, fractions).
// Two entries sharing a unique id: values read back go to the first holder,
// so the second is left out of the export instead of being written for the
// first to refuse.
TEST(ManagerValuesTest, AnEntryShadowedByAnEarlierUniqueIdIsNotExported) {
    // Appends a second holder of id 2 after every shared parameter, with a checkbox default of
    // true.
    json parameters = nqtest::GetterParameters();
    parameters.push_back(nqtest::GetterEntry("Checkbox", 2, "Shadowed", {{"default", {{"value", true}}}}));
    auto manager = nqtest::MakeGetterManager(parameters);
    nqtest::TestGetter getter(*manager);
    const json all = manager->GetValuesJSON(getter, -1);
    // The list matches the unchanged manager's full walk in the next test, so the appended entry
    // adds nothing.
    EXPECT_EQ(Ids(all), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 12}));
    // Id 2 still reads the first holder's 0.25, not the appended checkbox's true.
    EXPECT_EQ(all[0], json({{"id", 2}, {"value", 0.25}}));
}

TEST(ManagerValuesTest, ValuesAsJSONOverTheGroupWalk) {
    auto manager = nqtest::MakeGetterManager();
    nqtest::TestGetter getter(*manager);
    struct Case {
        int start;
        std::vector<int> ids;
    };
    // Starting at the popup, which sits inside the group with no nested group after it, runs past
    // the group's end and so picks up id 12; ids 9 to 11 never appear from any start.
    const Case cases[] = {
        {-1, {2, 3, 4, 5, 6, 7, 8, 12}},
        {nqtest::kGroupIndex, {2, 3, 4, 5, 6, 7, 8}},
        {nqtest::kPopupIndex, {3, 4, 5, 6, 7, 8, 12}},
        {nqtest::kColorIndex, {12}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ids(manager->GetValuesJSON(getter, c.start)), c.ids) << "start " << c.start;
    }
    const json all = manager->GetValuesJSON(getter, -1);
    EXPECT_EQ(all[0], json({{"id", 2}, {"value", 0.25}}));
    // The popup exports 1, its 0-based choice.
    EXPECT_EQ(all[1], json({{"id", 3}, {"value", 1}}));
    EXPECT_EQ(all[2], json({{"id", 4}, {"value", true}}));
    EXPECT_EQ(all[3], json({{"id", 5}, {"value", {0.5, 0.25}}}));
    EXPECT_EQ(all[4], json({{"id", 6}, {"value", 7}}));
    // The ramp is exported as a JSON value equal to the parsed kRampJSON, not as a string.
    EXPECT_EQ(all[5]["value"], json::parse(nqtest::kRampJSON));
    // Index 7 holds id 12, because the full walk has eight entries.
    EXPECT_EQ(all[7], json({{"id", 12}, {"value", {0.25, 0.5, 1.0}}}));
}

TEST(ManagerValuesTest, ResetToDefaultsOverTheGroupWalk) {
    auto manager = nqtest::MakeGetterManager();
    struct Case {
        int start;
        std::vector<std::string> log;
    };
    const std::string ramp = std::string("Custom 6 Ramp ") + nqtest::kRampJSON;
    const std::string gradient = std::string("Custom 7 Gradient ") + nqtest::kGradientJSON;
    // Same coverage as the value export, given as writes: the group start stops before the color,
    // and the color start writes only the color.
    const Case cases[] = {
        {-1, {"Double 1 0.25", "Popup 2 1", "Bool 3 true", "Vec2 4 0.5 0.25", "Int 5 7", ramp, gradient, "Vec3 11 0.25 0.5 1"}},
        {nqtest::kGroupIndex, {"Double 1 0.25", "Popup 2 1", "Bool 3 true", "Vec2 4 0.5 0.25", "Int 5 7", ramp, gradient}},
        {nqtest::kColorIndex, {"Vec3 11 0.25 0.5 1"}},
    };
    for (const auto& c : cases) {
        // A fresh setter per case keeps each case's log from collecting the previous case's
        // writes.
        RecordingSetter setter(*manager);
        manager->ResetToDefaults(setter, c.start);
        EXPECT_EQ(setter.mLog, c.log) << "start " << c.start;
    }
}

TEST(ManagerValuesTest, SetValuesFromJSONPassesOverUnknownIds) {
    auto manager = nqtest::MakeGetterManager();
    RecordingSetter setter(*manager);
    // Id 999 matches no parameter and is passed over without error; id 7's object is re-serialised
    // with sorted keys, so it logs as {"keys":[],"type":0}, and the popup's 2 is forwarded
    // unchanged as choice 2.
    manager->SetValuesFromJSON(setter, json::parse(R"([{"id": 2, "value": 0.75}, {"id": 999, "value": 1},
        {"id": 3, "value": 2}, {"id": 5, "value": [0.125, 0.5]}, {"id": 7, "value": {"type": 0, "keys": []}}])"));
    // Custom values are set first: a custom value that refuses its text
    // does so before any other parameter has changed.
    EXPECT_EQ(setter.mLog, (std::vector<std::string>{R"(Custom 6 Ramp {"keys":[],"type":0})", "Double 1 0.75",
                                                     "Popup 2 2", "Vec2 4 0.125 0.5"}));
    RecordingSetter none(*manager);
    // A null document writes nothing.
    manager->SetValuesFromJSON(none, json());
    EXPECT_TRUE(none.mLog.empty());
    // A string for a parameter that takes a double throws nq::Exception.
    EXPECT_THROW(manager->SetValuesFromJSON(none, json::parse(R"([{"id": 2, "value": "text"}])")), nq::Exception);
}

TEST(ManagerValuesTest, ChangeHandlersOnePerIndex) {
    auto manager = nqtest::MakeGetterManager();
    nqtest::TestGetter getter(*manager);
    RecordingSetter setter(*manager);
    std::vector<std::string> calls;
    // Handlers are keyed by parameter index; this one records the index it is called with.
    manager->RegisterParameterChangedHandler(
        2, [&calls](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&, int32_t i) { calls.push_back("first " + std::to_string(i)); });
    // A second handler for index 2 is refused with this message, and the first one stays
    // registered.
    EXPECT_TRUE(nq::test::Throws(
        [&] {
            manager->RegisterParameterChangedHandler(
                2, [&calls](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&, int32_t) { calls.push_back("second"); });
        },
        nq::test::TextPart("UpdateUI handler for parameter 2 already registered")));
    // Index 2 calls only the first handler, with i = 2; index 3 has no handler, so nothing is
    // recorded for it.
    manager->OnParameterChanged(getter, setter, 2);
    manager->OnParameterChanged(getter, setter, 3);
    EXPECT_EQ(calls, std::vector<std::string>{"first 2"});

    // The initial properties run the UI handlers over the defaults.
    manager->RegisterUIHandler([](nq::ParameterCurrentValueGetter& values, nq::ParameterProperties& properties) {
        // The slider is shown only while the checkbox is false.
        properties.Show(nqtest::kSliderIndex, values.GetBool(nqtest::kCheckboxIndex) == false);
    });
    auto properties = manager->MakeInitialProperties();
    // The checkbox default is true, so the initial properties hide the slider; the popup has no
    // rule and stays visible.
    EXPECT_FALSE(properties->IsVisible(nqtest::kSliderIndex));
    EXPECT_TRUE(properties->IsVisible(nqtest::kPopupIndex));
}

}  // namespace
