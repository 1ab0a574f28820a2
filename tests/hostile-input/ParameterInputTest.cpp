// Hostile parameter input: the parameter description, values as JSON,
// custom values from JSON and from flattened bytes, and the packer's layout.
// Numbers that do not fit the stored type are refused with the value's name
// and the number; values outside a parameter's valid range are clamped
// (sliders) or refused (popups); a refused input changes nothing.

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/GlmJson.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterPacker.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Parameters/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "NestedJson.h"

namespace {

using nlohmann::json;
using nq::test::Nested;
using testing::HasSubstr;

// Returns the message of an nq::Exception thrown by f. Any other std::exception is prefixed so
// that a check for a substring of the expected message fails. "no exception" is returned when f
// returns normally. Throws of other types propagate.
std::string Thrown(const std::function<void()>& f) {
    try {
        f();
    } catch (const nq::Exception& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("not an nq::Exception: ") + e.what();
    }
    return "no exception";
}

// Builds one parameter entry. The name is used for fullName, hint and scriptName alike, and the
// messages quote it. Keys in extra are added after the base keys and replace any base key of the
// same name.
json Entry(const std::string& control, json uniqueID, const std::string& name, const json& extra = json::object()) {
    json entry = {{"control", control}, {"uniqueID", std::move(uniqueID)}, {"fullName", name}, {"hint", name},
                  {"scriptName", name}};
    for (const auto& [key, value] : extra.items()) {
        entry[key] = value;
    }
    return entry;
}

// Registers the custom type "Ramp". Its settings factory returns new settings named "Ramp",
// together with a deleter that deletes them.
void RegisterRamp(nq::ParametersManagerBase& manager) {
    manager.RegisterCustomParameterType(
        "Ramp", {},
        [](nq::ParameterDescription&, const json&) {
            auto* settings = new nq::ParameterCustomSettings;
            settings->mTypeName = "Ramp";
            return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
        },
        {});
}

// The parameters used by the value tests, by id: Depth 1 (valid -1..10), Count 2 (-5..5), Mode 3
// (three choices), Enabled 4, Center 5, Tint 6, Falloff 7 (Ramp), and Threshold 8 (1..99 with
// DisplayPercent). Threshold is listed second, so ids are not in order.
json Parameters() {
    // The three sliders copy this display range and then add their own valid range.
    const json range = {{"displayMin", {{"value", 0}}}, {"displayMax", {{"value", 10}}}};
    json depth = range;
    depth["validMin"] = {{"value", -1}};
    depth["validMax"] = {{"value", 10}};
    json count = range;
    count["validMin"] = {{"value", -5}};
    count["validMax"] = {{"value", 5}};
    json threshold = range;
    threshold["validMin"] = {{"value", 1}};
    threshold["validMax"] = {{"value", 99}};
    threshold["flags"] = {"DisplayPercent"};
    return json::array({
        Entry("FloatSlider", 1, "Depth", depth),
        Entry("FloatSlider", 8, "Threshold", threshold),
        Entry("IntSlider", 2, "Count", count),
        Entry("Popup", 3, "Mode", {{"enum", {{"value", {"Normal", "Add", "Screen"}}}}}),
        Entry("Checkbox", 4, "Enabled"),
        Entry("Point2", 5, "Center"),
        Entry("Color", 6, "Tint"),
        Entry("Custom", 7, "Falloff",
              {{"valueType", "Ramp"}, {"default", {{"type", 0}, {"interpolation", 1}, {"keys", json::array()}}}}),
    });
}

// Ramp is registered before the descriptions are loaded because the Custom entry's valueType names
// it.
std::unique_ptr<nq::ParametersManagerBase> MakeManager(const json& parameters = Parameters()) {
    auto manager = std::make_unique<nq::ParametersManagerBase>();
    RegisterRamp(*manager);
    manager->LoadDescriptions(nq::HostEditor::AE, parameters);
    return manager;
}

// Records what reaches the host; the custom value is a ramp that reads its
// text as the host's copy would, refusing it whole.
class RecordingSetter final : public nq::ParameterValueSetter {
public:
    // The base setter is given the composition's spatial values.
    explicit RecordingSetter(const nq::ParametersManagerBase& manager)
        : ParameterValueSetter(manager, mSpatial) {}

