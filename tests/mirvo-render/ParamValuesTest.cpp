// Parameter values from the values file and from --set, checked against
// the host's definitions: what each kind of parameter takes, in the host's
// units, and the message for every kind of value it refuses.

#include "ParamValues.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using nlohmann::json;
using nq::tool::HostParameter;
using nq::tool::InputError;

// Popup item names joined by '|', in menu order; the messages below list them counted from 0, so
// "Sphere" is item 2 there and 3 on the host, which counts from 1.
const char kPopupNames[] = "ExtrudeSourceContours|3D Model|Sphere|Rounded Box";

// Builds a host parameter with only its index, kind, name and id set. The name is copied by
// strncpy bounded one byte short of the field, so the copy never writes the field's last byte.
HostParameter Param(PF_ParamIndex index, PF_ParamType type, const char* name, A_long id) {
    HostParameter parameter;
    parameter.index = index;
    parameter.def.param_type = type;
    std::strncpy(parameter.def.name, name, sizeof(parameter.def.name) - 1);
    parameter.def.uu.id = id;
    return parameter;
}

// The definitions most tests share. Index 0 is the input layer with id 0, then one parameter of
// each kind the conversions handle, each with id 100 plus its index (Level is index 2, id 102).
// The ranges set here are the ones refusal messages quote: 0 to 1 for Level and 0 to 10 for Count.
nq::tool::ParameterTable Table() {
    std::vector<HostParameter> parameters;
    parameters.push_back(Param(0, PF_Param_LAYER, "", 0));
    HostParameter popup = Param(1, PF_Param_POPUP, "Source Type", 101);
    // Four choices with the first chosen, counted from 1 as the host does; the item names come
    // from kPopupNames.
    popup.def.u.pd.num_choices = 4;
    popup.def.u.pd.value = 1;
    popup.def.u.pd.u.namesptr = kPopupNames;
    parameters.push_back(popup);
    HostParameter level = Param(2, PF_Param_FLOAT_SLIDER, "Level", 102);
    level.def.u.fs_d.valid_min = 0.0f;
    level.def.u.fs_d.valid_max = 1.0f;
    parameters.push_back(level);
    HostParameter count = Param(3, PF_Param_SLIDER, "Count", 103);
    count.def.u.sd.valid_min = 0;
    count.def.u.sd.valid_max = 10;
    parameters.push_back(count);
    parameters.push_back(Param(4, PF_Param_CHECKBOX, "Report Camera", 104));
    parameters.push_back(Param(5, PF_Param_COLOR, "Tint", 105));
    parameters.push_back(Param(6, PF_Param_ANGLE, "Turn", 106));
    HostParameter scale = Param(7, PF_Param_FLOAT_SLIDER, "Scale", 107);
    scale.def.u.fs_d.valid_min = 0.0f;
    scale.def.u.fs_d.valid_max = 200.0f;
    // Shown as percent: the host holds 0 to 200 while text gives a fraction, so messages state the
    // range as 0 to 2 and 1.5 is stored as 150.
    scale.def.u.fs_d.display_flags = PF_ValueDisplayFlag_PERCENT;
    parameters.push_back(scale);
    // A layer parameter after the input takes a file path rather than a host value.
    parameters.push_back(Param(8, PF_Param_LAYER, "Model File", 108));
    parameters.push_back(Param(9, PF_Param_BUTTON, "Load Model", 109));
    // A group end with an id; ById still refuses it, as the last checks of
    // UnknownNamesAndIdsListWhatTheEffectHas expect.
    parameters.push_back(Param(10, PF_Param_GROUP_END, "", 110));
    // Arbitrary data takes JSON, which reaches the effect as text.
    parameters.push_back(Param(11, PF_Param_ARBITRARY_DATA, "Ramp", 111));
    parameters.push_back(Param(12, PF_Param_POINT, "Centre", 112));
    parameters.push_back(Param(13, PF_Param_POINT_3D, "Anchor", 113));
    // A button that shows its text on its face and has no name.
    HostParameter fit = Param(14, PF_Param_BUTTON, "", 114);
    // Its name stays empty, so FindButton has to match it by this face text.
    fit.def.u.button_d.u.namesptr = "Fit Model";
    parameters.push_back(fit);
    return nq::tool::ParameterTable(std::move(parameters));
}

