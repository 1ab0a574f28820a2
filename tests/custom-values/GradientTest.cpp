/*
 * Tests the Gradient custom value: sampling a colour between keys, where each key's type decides
 * the blend, equality within a tolerance, interpolation between two gradients, and the JSON text
 * it writes and reads. MakeGradient builds each fixture by replacing the two default keys and
 * setting the Oklab flag, and ColorCase rows drive one table-driven test of sampling. The error
 * tests check the exception text, and they check that a failed FromJSON leaves the gradient
 * unchanged.
 */
#include <PluginBase/Parameters/Gradient.h>

#include <typeinfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <PluginBase/Exception.h>
#include <PluginBase/Ramp.h>

#include "TestColors.h"

namespace nq {
namespace {

using ::testing::HasSubstr;

// Replaces the constructor's two white keys with the given ones, so an empty map gives a gradient
// with no keys at all.
Gradient MakeGradient(GradientKeys keys, bool oklab = false) {
    Gradient gradient(0, kWhite, kWhite);
    gradient.GetKeys() = std::move(keys);
    gradient.SetUseOklabInsteadOfLinear(oklab);
    return gradient;
}

// One row of the ColorAt table: keys, Oklab flag and sample position, with the colour and keyType
// the call should produce.
struct ColorCase {
    const char* name;
    GradientKeys keys;
    bool oklab;
    float x;
    glm::vec3 expected;
    int expectedKeyType;  // what keyType holds after the call; it starts at -7
};

TEST(GradientTest, ColorAt) {
    // Red at 0.25 and blue at 0.75: at x = 0.5 the blend factor is (0.5 - 0.25) / 0.5 = 0.5, which
    // gives (0.5, 0, 0.5).
    const GradientKeys redBlue = {{0.25f, {0, kRed}}, {0.75f, {0, kBlue}}};
    // In these rows keyType is written only when there are no keys (1), outside the keys (the
    // nearest key's type, 0 here) and in a type 2 segment, which holds the left key's colour.
    // Blended samples leave it at -7. Type 3, and type 0 with the Oklab flag, blend white and
    // black to 0.125, which is 0.5 cubed. An unknown type blends linearly even with the flag set.
    const ColorCase cases[] = {
        {"no keys", {}, false, 0.5f, glm::vec3(0.0f), 1},
        {"before first key", redBlue, false, 0.0f, kRed, 0},
        {"linear middle", redBlue, false, 0.5f, glm::vec3(0.5f, 0.0f, 0.5f), -7},
        {"after last key", redBlue, false, 1.0f, kBlue, 0},
        {"constant", {{0.25f, {2, kRed}}, {0.75f, {0, kBlue}}}, false, 0.5f, kRed, 2},
        {"eased half", {{0.0f, {1, glm::vec3(0.0f)}}, {1.0f, {1, kWhite}}}, false, 0.5f, glm::vec3(0.5f), -7},
        {"eased quarter", {{0.0f, {1, glm::vec3(0.0f)}}, {1.0f, {1, kWhite}}}, false, 0.25f, glm::vec3(0.1775f), -7},
        {"type 0 linear without flag", {{0.0f, {0, kWhite}}, {1.0f, {0, glm::vec3(0.0f)}}}, false, 0.5f,
         glm::vec3(0.5f), -7},
        {"type 0 in Oklab with flag", {{0.0f, {0, kWhite}}, {1.0f, {0, glm::vec3(0.0f)}}}, true, 0.5f,
         glm::vec3(0.125f), -7},
        {"type 3 always Oklab", {{0.0f, {3, kWhite}}, {1.0f, {0, glm::vec3(0.0f)}}}, false, 0.5f, glm::vec3(0.125f),
         -7},
        {"unknown type linear", {{0.0f, {9, kWhite}}, {1.0f, {0, glm::vec3(0.0f)}}}, true, 0.5f, glm::vec3(0.5f), -7},
    };
    for (const auto& c : cases) {
        const Gradient gradient = MakeGradient(c.keys, c.oklab);
        int keyType = -7;
        // Each case is sampled twice. The second call passes a null keyType pointer and must give
        // the same colour.
        ExpectColorNear(gradient.GetColor(c.x, &keyType), c.expected, 1e-4f, c.name);
        EXPECT_EQ(keyType, c.expectedKeyType) << c.name;
        ExpectColorNear(gradient.GetColor(c.x, nullptr), c.expected, 1e-4f, c.name);
    }
}

TEST(GradientTest, EqualityIgnoresSelection) {
    Gradient a = MakeGradient({{0.0f, {0, kRed}}, {1.0f, {3, kBlue}}});
    Gradient b = a;
    b.SetInteractInfo(1);
    // The gradients compare equal even though their interact info differs.
    EXPECT_TRUE(a.Equals(b));
    // A colour off by 5e-6 still compares equal and one off by 2e-5 does not, so the tolerance
    // lies between the two.
    b.GetKeys()[0.0f].mColor.g = 0.000005f;
    EXPECT_TRUE(a.Equals(b));
    b.GetKeys()[0.0f].mColor.g = 0.00002f;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.GetKeys()[1.0f].mType = 0;
    EXPECT_FALSE(a.Equals(b));
    b = a;
    b.SetUseOklabInsteadOfLinear(true);
    EXPECT_FALSE(a.Equals(b));
    // Positions compare exactly: 0.9999999f against 1.0f is enough to make the gradients unequal.
    b = MakeGradient({{0.0f, {0, kRed}}, {0.9999999f, {3, kBlue}}});
    EXPECT_FALSE(a.Equals(b));
    // Comparing with a Ramp, or interpolating toward one, throws std::bad_cast.
    EXPECT_THROW((void)a.Equals(Ramp(0, 1.0f, 1.0f)), std::bad_cast);
    EXPECT_THROW((void)a.Interpolate(Ramp(0, 1.0f, 1.0f), 0.5), std::bad_cast);
}

TEST(GradientTest, InterpolatePairsKeysAndTakesThisType) {
    Gradient a = MakeGradient({{0.0f, {3, kRed}}, {1.0f, {3, kBlue}}}, true);
    a.SetInteractInfo(1);
    const Gradient b = MakeGradient({{0.5f, {2, kGreen}}});
    // Keys pair by index. a's red key at 0 with b's green at 0.5 gives position 0.25 and colour
    // (0.5, 0.5, 0). a's blue key at 1 has no partner, so it pairs with b's last key, giving 0.75
    // and (0, 0.5, 0.5). The types come from a.
    const auto result = a.Interpolate(b, 0.5);
    const auto& gradient = dynamic_cast<const Gradient&>(*result);
    ASSERT_EQ(gradient.GetKeys().size(), 2u);
    EXPECT_EQ(gradient.GetKeys().at(0.25f).mType, 3);
    ExpectColorNear(gradient.GetKeys().at(0.25f).mColor, glm::vec3(0.5f, 0.5f, 0.0f), 1e-6f, "0.25");
    EXPECT_EQ(gradient.GetKeys().at(0.75f).mType, 3);
    ExpectColorNear(gradient.GetKeys().at(0.75f).mColor, glm::vec3(0.0f, 0.5f, 0.5f), 1e-6f, "0.75");
    // The result drops a's Oklab flag and a's selection.
    EXPECT_FALSE(gradient.GetUseOklabInsteadOfLinear());
    EXPECT_EQ(gradient.GetInteractInfo(), -1);

    // Surplus keys of other pair with this gradient's last key, which gives the type.
    const auto reverse = b.Interpolate(a, 0.5);
    const auto& r = dynamic_cast<const Gradient&>(*reverse);
    EXPECT_EQ(r.GetKeys().at(0.25f).mType, 2);
    EXPECT_EQ(r.GetKeys().at(0.75f).mType, 2);
}

TEST(GradientTest, InterpolateWithMissingKeys) {
    const Gradient empty = MakeGradient({});
    const Gradient white = MakeGradient({{0.5f, {3, kWhite}}});
    // A missing key counts as black. From empty toward white at t = 0.25 the colour is 0.25 with
    // type 1, and from white toward empty it is 0.75 with white's type 3.
    const auto forward = empty.Interpolate(white, 0.25);
    const auto& f = dynamic_cast<const Gradient&>(*forward);
    ASSERT_EQ(f.GetKeys().size(), 1u);
    EXPECT_EQ(f.GetKeys().at(0.5f).mType, 1);
    ExpectColorNear(f.GetKeys().at(0.5f).mColor, glm::vec3(0.25f), 1e-6f, "forward");
    const auto backward = white.Interpolate(empty, 0.25);
    const auto& b = dynamic_cast<const Gradient&>(*backward);
    EXPECT_EQ(b.GetKeys().at(0.5f).mType, 3);
    ExpectColorNear(b.GetKeys().at(0.5f).mColor, glm::vec3(0.75f), 1e-6f, "backward");
}

TEST(GradientTest, InterpolateFromKeepsOklabFlagAndClearsSelection) {
    // Unlike Interpolate, InterpolateFrom keeps the target's own Oklab flag, while it still clears
    // the selection.
    Gradient target = MakeGradient({}, true);
    target.SetInteractInfo(4);
    const Gradient a = MakeGradient({{0.0f, {0, kRed}}});
    const Gradient b = MakeGradient({{1.0f, {0, kBlue}}});
    target.InterpolateFrom(0.5, a, b);
    EXPECT_TRUE(target.GetUseOklabInsteadOfLinear());
    EXPECT_EQ(target.GetInteractInfo(), -1);
    ASSERT_EQ(target.GetKeys().size(), 1u);
    ExpectColorNear(target.GetKeys().at(0.5f).mColor, glm::vec3(0.5f, 0.0f, 0.5f), 1e-6f, "mid");
    // A NaN factor throws Exception.
    EXPECT_THROW(target.InterpolateFrom(std::nan(""), a, b), Exception);
}

TEST(GradientTest, SelectionText) {
    // Gradient(3, ...) gives two white keys of type 3 at 0.0 and 1.0, with nothing selected.
    Gradient gradient(3, kWhite, kWhite);
    EXPECT_EQ(gradient.GetInteractInfo(), -1);
    gradient.SetInteractInfo(2);
    EXPECT_EQ(gradient.GetInteractInfoText(), "2");
    EXPECT_EQ(gradient.GetInteractInfo(), 2);
    // The fields come out in alphabetical order, and the false Oklab flag is left out.
    EXPECT_EQ(gradient.ToJSON(),
              R"({"interactInfo":2,"keys":[[0.0,{"color":[1.0,1.0,1.0],"type":3}],[1.0,{"color":[1.0,1.0,1.0],"type":3}]]})");
    gradient.SetInteractInfo(-1);
    EXPECT_EQ(gradient.GetInteractInfoText(), "");
    // With no selection, interactInfo is left out of the text.
    EXPECT_EQ(gradient.ToJSON().find("interactInfo"), std::string::npos);
    // FromJSON accepts an interactInfo that is not a number; the type error appears only when the
    // value is read.
    gradient.FromJSON(R"({"interactInfo":"x","keys":[]})");
    EXPECT_THROW((void)gradient.GetInteractInfo(), nlohmann::json::type_error);
}

TEST(GradientTest, JSONForm) {
    Gradient gradient = MakeGradient({{0.1f, {0, glm::vec3(0.5f, 0.25f, 0.0f)}}}, true);
    // 0.1f prints as 0.10000000149011612, its exact value as a double, and a true Oklab flag is
    // written.
    EXPECT_EQ(gradient.ToJSON(),
              R"({"keys":[[0.10000000149011612,{"color":[0.5,0.25,0.0],"type":0}]],"useOklabInsteadOfLinear":true})");
    Gradient back(3, kWhite, kWhite);
    back.FromJSON(gradient.ToJSON());
    EXPECT_TRUE(back.Equals(gradient));
    EXPECT_EQ(back.ToJSON(), gradient.ToJSON());
}

TEST(GradientTest, FromJSONFirstOfEqualPositionsWins) {
    Gradient gradient(3, kWhite, kWhite);
    // Of two keys at the same position 0.5, the first one read is kept.
    gradient.FromJSON(R"({"keys":[[0.5,{"color":[1,0,0],"type":0}],[0.5,{"color":[0,1,0],"type":0}]]})");
    ASSERT_EQ(gradient.GetKeys().size(), 1u);
    ExpectColorNear(gradient.GetKeys().at(0.5f).mColor, kRed, 0.0f, "first");
    // A fourth colour component is ignored, and type 2.9 truncates to 2.
    gradient.FromJSON(R"({"keys":[[0.5,{"color":[1,0,0,7],"type":2.9}]]})");
    EXPECT_EQ(gradient.GetKeys().at(0.5f).mType, 2);
}

TEST(GradientTest, MalformedJSONFailsWithItsText) {
    // Each text must throw, and the message must contain the fragment. {} fails because the
    // missing keys read as null, and a two-element colour fails at index 2.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "parse error"},
        {"{\"keys\":[", "parse error"},
        {R"({"keys":[],"useOklabInsteadOfLinear":1})", "type must be boolean, but is number"},
        {R"({"keys":5})", "type must be array, but is number"},
        {R"({})", "type must be array, but is null"},
        {R"({"keys":[{"a":1}]})", "type must be array, but is object"},
        {R"({"keys":[[0.5]]})", "array index 1 is out of range"},
        {R"({"keys":[[0.5,{"color":[1,0],"type":0}]]})", "array index 2 is out of range"},
        {R"({"keys":[[0.5,{"color":[1,0,0],"type":"Sin"}]]})", "type must be number, but is string"},
        {R"({"keys":[[0.5,{"color":[1,0,0]}]]})", "type must be number, but is null"},
        {R"({"keys":[[0.5,{"type":0}]]})", "type must be array, but is null"},
        {R"({"keys":[[null,{"color":[1,0,0],"type":0}]]})", "type must be number, but is null"},
    };
    for (const auto& c : cases) {
        Gradient gradient(3, kWhite, kWhite);
        try {
            gradient.FromJSON(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.text;
        }
    }
}

TEST(GradientTest, FailureInKeysLeavesTheGradientAsItWas) {
    Gradient gradient(3, kRed, kBlue);
    const int interactInfo = gradient.GetInteractInfo();
    // The text sets interactInfo and the Oklab flag but has a key without its value. The test
    // expects neither field to take effect, so FromJSON applies nothing when a key fails.
    EXPECT_THROW(gradient.FromJSON(R"({"interactInfo":1,"keys":[[0.5]],"useOklabInsteadOfLinear":true})"),
                 nlohmann::json::exception);
    EXPECT_EQ(gradient.GetInteractInfo(), interactInfo);
    EXPECT_FALSE(gradient.GetUseOklabInsteadOfLinear());
    EXPECT_TRUE(gradient.Equals(Gradient(3, kRed, kBlue)));
}

}  // namespace
}  // namespace nq