    // One "fullName value" string per call that reaches the host, in call order.
    std::vector<std::string> mLog;
    // Receives every custom value. The tests compare it with a copy taken before the call.
    nq::Ramp mRamp{0, 0.25f, 0.75f};

protected:
    void DoSetInt(const nq::ParameterDescription& d, int v) override { Log(d, fmt::format("{}", v)); }
    void DoSetDouble(const nq::ParameterDescription& d, double v) override { Log(d, fmt::format("{}", v)); }
    void DoSetVec2(const nq::ParameterDescription& d, const glm::vec2& v) override {
        Log(d, fmt::format("{} {}", v.x, v.y));
    }
    void DoSetVec3(const nq::ParameterDescription& d, const glm::vec3& v) override {
        Log(d, fmt::format("{} {} {}", v.x, v.y, v.z));
    }
    void DoSetBool(const nq::ParameterDescription& d, bool v) override { Log(d, v ? "true" : "false"); }
    void DoSetFilePath(const nq::ParameterDescription& d, const std::u16string&) override { Log(d, "path"); }
    void DoSetClipPath(const nq::ParameterDescription& d, const std::u16string&) override { Log(d, "clip"); }
    void DoResetFilePath(const nq::ParameterDescription& d) override { Log(d, "reset"); }
    void DoSetPopup(const nq::ParameterDescription& d, int v) override { Log(d, fmt::format("{}", v)); }
    // If FromJSON throws, Log is never reached, so a refused ramp leaves no log entry. An accepted
    // ramp is logged as its own ToJSON text, not as the input text.
    void DoSetCustom(const nq::ParameterDescription& d, const std::string&, const std::string& text) override {
        mRamp.FromJSON(text);
        Log(d, mRamp.ToJSON());
    }

private:
    // For example, Count set to 5 is logged as "Count 5".
    void Log(const nq::ParameterDescription& d, const std::string& value) {
        mLog.push_back(d.mFullName + " " + value);
    }
    // Spatial values of a 1920 x 1080 composition.
    nq::SpatialValues mSpatial = nq::SpatialValues::ForComposition(1920, 1080);
};

// --- Values as JSON ---------------------------------------------------------

// Values whose entry for the ramp (id 7) holds `value`.
std::string RampValue(const std::string& value) {
    // For example, RampValue("[]") gives [{"id": 7, "value": []}]. The outer array and the entry
    // object take two of the 512 nesting levels before the value starts.
    return R"([{"id": 7, "value": )" + value + "}]";
}

struct ValuesCase {
    const char* what;
    std::string values;
    // Empty means the document must be accepted and must log exactly Enabled true followed by log.
    std::string error;  // part of the message; empty: accepted
    std::vector<std::string> log;
};

TEST(HostileParameterValues, OutOfRangeValuesAreClampedOrRefusedAsADocument) {
    const ValuesCase cases[] = {
        // Sliders clamp into their valid range; stored projects keep loading.
        {"float far above its maximum", R"([{"id": 1, "value": 1e300}])", "", {"Depth 10"}},
        {"float below its minimum", R"([{"id": 1, "value": -7.5}])", "", {"Depth -1"}},
        {"int above its maximum", R"([{"id": 2, "value": 99}])", "", {"Count 5"}},
        // A percent slider's range is in percent, its value a fraction.
        {"percent slider within its range", R"([{"id": 8, "value": 0.5}])", "", {"Threshold 0.5"}},
        {"percent slider above its range", R"([{"id": 8, "value": 1.5}])", "", {"Threshold 0.99"}},
        {"percent slider below its range", R"([{"id": 8, "value": 0}])", "", {"Threshold 0.01"}},
        {"int below its minimum", R"([{"id": 2, "value": -2147483648}])", "", {"Count -5"}},
        {"int with a fraction truncates", R"([{"id": 2, "value": 3.9}])", "", {"Count 3"}},
        {"last popup choice", R"([{"id": 3, "value": 2}])", "", {"Mode 2"}},
        // Numbers that do not fit the stored type, popups naming no choice.
        {"int of 1e300", R"([{"id": 2, "value": 1e300}])",
         "The value of parameter Count (id 2) is 1e+300, which does not fit a 32-bit integer", {}},
        {"int of 2^31", R"([{"id": 2, "value": 2147483648}])",
         "The value of parameter Count (id 2) is 2147483648, which does not fit a 32-bit integer", {}},
        {"popup choice 99 of 3", R"([{"id": 3, "value": 99}])",
         "The value of parameter Mode (id 3) is 99, but the popup has the choices 0 to 2", {}},
        {"negative popup choice", R"([{"id": 3, "value": -1}])",
         "The value of parameter Mode (id 3) is -1, but the popup has the choices 0 to 2", {}},
        {"popup of 1e300", R"([{"id": 3, "value": 1e300}])",
         "The value of parameter Mode (id 3) is 1e+300, which does not fit a 32-bit integer", {}},
        {"point beyond float", R"([{"id": 5, "value": [1, 1e39]}])",
         "The value of parameter Center (id 5) y is 1e+39, which does not fit a 32-bit float", {}},
        {"colour beyond float", R"([{"id": 6, "value": [-1e300, 0, 0]}])",
         "The value of parameter Tint (id 6) x is -1e+300, which does not fit a 32-bit float", {}},
        {"id of 1e300", R"([{"id": 1e300, "value": 1}])",
         "The id of the parameter value 1 is 1e+300, which does not fit a 32-bit integer", {}},
        {"id of -2^63", R"([{"id": -9223372036854775808, "value": 1}])",
         "The id of the parameter value 1 is -9223372036854775808, which does not fit a 32-bit integer", {}},
        {"wrong type", R"([{"id": 4, "value": "yes"}])",
         "The value of parameter Enabled (id 4) was refused: [json.exception.type_error.302] type must be boolean, "
         "but is string", {}},
        {"no value", R"([{"id": 4}])", R"(The parameter value 1 is {"id":4}, not an object with an "id" and a "value")", {}},
        {"not an array", R"({"id": 1, "value": 2})", "Parameter values must be an array, but are object", {}},
        {"custom with a NaN-free but huge key", R"([{"id": 7, "value": {"type": 0, "interpolation": 0, "keys": [[0.5, 1e39]]}}])",
         "The value of parameter Falloff (id 7) was refused", {}},
        // Documents nested deeper than any reader takes (the library's own
        // parse reads them): refused whole before a copy or a message
        // recurses through them. The array and the entry are two levels, so
        // 510 levels of value are the deepest a document may hold.
        {"value nested 200000 arrays deep", RampValue(Nested(200000, "[", "]", "")),
         "Parameter values nest arrays and objects deeper than 512 levels", {}},
        {"value nested 200000 objects deep", RampValue(Nested(200000, "{\"a\":", "}", "1")),
         "Parameter values nest arrays and objects deeper than 512 levels", {}},
        {"value one level past the limit", RampValue(Nested(511, "[", "]", "")),
         "Parameter values nest arrays and objects deeper than 512 levels", {}},
        {"value at the limit is read, and the ramp refuses what it holds", RampValue(Nested(510, "[", "]", "")),
         "The value of parameter Falloff (id 7) was refused: [json.exception.type_error.302] type must be number", {}},
    };
    // One manager serves every case. A fresh setter per case keeps logs and ramp state from
    // carrying over between cases.
    const auto manager = MakeManager();
    for (const ValuesCase& c : cases) {
        RecordingSetter setter(*manager);
        const nq::Ramp before = setter.mRamp;
        // A good value first (so the case is value 1): a refused document
        // must not have set it.
        json values = json::parse(c.values);
        // Prepends a valid Enabled entry so that the case's own entry is value 1, as the messages
        // number it. A non-array document is left as it is, so the "not an array" case still
        // reaches the manager as an object.
        if (values.is_array()) {
            values.insert(values.begin(), json{{"id", 4}, {"value", true}});
        }
        const std::string error = Thrown([&] { manager->SetValuesFromJSON(setter, values); });
        // For example, "float far above its maximum" must log ["Enabled true", "Depth 10"]: 1e300
        // is clamped to Depth's valid maximum of 10.
        if (c.error.empty()) {
            EXPECT_EQ(error, "no exception") << c.what;
            std::vector<std::string> log = {"Enabled true"};
            log.insert(log.end(), c.log.begin(), c.log.end());
            EXPECT_EQ(setter.mLog, log) << c.what;
        } else {
            // A refused document must log nothing at all, not even the valid Enabled entry in
            // front of the failing one. The streamed front() is evaluated only when the check
            // fails, that is, only when the log is non-empty.
            EXPECT_THAT(error, HasSubstr(c.error)) << c.what;
            EXPECT_TRUE(setter.mLog.empty()) << c.what << ": " << setter.mLog.front();
            // The ramp must also be unchanged after a refusal, even though the ramp's own reader
            // is what refused the value.
            EXPECT_TRUE(setter.mRamp.Equals(before)) << c.what;
        }
    }
}

// --- The description ----------------------------------------------------------

struct DescriptionCase {
    const char* what;
    // A whole parameter array, given to MakeManager as it stands.
    json parameters;
    // Part of the message that loading must throw.
    std::string error;
};

TEST(HostileParameterDescription, IntegersBeyondInt32AreRefusedNamingTheEntry) {
    // Each variant below changes one number of a valid IntSlider or FloatSlider range so that it
    // falls outside what the stored type can hold.
    const json range = {{"displayMin", {{"value", 0}}}, {"displayMax", {{"value", 10}}}};
    json hugeMax = range;
    hugeMax["validMax"] = {{"value", 1e300}};
    json hugeDisplay = range;
    hugeDisplay["displayMin"] = {{"value", -3e9}};
    json floatDisplay = range;
    floatDisplay["precision"] = {{"value", 4294967296.0}};
    const DescriptionCase cases[] = {
        {"unique id 1e300", json::array({Entry("Checkbox", 1e300, "Big")}),
         "The key \"uniqueID\" of parameter entry Big is 1e+300, which does not fit a 32-bit integer"},
        {"unique id 2^31", json::array({Entry("Checkbox", 2147483648u, "Big")}),
         "The key \"uniqueID\" of parameter entry Big is 2147483648, which does not fit a 32-bit integer"},
        {"slider limit 1e300", json::array({Entry("IntSlider", 1, "Count", hugeMax)}),
         "The key \"validMax\" of parameter entry Count is 1e+300, which does not fit a 32-bit integer"},
        {"slider display limit", json::array({Entry("IntSlider", 1, "Count", hugeDisplay)}),
         "The key \"displayMin\" of parameter entry Count is -3000000000.0, which does not fit a 32-bit integer"},
        {"precision 2^32", json::array({Entry("FloatSlider", 1, "Depth", floatDisplay)}),
         "The key \"precision\" of parameter entry Depth is 4294967296.0, which does not fit a 32-bit integer"},
        {"point default beyond float",
         json::array({Entry("Point2", 1, "Center", {{"defaultX", {{"value", 1e300}}}})}),
         "The key \"defaultX\" of parameter entry Center is 1e+300, which does not fit a 32-bit float"},
        {"popup default beyond its choices",
         json::array({Entry("Popup", 1, "Mode", {{"enum", {{"value", {"A", "B"}}}}, {"default", {{"value", 5}}}})}),
         "The default of popup parameter Mode is 5, but the popup has the choices 0 to 1"},
        {"negative popup default",
         json::array({Entry("Popup", 1, "Mode", {{"enum", {{"value", {"A", "B"}}}}, {"default", {{"value", -1}}}})}),
         "The default of popup parameter Mode is -1, but the popup has the choices 0 to 1"},
        {"preview master index 1e300",
         json::array({Entry("ImagePreview", 1, "Preview", {{"showControlIndex", 0}, {"masterControlIndexes", {1, 1e300}}})}),
         "The element 1 of key \"masterControlIndexes\" of parameter entry Preview is 1e+300, which does not fit a "
         "32-bit integer"},
    };
    // Loading alone must throw. The manager is never used afterwards.
    for (const DescriptionCase& c : cases) {
        EXPECT_THAT(Thrown([&] { MakeManager(c.parameters); }), HasSubstr(c.error)) << c.what;
    }
}

// --- Custom values --------------------------------------------------------------

std::vector<uint8_t> RampBytes(std::vector<uint32_t> words) {
    // Writes each word little-endian, lowest byte first. For example, 0.5f (0x3F000000) becomes 00
    // 00 00 3F.
    std::vector<uint8_t> bytes;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
    }
    return bytes;
}