// Covers the conversions that succeed, first through text (--set, by name) and then through JSON
// (values file, by id).
TEST(ParamValuesTest, ValuesReachTheHostInItsUnits) {
    const auto table = Table();
    // Looks the parameter up by name, then converts the text; "test" is the input name any error
    // message would begin with.
    const auto set = [&](const std::string& name, const std::string& text) {
        return nq::tool::ValueFromText(table.ByName(name, "test"), text, "test");
    };
    // Text names an item or gives its number counted from 0. "Sphere" is item 2 and is stored as
    // 3. "0" is stored as 1, and the last item, "Rounded Box", as 4.
    EXPECT_EQ(set("Source Type", "Sphere").value->pd.value, 3);  // 1-based on the host
    EXPECT_EQ(set("Source Type", "0").value->pd.value, 1);
    EXPECT_EQ(set("Source Type", "Rounded Box").value->pd.value, 4);
    EXPECT_DOUBLE_EQ(set("Level", "0.25").value->fs_d.value, 0.25);
    // The upper bound itself is accepted.
    EXPECT_DOUBLE_EQ(set("Level", "1").value->fs_d.value, 1.0);
    EXPECT_EQ(set("Count", "10").value->sd.value, 10);
    // A checkbox takes words such as "on" and "false" and stores 1 or 0.
    EXPECT_EQ(set("Report Camera", "on").value->bd.value, 1);
    EXPECT_EQ(set("Report Camera", "false").value->bd.value, 0);
    // Channels are fractions scaled to 0..255, with alpha 255. Green 0.5 gives 127.5 and is
    // expected as 128, so the scaling rounds rather than truncates.
    const PF_Pixel tint = set("Tint", "1,0.5,0").value->cd.value;
    EXPECT_EQ((std::vector<int>{tint.alpha, tint.red, tint.green, tint.blue}), (std::vector<int>{255, 255, 128, 0}));
    // Radians in, 16.16 degrees on the host.
    EXPECT_EQ(set("Turn", "3.14159265358979").value->ad.value, 180 * 65536);
    // A percent slider takes a fraction and holds percent.
    EXPECT_DOUBLE_EQ(set("Scale", "1.5").value->fs_d.value, 150.0);
    // A layer file is not a host value. The result leaves value empty, carries the path in
    // layerFile and keeps the index (8), so the caller knows which layer it replaces.
    const auto model = set("Model File", "/models/cube.obj");
    EXPECT_FALSE(model.value.has_value());
    EXPECT_EQ(*model.layerFile, "/models/cube.obj");
    EXPECT_EQ(model.index, 8);
    // Custom values go to the effect as JSON text.
    EXPECT_EQ(*set("Ramp", R"({"keys": [0, 1]})").customText, R"({"keys":[0,1]})");

    // Points in the layer's pixels at full resolution: 2-D ones in 16.16
    // fixed point, 3-D ones as doubles.
    const PF_PointDef centre = set("Centre", "480.5,-270.25").value->td;
    // In 16.16 fixed point, 0.5 is 32768 and 0.25 is 16384. So 480.5 becomes 480×65536+32768, and
    // -270.25 is the negation of the whole fixed-point number, not a negative integer part plus a
    // positive fraction.
    EXPECT_EQ(centre.x_value, 480 * 65536 + 32768);
    EXPECT_EQ(centre.y_value, -(270 * 65536 + 16384));
    // Exponent notation is read, so 1e3 becomes 1000.0; 3-D coordinates stay doubles with no
    // fixed-point step.
    const PF_Point3DDef anchor = set("Anchor", "1000,-500.125,1e3").value->point3d_d;
    EXPECT_EQ(anchor.x_value, 1000.0);
    EXPECT_EQ(anchor.y_value, -500.125);
    EXPECT_EQ(anchor.z_value, 1000.0);
    // Point results carry the parameter's index as well.
    EXPECT_EQ(set("Anchor", "0,0,0").index, 13);

    // The JSON form: by id, typed values.
    const auto byId = [&](int64_t id, const json& value) {
        // In the values file a popup number is also counted from 0, so byId(101, 3) is stored as
        // 4.
        return nq::tool::ValueFromJson(table.ById(id, "file"), value, "file");
    };
    EXPECT_EQ(byId(101, 3).value->pd.value, 4);
    EXPECT_DOUBLE_EQ(byId(102, 0.75).value->fs_d.value, 0.75);
    EXPECT_EQ(byId(104, true).value->bd.value, 1);
    // A colour in JSON is an array of three fractions [R, G, B]; blue 1.0 becomes 255.
    EXPECT_EQ(byId(105, json::array({0.0, 0.0, 1.0})).value->cd.value.blue, 255);
    // Objects are serialised again compactly, so the text differs from the input's spacing:
    // {"keys": [0, 1]} above became {"keys":[0,1]}.
    EXPECT_EQ(*byId(111, json{{"a", 1}}).customText, R"({"a":1})");
}

// A custom value nested deeper than any reader takes, and the excerpt of it
// a message quotes.
const std::string kDeepText(65000, '[');
// The text opens 65000 arrays and never closes them, yet the expected refusal is about depth, so
// depth is checked before the end of the input is reached; the message quotes only a 64-character
// prefix followed by "...".
const std::string kDeepMessage = "parameter \"Ramp\": \"" + std::string(64, '[') +
                                 "...\" cannot be read: JSON nested deeper than 512 levels of arrays and objects (at "
                                 "byte 513)";

// One refused --set: a gtest case name, the parameter's name, the text given, and the message
// expected after "--set: ".
struct RefusedCase {
    const char* name;
    const char* parameter;
    const char* text;     // through --set
    const char* message;  // after the input's name
};

// Prints only the case name, so gtest reports a failing case by name instead of by the struct's
// raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedTextTest : public ::testing::TestWithParam<RefusedCase> {};

// Each case has to throw InputError whose text is the input name "--set: " followed by the case's
// message; a conversion that returns counts as a failure.
TEST_P(RefusedTextTest, NamesTheParameterAndTheValue) {
    const RefusedCase& c = GetParam();
    const auto table = Table();
    try {
        nq::tool::ValueFromText(table.ByName(c.parameter, "--set"), c.text, "--set");
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("--set: ") + c.message);
    }
}