// As the expected messages show, the layout read back is two header words, the key count, and then
// a position and a value per key. Cut after two words, the bytes end before the count. A count of
// 0x7FFFFFFF against 20 bytes, which hold only key 0, stops before key 1's position.
TEST(HostileCustomValues, NonFiniteRampBytesAreRefusedAndTheRampKept) {
    // The bit patterns of NaN, +inf, -inf and 0.5f, placed among the words where a position or a
    // value is read.
    const uint32_t nan = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    const uint32_t inf = std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity());
    const uint32_t minusInf = std::bit_cast<uint32_t>(-std::numeric_limits<float>::infinity());
    const uint32_t half = std::bit_cast<uint32_t>(0.5f);
    const struct {
        const char* what;
        std::vector<uint32_t> words;
        std::string error;
    } cases[] = {
        {"NaN value", {0, 1, 2, 0, half, half, nan}, "the value of key 1 is nan"},
        {"infinite value", {0, 1, 1, half, inf}, "the value of key 0 is inf"},
        {"minus infinite value", {0, 1, 1, half, minusInf}, "the value of key 0 is -inf"},
        {"NaN position", {0, 1, 1, nan, half}, "the position of key 0 is nan"},
        {"infinite position", {0, 1, 2, 0, half, inf, half}, "the position of key 1 is inf"},
        {"count beyond the bytes", {0, 1, 0x7FFFFFFF, half, half}, "its 20 bytes end before the position of key 1"},
        {"cut header", {0, 1}, "its 8 bytes end before the key count"},
    };
    for (const auto& c : cases) {
        // GetType() must still return 1 after a refused read, so a read that applied some fields
        // before failing would show.
        nq::Ramp ramp(1, 0.25f, 0.75f);
        const nq::Ramp before = ramp;
        const std::vector<uint8_t> bytes = RampBytes(c.words);
        // The byte count is passed separately from the data, so the reader has to stop at the
        // count rather than trust the key count.
        EXPECT_THAT(Thrown([&] { ramp.FromBin(bytes.size(), bytes.data()); }),
                    HasSubstr("Failed to deserialize a ramp: " + c.error))
            << c.what;
        EXPECT_TRUE(ramp.Equals(before)) << c.what;
        EXPECT_EQ(ramp.GetType(), 1) << c.what;
    }
}