// Across these cases, parsed single numbers are shown as doubles (11 appears as 11.0), while text
// that failed to parse or overflowed a double is quoted as given. Text beyond a double is out of
// range, but "inf" and "nan" are not numbers. Spaces after commas are not trimmed ("1, 2, 3" fails
// on " 2"). The name generator uses each case's name, so names must be unique gtest identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedTextTest,
    ::testing::Values(
        RefusedCase{"SliderText", "Level", "high", "parameter \"Level\": \"high\" is not a number"},
        RefusedCase{"SliderAbove", "Level", "1.5", "parameter \"Level\": 1.5 is out of range: 0 to 1"},
        RefusedCase{"SliderBelow", "Level", "-0.01", "parameter \"Level\": -0.01 is out of range: 0 to 1"},
        RefusedCase{"SliderInfinite", "Level", "inf", "parameter \"Level\": \"inf\" is not a number"},
        RefusedCase{"PercentAbove", "Scale", "2.5", "parameter \"Scale\": 2.5 is out of range: 0 to 2"},
        RefusedCase{"IntFraction", "Count", "2.5", "parameter \"Count\": 2.5 is not a whole number"},
        RefusedCase{"IntAbove", "Count", "11", "parameter \"Count\": 11.0 is out of range: 0 to 10"},
        RefusedCase{"CheckboxWord", "Report Camera", "maybe",
                    "parameter \"Report Camera\": \"maybe\" is not true or false"},
        RefusedCase{"PopupUnknownItem", "Source Type", "Cube",
                    "parameter \"Source Type\": \"Cube\" is not an item (\"ExtrudeSourceContours\", \"3D Model\", "
                    "\"Sphere\", \"Rounded Box\")"},
        RefusedCase{"PopupNumberBeyond", "Source Type", "4",
                    "parameter \"Source Type\": 4.0 is not an item: 0 to 3 (0 ExtrudeSourceContours, 1 3D Model, 2 "
                    "Sphere, 3 Rounded Box)"},
        RefusedCase{"ColorTwoChannels", "Tint", "1,0", "parameter \"Tint\": [1.0,0.0] is not a colour [R, G, B]"},
        RefusedCase{"ColorAbove", "Tint", "1,2,0",
                    "parameter \"Tint\": [1.0,2.0,0.0] is out of range: every channel from 0 to 1"},
        RefusedCase{"ColorText", "Tint", "red", "parameter \"Tint\": \"red\" is not a colour R,G,B"},
        RefusedCase{"AngleHuge", "Turn", "1000", "parameter \"Turn\": 1000.0 is out of range: more than 32767 degrees"},
        RefusedCase{"Button", "Load Model", "1",
                    "parameter \"Load Model\": \"1\" cannot be set: mirvo-render sets no button"},
        RefusedCase{"EmptyPath", "Model File", "", "parameter \"Model File\": \"\" is not a file path"},
        RefusedCase{"CustomNotJson", "Ramp", "{keys", "parameter \"Ramp\": \"{keys\" is not JSON"},
        RefusedCase{"PointOneNumber", "Centre", "480",
                    "parameter \"Centre\": \"480\" is not a point X,Y: 1 numbers instead of 2 (pixels of the layer "
                    "at full resolution)"},
        RefusedCase{"PointThreeNumbers", "Centre", "1,2,3",
                    "parameter \"Centre\": \"1,2,3\" is not a point X,Y: 3 numbers instead of 2 (pixels of the "
                    "layer at full resolution)"},
        RefusedCase{"PointNaN", "Centre", "nan,2", "parameter \"Centre\": \"nan,2\" is not a point X,Y: \"nan\" is "
                                                   "not a finite number"},
        RefusedCase{"PointBeyondFixed", "Centre", "40000,0",
                    "parameter \"Centre\": \"40000,0\" is out of range: every coordinate from -32767 to 32767"},
        RefusedCase{"Point3DTwoNumbers", "Anchor", "1,2",
                    "parameter \"Anchor\": \"1,2\" is not a 3-D point X,Y,Z: 2 numbers instead of 3 (pixels of "
                    "the layer at full resolution)"},
        RefusedCase{"Point3DEmptyPart", "Anchor", "1,,3",
                    "parameter \"Anchor\": \"1,,3\" is not a 3-D point X,Y,Z: \"\" is not a finite number"},
        RefusedCase{"Point3DInfinite", "Anchor", "1,-inf,3",
                    "parameter \"Anchor\": \"1,-inf,3\" is not a 3-D point X,Y,Z: \"-inf\" is not a finite "
                    "number"},
        // Numbers too large for a double are out of range, not "not a
        // number".
        RefusedCase{"Point3DOverflow", "Anchor", "1,1e400,3",
                    "parameter \"Anchor\": \"1,1e400,3\" is out of range: every coordinate from -10000000 to "
                    "10000000"},
        RefusedCase{"PointOverflow", "Centre", "-1e309,0",
                    "parameter \"Centre\": \"-1e309,0\" is out of range: every coordinate from -32767 to 32767"},
        RefusedCase{"SliderOverflow", "Level", "1e400", "parameter \"Level\": \"1e400\" is out of range: 0 to 1"},
        RefusedCase{"PercentOverflow", "Scale", "-1e400", "parameter \"Scale\": \"-1e400\" is out of range: 0 to 2"},
        RefusedCase{"IntOverflow", "Count", "-2e308", "parameter \"Count\": \"-2e308\" is out of range: 0 to 10"},
        RefusedCase{"AngleOverflow", "Turn", "1e400",
                    "parameter \"Turn\": \"1e400\" is out of range: more than 32767 degrees"},
        RefusedCase{"PopupOverflow", "Source Type", "1e400",
                    "parameter \"Source Type\": \"1e400\" is not an item: 0 to 3 (0 ExtrudeSourceContours, 1 3D "
                    "Model, 2 Sphere, 3 Rounded Box)"},
        RefusedCase{"ColorOverflow", "Tint", "1,1e400,0",
                    "parameter \"Tint\": \"1,1e400,0\" is out of range: every channel from 0 to 1"},
        RefusedCase{"CustomOverflow", "Ramp", R"({"keys": [[0, 1e400]]})",
                    "parameter \"Ramp\": 1e400 is out of range: larger than any double"},
        RefusedCase{"CustomDeep", "Ramp", kDeepText.c_str(), kDeepMessage.c_str()},
        RefusedCase{"Point3DFar", "Anchor", "1,2,2e7",
                    "parameter \"Anchor\": \"1,2,2e7\" is out of range: every coordinate from -10000000 to "
                    "10000000"},
        RefusedCase{"Point3DSpaced", "Anchor", "1, 2, 3",
                    "parameter \"Anchor\": \"1, 2, 3\" is not a 3-D point X,Y,Z: \" 2\" is not a finite number"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// Each kind wants its own JSON type. A string is no number even if it reads as one, 1 is no
// boolean, and a fractional popup index is no item. Points are refused in any form, with a message
// giving the --set form to use instead.
TEST(ParamValuesTest, JsonValuesOfTheWrongTypeAreRefused) {
    const auto table = Table();
    const struct {
        int64_t id;
        json value;
        const char* message;
    } cases[] = {
        {102, "0.5", "file: parameter \"Level\": \"0.5\" is not a number"},
        {104, 1, "file: parameter \"Report Camera\": 1 is not true or false"},
        {101, 1.5, "file: parameter \"Source Type\": 1.5 is not an item: 0 to 3 (0 ExtrudeSourceContours, 1 3D "
                   "Model, 2 Sphere, 3 Rounded Box)"},
        {105, json::array({1, "x", 0}), "file: parameter \"Tint\": \"x\" is not a number"},
        {108, 7, "file: parameter \"Model File\": 7 is not a file path"},
        // The effect saves some points as fractions of the composition, which
        // the host's definition does not tell apart.
        {113, json::array({1, 2, 3}),
         "file: parameter \"Anchor\": [1,2,3] cannot be set from a values file: give the 3-D point with --set "
         "\"Anchor=X,Y,Z\""},
        {112, json::array({1, 2}),
         "file: parameter \"Centre\": [1,2] cannot be set from a values file: give the point with --set "
         "\"Centre=X,Y\""},
    };
    // Each case must throw; on a failure the expected message is printed, to tell which case it
    // was.
    for (const auto& c : cases) {
        try {
            nq::tool::ValueFromJson(table.ById(c.id, "file"), c.value, "file");
            ADD_FAILURE() << c.message;
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(ParamValuesTest, UnknownNamesAndIdsListWhatTheEffectHas) {
    const auto table = Table();
    try {
        // The second argument is the input name that begins the message. The list leaves out the
        // input layer, the group end and the nameless button, whose names are empty.
        table.ByName("Colour", "--set \"Colour=1\"");
        ADD_FAILURE() << "found";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "--set \"Colour=1\": the effect has no parameter \"Colour\" (its parameters: \"Source Type\", "
                  "\"Level\", \"Count\", \"Report Camera\", \"Tint\", \"Turn\", \"Scale\", \"Model File\", \"Load "
                  "Model\", \"Ramp\", \"Centre\", \"Anchor\")");
    }
    try {
        // An unknown id gets no list of parameters, only the id.
        table.ById(999, "--values \"v.json\" entry 2");
        ADD_FAILURE() << "found";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), "--values \"v.json\" entry 2: the effect has no parameter with id 999");
    }
    // A button by the text on its face, or by its name; other kinds never.
    ASSERT_NE(table.FindButton("Fit Model"), nullptr);
    // Found by its face text, since its name is empty.
    EXPECT_EQ(table.FindButton("Fit Model")->index, 14);
    ASSERT_NE(table.FindButton("Load Model"), nullptr);
    // Found by its name when it has one.
    EXPECT_EQ(table.FindButton("Load Model")->index, 9);
    // A slider is never returned, even by its exact name. An empty text matches nothing, not even
    // the nameless button or the nameless layer and group end.
    EXPECT_EQ(table.FindButton("Level"), nullptr);
    EXPECT_EQ(table.FindButton(""), nullptr);

    // The input layer and group ends have no id to set.
    EXPECT_THROW(table.ById(0, "x"), InputError);
    EXPECT_THROW(table.ById(110, "x"), InputError);
}

// Names shared by several parameters: each is reached by the groups around
// it or by its id, and the name alone is refused naming those forms.
nq::tool::ParameterTable GroupedTable() {
    // Each parameter's index is its position and its id is 500 plus the index, so id:505 is index
    // 5. Groups nest by start and end, which puts Inner inside Transform and Scale 7 inside both.
    std::vector<HostParameter> parameters;
    const auto add = [&](PF_ParamType type, const char* name) {
        const auto index = PF_ParamIndex(parameters.size());
        parameters.push_back(Param(index, type, name, 500 + index));
    };
    add(PF_Param_LAYER, "Input");               // 0, the host's
    add(PF_Param_GROUP_START, "Distortion");    // 1
    add(PF_Param_FLOAT_SLIDER, "Scale");        // 2
    add(PF_Param_GROUP_END, "");                // 3
    add(PF_Param_GROUP_START, "Transform");     // 4
    add(PF_Param_FLOAT_SLIDER, "Scale");        // 5
    add(PF_Param_GROUP_START, "Inner");         // 6
    add(PF_Param_FLOAT_SLIDER, "Scale");        // 7
    add(PF_Param_GROUP_END, "");                // 8
    add(PF_Param_GROUP_END, "");                // 9
    add(PF_Param_GROUP_START, "Randomize");     // 10
    // A checkbox with the same name as the group around it.
    add(PF_Param_CHECKBOX, "Randomize");        // 11
    add(PF_Param_GROUP_END, "");                // 12
    add(PF_Param_GROUP_START, "Twin");          // 13
    add(PF_Param_SLIDER, "Size");               // 14
    add(PF_Param_GROUP_END, "");                // 15
    add(PF_Param_GROUP_START, "Twin");          // 16
    add(PF_Param_SLIDER, "Size");               // 17
    add(PF_Param_GROUP_END, "");                // 18
    add(PF_Param_CHECKBOX, "Left=Right");       // 19
    // An empty group: its name is found but holds no value.
    add(PF_Param_GROUP_START, "Alone");         // 20
    add(PF_Param_GROUP_END, "");                // 21
    return nq::tool::ParameterTable(std::move(parameters));
}

TEST(ParamValuesTest, SharedNamesArePickedByGroupOrId) {
    const auto table = GroupedTable();
    const struct {
        const char* name;
        int index;  // -1: refused with `message`
        const char* message;
        const char* picking;  // the name the table gives the parameter
    } cases[] = {
        {"Distortion/Scale", 2, "", "Distortion/Scale"},
        {"Transform/Scale", 5, "", "Transform/Scale"},
        {"Inner/Scale", 7, "", "Inner/Scale"},
        {"Transform/Inner/Scale", 7, "", "Inner/Scale"},
        {"id:505", 5, "", "Transform/Scale"},
        // The group and the checkbox inside it: the name picks the value.
        {"Randomize", 11, "", "Randomize"},
        {"Randomize/Randomize", 11, "", "Randomize"},
        // Twin groups: only the id tells them apart.
        {"id:514", 14, "", "id:514"},
        {"id:517", 17, "", "id:517"},
        // A name --set cannot take (it splits at '=').
        {"id:519", 19, "", "id:519"},
        // A group alone is found, to be refused as holding no value.
        {"Alone", 20, "", "Alone"},
        {"Scale", -1,
         "in: 3 parameters are named \"Scale\": name one as \"Distortion/Scale\" or \"Transform/Scale\" or "
         "\"Inner/Scale\"", ""},
        {"Twin/Size", -1, "in: 2 parameters are named \"Twin/Size\": name one as \"id:514\" or \"id:517\"", ""},
        {"Size", -1, "in: 2 parameters are named \"Size\": name one as \"id:514\" or \"id:517\"", ""},
        {"Distortion/Inner/Scale", -1, nullptr, ""},
        {"Input", -1, nullptr, ""},
        {"id:500", -1, nullptr, ""},
        {"id:503", -1, nullptr, ""},
        {"id:x", -1, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A name that resolves must give the expected index and picking name, the form the table
        // uses to list it. Transform/Inner/Scale resolves to index 7, but its picking name is
        // Inner/Scale, since that path is already unique. Names that stay ambiguous with groups,
        // or contain '=', are picked as id:N.
        if (c.index >= 0) {
            const HostParameter& found = table.ByName(c.name, "in");
            EXPECT_EQ(found.index, c.index);
            EXPECT_EQ(table.PickingName(found), c.picking);
            // The name the table gives picks the parameter back.
            EXPECT_EQ(&table.ByName(table.PickingName(found), "in"), &found);
            continue;
        }
        // Ambiguous names list their accepted forms in table order. Distortion/Inner/Scale is
        // unknown because Inner is not inside Distortion. Input, id:500 and id:503 name the input
        // layer and a group end, which are not listed, and id:x has no number.
        try {
            table.ByName(c.name, "in");
            ADD_FAILURE() << "found";
        } catch (const InputError& e) {
            if (c.message != nullptr) {
                EXPECT_EQ(std::string(e.what()), c.message);
            } else {
                // Unknown: the list names every parameter by its picking name.
                EXPECT_EQ(std::string(e.what()),
                          std::string("in: the effect has no parameter \"") + c.name +
                              "\" (its parameters: \"Distortion/Scale\", \"Transform/Scale\", \"Inner/Scale\", "
                              "\"Randomize\", \"id:514\", \"id:517\", \"id:519\")");
            }
        }
    }
}

// A number too large for a double ends the values file where it stands; it
// is refused with its entry and the entry's parameter, as the parameter's
// checks refuse any value out of its range, after the entries before it.
TEST(ParamValuesTest, NumbersBeyondADoubleInTheValuesFileNameTheirEntryAndParameter) {
    const auto table = Table();
    // The popup items as messages list them, counted from 0.
    const std::string popupItems = "(0 ExtrudeSourceContours, 1 3D Model, 2 Sphere, 3 Rounded Box)";
    const struct {
        const char* text;
        std::string message;  // after `--values "v.json" `
    } cases[] = {
        {R"([{"id": 102, "value": 1e400}])", "entry 0: parameter \"Level\": 1e400 is out of range: 0 to 1"},
        {R"([{"id": 102, "value": 0.5}, {"id": 103, "value": -1e400}, {"id": 104, "value": 7}])",
         "entry 1: parameter \"Count\": -1e400 is out of range: 0 to 10"},
        {R"([{"id": 107, "value": 2e308}])", "entry 0: parameter \"Scale\": 2e308 is out of range: 0 to 2"},
        {R"([{"id": 106, "value": 1E+999}])", "entry 0: parameter \"Turn\": 1E+999 is out of range: more than 32767 degrees"},
        {R"([{"id": 101, "value": 1e400}])", "entry 0: parameter \"Source Type\": 1e400 is not an item: 0 to 3 " + popupItems},
        {R"([{"id": 104, "value": 1e400}])", "entry 0: parameter \"Report Camera\": 1e400 is not true or false"},
        {R"([{"id": 105, "value": 1e400}])", "entry 0: parameter \"Tint\": 1e400 is not a colour [R, G, B]"},
        {R"([{"id": 112, "value": 1e400}])",
         "entry 0: parameter \"Centre\": 1e400 cannot be set from a values file: give the point with --set "
         "\"Centre=X,Y\""},
        // Inside a value: the number itself.
        {R"([{"id": 105, "value": [1, 1e400, 0]}])", "entry 0: parameter \"Tint\": 1e400 is out of range: larger than any double"},
        {R"([{"id": 111, "value": {"keys": [[0, 1], [0.5, -1e400]]}}])",
         "entry 0: parameter \"Ramp\": -1e400 is out of range: larger than any double"},
        {R"([{"id": 111, "value": 1e400}])", "entry 0: parameter \"Ramp\": 1e400 is out of range: larger than any double"},
        // In the id, or before the id: no parameter to name.
        {R"([{"id": 1e400, "value": 1}])", "entry 0: the effect has no parameter with id 1e400"},
        {R"([{"value": 1e400, "id": 102}])", "entry 0: 1e400 is out of range: larger than any double"},
        {R"([{"id": 999, "value": 1e400}])", "entry 0: the effect has no parameter with id 999"},
        // An entry before it that is refused is refused first.
        {R"([{"id": 104, "value": "yes"}, {"id": 102, "value": 1e400}])",
         "entry 0: parameter \"Report Camera\": \"yes\" is not true or false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        nq::tool::RenderOptions options;
        options.valuesFile = "v.json";
        // Parsing is not expected to throw for these texts; each refusal is expected from
        // ValuesFileAssignments, which checks the entries in order. A number beyond a double keeps
        // the spelling the file used, so 1E+999 is quoted as written.
        nq::tool::ParseValuesText("--values", "v.json", c.text, options);
        try {
            nq::tool::ValuesFileAssignments(table, options);
            ADD_FAILURE() << "accepted";
        } catch (const InputError& e) {
            // The input name and file come first, then the entry number, then the parameter when
            // the id was read before the value.
            EXPECT_EQ(std::string(e.what()), "--values \"v.json\" " + c.message);
        }
    }
}

// Values of any size or depth are quoted in messages by a short prefix: the
// messages that wrote the whole value (dump() recursing once per level) ran
// out of stack on a value 200000 levels deep.
TEST(ParamValuesTest, MessagesQuoteAShortPrefixOfAnyValue) {
    const auto table = Table();
    // 200000 nested arrays parsed from text; messages are expected to quote 64 '[' and then "...".
    const json deep = json::parse(std::string(200000, '[') + std::string(200000, ']'));
    const json wide = json(std::vector<int>(100000, 1));
    const std::string deepShown = std::string(64, '[') + "...";
    std::string ones;
    // "1," repeated 32 times is 64 characters; cutting to 63 ends on a "1". With the opening '[',
    // the quoted prefix is 64 characters, like the deep case.
    while (ones.size() < 63) {
        ones += "1,";
    }
    const std::string wideShown = "[" + ones.substr(0, 63) + "...";
    const struct {
        int64_t id;
        // A reference, so the cases share the two large values instead of each holding its own
        // copy.
        const json& value;
        std::string message;
    } cases[] = {
        {102, deep, "parameter \"Level\": " + deepShown + " is not a number"},
        {104, deep, "parameter \"Report Camera\": " + deepShown + " is not true or false"},
        {105, deep, "parameter \"Tint\": " + deepShown + " is not a colour [R, G, B]"},
        {112, deep, "parameter \"Centre\": " + deepShown + " cannot be set from a values file: give the point with "
                    "--set \"Centre=X,Y\""},
        {108, wide, "parameter \"Model File\": " + wideShown + " is not a file path"},
        {109, wide, "parameter \"Load Model\": " + wideShown + " cannot be set: mirvo-render sets no button"},
    };
    for (const auto& c : cases) {
        try {
            nq::tool::ValueFromJson(table.ById(c.id, "file"), c.value, "file");
            ADD_FAILURE() << c.message;
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), "file: " + c.message);
        }
    }

    // A values file's entry that is no object, and an --set of a long text:
    // the input and the value both shortened.
    nq::tool::RenderOptions options;
    // A single string entry of 100000 characters. The message names the entry and quotes its JSON:
    // the opening quote plus 63 'e' makes 64 characters before "...".
    const std::string longEntry = "[\"" + std::string(100000, 'e') + "\"]";
    try {
        nq::tool::ParseValuesText("--values", "v.json", longEntry, options);
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), "--values: \"v.json\" entry 0 (\"" + std::string(63, 'e') +
                                             "...) is not an object with an integer \"id\" and a \"value\"");
    }
    // The input name is shortened too: "Level=" plus 58 'x' makes 64 characters before "...",
    // while the quoted value keeps 64 'x'.
    options.sets = {{"Level", std::string(100000, 'x')}};
    try {
        nq::tool::SetAssignments(table, options);
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        const std::string shown = std::string(64, 'x') + "...";
        EXPECT_EQ(std::string(e.what()), "--set \"Level=" + std::string(58, 'x') + "...\": parameter \"Level\": \"" +
                                             shown + "\" is not a number");
    }
}

}  // namespace