TEST(HostileCustomValues, JsonNumbersBeyondFloatAreRefusedWithTheirName) {
    const struct {
        const char* what;
        const char* text;
        std::string error;
    } ramps[] = {
        {"value beyond float", R"({"type":0,"interpolation":0,"keys":[[0,0],[0.5,1e39]]})",
         "The ramp key 1 value is 1e+39, which does not fit a 32-bit float"},
        {"position beyond float", R"({"type":0,"interpolation":0,"keys":[[-1e300,0]]})",
         "The ramp key 0 position is -1e+300, which does not fit a 32-bit float"},
        {"type beyond int32", R"({"type":1e300,"interpolation":0,"keys":[]})",
         "The ramp type is 1e+300, which does not fit a 32-bit integer"},
        {"interpolation beyond int32", R"({"type":0,"interpolation":-2147483649,"keys":[]})",
         "The ramp interpolation is -2147483649, which does not fit a 32-bit integer"},
    };
    // Each refused JSON text must leave the ramp equal to its state before the call.
    for (const auto& c : ramps) {
        nq::Ramp ramp(1, 0.25f, 0.75f);
        const nq::Ramp before = ramp;
        EXPECT_THAT(Thrown([&] { ramp.FromJSON(c.text); }), HasSubstr(c.error)) << c.what;
        EXPECT_TRUE(ramp.Equals(before)) << c.what;
    }

    // A valid gradient is read first, and its ToJSON text is kept. After the refused read, the
    // output must be the same text.
    nq::Gradient gradient(0, glm::vec3(0.0f), glm::vec3(1.0f));
    gradient.FromJSON(R"({"keys":[[0.5,{"color":[1,0,0],"type":0}]]})");
    const std::string kept = gradient.ToJSON();
    EXPECT_THAT(Thrown([&] { gradient.FromJSON(R"({"useOklabInsteadOfLinear":true,"keys":[[0.5,{"color":[1,1e39,0],"type":0}]]})"); }),
                HasSubstr("The gradient key 0 colour channel 1 is 1e+39, which does not fit a 32-bit float"));
    EXPECT_EQ(gradient.ToJSON(), kept);

    // For the path, only the message is checked.
    nq::VectorPath2DData path;
    EXPECT_THAT(Thrown([&] { path.FromJSON(R"({"paths":[{"closed":false,"vertices":[{"pos":[0,-1e39]}]}]})"); }),
                HasSubstr("The path point pos y is -1e+39, which does not fit a 32-bit float"));
}

TEST(HostileCustomValues, VectorComponentsBeyondFloatAreRefused) {
    // 1e300 is far beyond the float maximum of about 3.4028e38, and so is -3.5e38 below. 3.4e38
    // lies just inside the range and converts without error.
    EXPECT_THAT(Thrown([] { (void)json::parse("[1, 1e300]").get<glm::vec2>(); }),
                HasSubstr("Component 1 of a 2-component vector is 1e+300, which does not fit a 32-bit float"));
    EXPECT_THAT(Thrown([] { (void)json::parse("[-3.5e38, 0, 0]").get<glm::vec3>(); }),
                HasSubstr("Component 0 of a 3-component vector is -3.5e+38, which does not fit a 32-bit float"));
    EXPECT_EQ(json::parse("[3.4e38, -1]").get<glm::vec2>(), glm::vec2(3.4e38f, -1.0f));
}

// --- The packer's layout --------------------------------------------------------

TEST(HostileParameterPacker, LayoutNumbersBeyondInt32AreRefusedWithTheirName) {
    // One manager with the standard parameters serves every pack case.
    const auto manager = MakeManager();
    const struct {
        const char* what;
        json pack;
        std::string error;
    } cases[] = {
        {"size 1e300", {{"name", "P"}, {"sizeInBytes", 1e300}, {"members", json::array()}},
         "The size in bytes of struct P is 1e+300, which does not fit a 32-bit integer"},
        {"offset 2^40",
         {{"name", "P"}, {"sizeInBytes", 16}, {"members", {{{"name", "a"}, {"type", "Float32"}, {"offset", 1099511627776}}}}},
         "The offset of member a of struct P is 1099511627776, which does not fit a 32-bit integer"},
        {"array size -1e300",
         {{"name", "P"},
          {"sizeInBytes", 16},
          {"members", {{{"name", "a"}, {"type", "Float32"}, {"offset", 0}, {"arraySize", -1e300}}}}},
         "The array size of member a of struct P is -1e+300, which does not fit a 32-bit integer"},
        {"source parameter 1e300",
         {{"name", "P"},
          {"sizeInBytes", 16},
          {"members", {{{"name", "a"}, {"type", "Float32"}, {"offset", 0}, {"sourceParameter", 1e300}}}}},
         "The source parameter of member a of struct P is 1e+300, which does not fit a 32-bit integer"},
    };
    for (const auto& c : cases) {
        // Each case's pack is wrapped as the only entry of "packs". Constructing the packer alone
        // must throw.
        const json document = {{"packs", {c.pack}}};
        EXPECT_THAT(Thrown([&] { nq::ParameterPacker packer(*manager, document, nullptr); }), HasSubstr(c.error))
            << c.what;
    }
}

}  // namespace
