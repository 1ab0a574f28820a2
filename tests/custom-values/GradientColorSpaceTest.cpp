/*
 * Tests the colour-space gradient: sampling per colour space and hue mode, key types and ends,
 * interpolation that keeps both key sets with a factor, resolving and baking those sets, equality
 * tolerance, the JSON form, lenient key types and malformed input. MakeValue builds a value with
 * exactly the given keys; Interpolated copies an interpolation result out of its pointer. Expected
 * LChuv and Oklab colours match the colour-mix tests.
 */
#include <PluginBase/Parameters/GradientColorSpace.h>

#include <typeinfo>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <PluginBase/Parameters/ColorMix.h>
#include <PluginBase/Parameters/Gradient.h>

#include "TestColors.h"

namespace nq {
namespace {

using ::testing::HasSubstr;

GradientColorSpace MakeValue(GradientKeys keys) {
    // The white ends are thrown away by the next line; only the given keys remain.
    GradientColorSpace value(0, kWhite, kWhite);
    value.GetKeys() = std::move(keys);
    return value;
}

// The interpolated value, copied out of its owner.
GradientColorSpace Interpolated(const GradientColorSpace& a, const GradientColorSpace& b, double t) {
    // Throws std::bad_cast if the result is not a colour-space gradient.
    return dynamic_cast<const GradientColorSpace&>(*a.Interpolate(b, t));
}

// Space 0 is linear RGB, 1 Oklab and 2 LChuv, where the hue mode matters; space 7 is unknown and
// falls back to linear RGB.
TEST(GradientColorSpaceTest, ColorBySpaceAndHueMode) {
    const GradientColorSpace value = MakeValue({{0.0f, {0, kRed}}, {1.0f, {0, kBlue}}});
    const struct {
        int colorSpace;
        int hueMode;
        glm::vec3 expected;
    } cases[] = {
        {0, 0, glm::vec3(0.5f, 0.0f, 0.5f)},
        {7, 0, glm::vec3(0.5f, 0.0f, 0.5f)},
        {1, 0, MixOklab(kRed, kBlue, 0.5f)},
        {2, 0, glm::vec3(0.867f, 0.0f, 0.606f)},
        {2, 3, glm::vec3(0.867f, 0.0f, 0.606f)},
        {2, 1, glm::vec3(0.0f, 0.247f, 0.0f)},
        {2, 2, glm::vec3(0.0f, 0.247f, 0.0f)},
    };
    for (const auto& c : cases) {
        ExpectColorNear(value.GetColor(0.5f, c.colorSpace, c.hueMode, nullptr), c.expected, 2e-3f,
                        "space " + std::to_string(c.colorSpace) + " hue " + std::to_string(c.hueMode));
    }
    const GradientColorSpace grey = MakeValue({{0.0f, {0, kWhite}}, {1.0f, {0, kBlack}}});
    // White to black in LChuv passes no hue, so the middle is the grey of L 50.
    ExpectColorNear(grey.GetColor(0.5f, 2, 0, nullptr), glm::vec3(0.184f), 1e-3f, "grey of L 50");
}

TEST(GradientColorSpaceTest, KeyTypesAndEnds) {
    // A type-2 key holds its colour up to the next key: at 0.5 the colour is still red.
    const GradientColorSpace value = MakeValue({{0.25f, {2, kRed}}, {0.75f, {1, kBlue}}});
    int keyType = -7;
    ExpectColorNear(value.GetColor(0.5f, 0, 0, &keyType), kRed, 0.0f, "constant");
    EXPECT_EQ(keyType, 2);
    keyType = -7;
    ExpectColorNear(value.GetColor(0.9f, 0, 0, &keyType), kBlue, 0.0f, "after");
    EXPECT_EQ(keyType, 1);
    keyType = -7;
    // No keys at all samples as black with key type 1.
    ExpectColorNear(MakeValue({}).GetColor(0.5f, 1, 0, &keyType), kBlack, 0.0f, "empty");
    EXPECT_EQ(keyType, 1);
    const GradientColorSpace eased = MakeValue({{0.0f, {1, kBlack}}, {1.0f, {1, kWhite}}});
    keyType = -7;
    // 0.1775 is EaseGradientFactor(0.25) from the colour-mix test, because black to white in
    // linear RGB returns the factor itself; here the key-type output is left as it was.
    ExpectColorNear(eased.GetColor(0.25f, 0, 0, &keyType), glm::vec3(0.1775f), 1e-4f, "eased");
    EXPECT_EQ(keyType, -7);
}

// Interpolation stores both key sets and the factor instead of mixing keys at once, and clears the
// selection.
TEST(GradientColorSpaceTest, InterpolateKeepsBothKeySets) {
    const GradientColorSpace a = MakeValue({{0.0f, {1, kRed}}, {1.0f, {2, kBlue}}});
    const GradientColorSpace b = MakeValue({{0.0f, {0, kGreen}}});
    const auto result = a.Interpolate(b, 0.3);
    const auto& value = dynamic_cast<const GradientColorSpace&>(*result);
    EXPECT_TRUE(value.GetInterpolationMode());
    // The factor is kept as a float, so 0.3 comes back as the double nearest 0.3f.
    EXPECT_EQ(value.GetInterpolationT(), 0.30000001192092896);
    EXPECT_EQ(value.GetInteractInfo(), -1);
    // b's single key pairs with each of a's keys: positions 1.0 and 0 at t 0.3 give 0.7, and
    // colours give 0.7 red + 0.3 green and 0.7 blue + 0.3 green; below 0.5 the types are a's.
    const GradientKeys resolved = value.GetResolvedKeys();
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved.at(0.0f).mType, 1);
    ExpectColorNear(resolved.at(0.0f).mColor, glm::vec3(0.7f, 0.3f, 0.0f), 1e-6f, "key 0");
    EXPECT_EQ(resolved.at(0.7f).mType, 2);
    ExpectColorNear(resolved.at(0.7f).mColor, glm::vec3(0.0f, 0.3f, 0.7f), 1e-6f, "key 0.7");

    // The factor is clamped to 0 to 1, and NaN becomes 0.
    EXPECT_EQ(Interpolated(a, b, 1.7).GetInterpolationT(), 1.0);
    EXPECT_EQ(Interpolated(a, b, -0.5).GetInterpolationT(), 0.0);
    EXPECT_EQ(Interpolated(a, b, std::nan("")).GetInterpolationT(), 0.0);
    // Mixing or comparing with a plain Gradient fails the cast inside.
    EXPECT_THROW((void)a.Interpolate(Gradient(3, kWhite, kWhite), 0.5), std::bad_cast);
    EXPECT_THROW((void)a.Equals(Gradient(3, kWhite, kWhite)), std::bad_cast);
}

// Key types switch from the first value's to the second's exactly at t 0.5.
TEST(GradientColorSpaceTest, BlendAtHalfTakesSecondKeyTypes) {
    const GradientColorSpace a = MakeValue({{0.0f, {1, kRed}}, {1.0f, {1, kBlue}}});
    const GradientColorSpace b = MakeValue({{0.0f, {2, kGreen}}, {1.0f, {0, kGreen}}});
    const GradientKeys resolved = Interpolated(a, b, 0.5).GetResolvedKeys();
    EXPECT_EQ(resolved.at(0.0f).mType, 2);
    EXPECT_EQ(resolved.at(1.0f).mType, 0);
    const GradientKeys before = Interpolated(a, b, 0.49).GetResolvedKeys();
    EXPECT_EQ(before.at(0.0f).mType, 1);
}

// Interpolating a value that is already interpolating first resolves its keys, so mid's key
// becomes the 0.5 mix of red and blue.
TEST(GradientColorSpaceTest, InterpolatingTwiceResolvesFirst) {
    const GradientColorSpace a = MakeValue({{0.0f, {0, kRed}}});
    const GradientColorSpace b = MakeValue({{0.0f, {0, kBlue}}});
    const GradientColorSpace mid = Interpolated(a, b, 0.5);
    const GradientColorSpace again = Interpolated(mid, a, 0.0);
    ExpectColorNear(again.GetKeys().at(0.0f).mColor, glm::vec3(0.5f, 0.0f, 0.5f), 1e-6f, "resolved");
    GradientColorSpace target = MakeValue({});
    target.SetInteractInfo(3);
    // InterpolateFrom writes the mix into an existing value, replacing its keys and resetting its
    // selection to -1.
    target.InterpolateFrom(0.5, a, b);
    EXPECT_TRUE(target.Equals(mid));
    EXPECT_EQ(target.GetInteractInfo(), -1);
}

// In LChuv each key set is sampled first and the two colours are then blended, which here equals
// the Oklab mix; linear RGB samples the resolved keys.
TEST(GradientColorSpaceTest, LChuvBlendsAfterSamplingOthersBefore) {
    const GradientColorSpace a = MakeValue({{0.0f, {0, kRed}}, {1.0f, {0, kRed}}});
    const GradientColorSpace b = MakeValue({{0.0f, {0, kBlue}}, {1.0f, {0, kBlue}}});
    const GradientColorSpace mid = Interpolated(a, b, 0.5);
    ExpectColorNear(mid.GetColor(0.5f, 2, 0, nullptr), MixOklab(kRed, kBlue, 0.5f), 1e-6f, "lch");
    ExpectColorNear(mid.GetColor(0.5f, 0, 0, nullptr), glm::vec3(0.5f, 0.0f, 0.5f), 1e-6f, "rgb");
    int keyType = -7;
    mid.GetColor(1.0f, 2, 0, &keyType);
    EXPECT_EQ(keyType, 0);
}

// Baking turns the pending blend into ordinary keys: it clears the mode, the second key set and
// the factor, but keeps the selection.
TEST(GradientColorSpaceTest, BakeInterpolation) {
    const GradientColorSpace a = MakeValue({{0.0f, {0, kRed}}, {1.0f, {0, kWhite}}});
    const GradientColorSpace b = MakeValue({{0.0f, {0, kBlue}}, {1.0f, {0, kBlack}}});
    GradientColorSpace mid = Interpolated(a, b, 0.5);
    mid.SetInteractInfo(1);

    GradientColorSpace rgb = mid;
    const GradientKeys resolved = rgb.GetResolvedKeys();
    rgb.BakeInterpolation(0, 0);
    EXPECT_FALSE(rgb.GetInterpolationMode());
    EXPECT_TRUE(rgb.GetInterpolationKeys().empty());
    EXPECT_EQ(rgb.GetInterpolationT(), 0.0);
    EXPECT_EQ(rgb.GetInteractInfo(), 1);
    for (const auto& [x, key] : resolved) {
        ExpectColorNear(rgb.GetKeys().at(x).mColor, key.mColor, 1e-6f, "rgb bake");
    }

    GradientColorSpace lch = mid;
    // LChuv baking mixes each pair of keys in Oklab, as the expected colours show.
    lch.BakeInterpolation(2, 0);
    ExpectColorNear(lch.GetKeys().at(0.0f).mColor, MixOklab(kRed, kBlue, 0.5f), 1e-6f, "lch bake 0");
    ExpectColorNear(lch.GetKeys().at(1.0f).mColor, MixOklab(kWhite, kBlack, 0.5f), 1e-6f, "lch bake 1");

    GradientColorSpace plain = a;
    // A value not in interpolation mode has nothing to bake and stays equal.
    plain.BakeInterpolation(2, 0);
    EXPECT_TRUE(plain.Equals(a));
}

TEST(GradientColorSpaceTest, Equality) {
    const GradientColorSpace a = MakeValue({{0.0f, {0, kRed}}, {1.0f, {1, kBlue}}});
    const GradientColorSpace b = MakeValue({{0.0f, {0, kGreen}}});
    const GradientColorSpace m1 = Interpolated(a, b, 0.5);
    GradientColorSpace m2 = m1;
    EXPECT_TRUE(m1.Equals(m2));
    // Same keys as m1 with the factor off by 9e-6, still equal; 2e-5 below is not.
    m2.FromJSON(R"({"interpolationKeys":[[0.0,{"color":[0,1,0],"type":0}]],"interpolationMode":true,)"
                R"("interpolationT":0.500009,"keys":[[0.0,{"color":[1,0,0],"type":0}],[1.0,{"color":[0,0,1],"type":1}]]})");
    EXPECT_TRUE(m1.Equals(m2));
    m2.FromJSON(R"({"interpolationKeys":[[0.0,{"color":[0,1,0],"type":0}]],"interpolationMode":true,)"
                R"("interpolationT":0.50002,"keys":[[0.0,{"color":[1,0,0],"type":0}],[1.0,{"color":[0,0,1],"type":1}]]})");
    EXPECT_FALSE(m1.Equals(m2));
    EXPECT_FALSE(m1.Equals(a));
    GradientColorSpace selected = a;
    selected.SetInteractInfo(0);
    // The selection is ignored by Equals, while a key type is compared.
    EXPECT_TRUE(a.Equals(selected));
    GradientColorSpace otherType = a;
    otherType.GetKeys()[1.0f].mType = 2;
    EXPECT_FALSE(a.Equals(otherType));
}

TEST(GradientColorSpaceTest, JSONForm) {
    GradientColorSpace value = MakeValue({{0.0f, {0, kRed}}});
    // Without interpolation mode only the keys are written; members are written in name order.
    EXPECT_EQ(value.ToJSON(), R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}]]})");
    const GradientColorSpace mid = Interpolated(value, MakeValue({{1.0f, {2, kBlue}}}), 0.25);
    EXPECT_EQ(mid.ToJSON(),
              R"({"interpolationKeys":[[1.0,{"color":[0.0,0.0,1.0],"type":2}]],"interpolationMode":true,)"
              R"("interpolationT":0.25,"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}]]})");
    GradientColorSpace back = MakeValue({});
    back.FromJSON(mid.ToJSON());
    EXPECT_TRUE(back.Equals(mid));
    value.SetInteractInfo(0);
    // Once set, the selection is written first, ahead of the keys.
    EXPECT_EQ(value.ToJSON().rfind(R"({"interactInfo":0,"keys":)", 0), 0u);
}

TEST(GradientColorSpaceTest, KeyTypeIsReadLeniently) {
    const struct {
        const char* type;
        int expected;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"\"Sin\"", 1}, {"\"Edge\"", 2}, {"3", 0}, {"-1", 0},
                 {"2.0", 0}, {"\"Linear\"", 0}, {"null", 0}};
    for (const auto& c : cases) {
        GradientColorSpace value = MakeValue({});
        value.FromJSON(std::string(R"({"keys":[[0.5,{"color":[1,0,0],"type":)") + c.type + "}]]}");
        EXPECT_EQ(value.GetKeys().at(0.5f).mType, c.expected) << c.type;
    }
    GradientColorSpace value = MakeValue({});
    value.FromJSON(R"({"keys":[[0.5,{"color":[1,0,0]}]]})");
    EXPECT_EQ(value.GetKeys().at(0.5f).mType, 0);
}

TEST(GradientColorSpaceTest, ModeNeedsSecondKeySet) {
    GradientColorSpace value = MakeValue({});
    // The mode needs the second key set: without it the mode is dropped and the factor reset to 0.
    value.FromJSON(R"({"interpolationMode":true,"interpolationT":0.4,"keys":[]})");
    EXPECT_FALSE(value.GetInterpolationMode());
    EXPECT_EQ(value.GetInterpolationT(), 0.0);
    value.FromJSON(R"({"interpolationKeys":[],"interpolationMode":true,"keys":[]})");
    EXPECT_TRUE(value.GetInterpolationMode());
    EXPECT_EQ(value.GetInterpolationT(), 0.0);
    // With the mode off a given factor is ignored and reads back as 0.
    value.FromJSON(R"({"interpolationKeys":[],"interpolationMode":false,"interpolationT":0.4,"keys":[]})");
    EXPECT_FALSE(value.GetInterpolationMode());
    EXPECT_EQ(value.GetInterpolationT(), 0.0);
}

TEST(GradientColorSpaceTest, MalformedJSONFailsWithItsText) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "parse error"},
        {"[", "parse error"},
        {R"({"interpolationMode":true})", "type must be array, but is null"},
        {R"({"keys":[],"interpolationMode":1})", "type must be boolean, but is number"},
        {R"({"keys":[],"interpolationKeys":[],"interpolationMode":true,"interpolationT":"a"})",
         "type must be number, but is string"},
        {R"({"keys":[[0.5,{"type":0}]]})", "type must be array, but is null"},
        {R"({"keys":[[0.5,{"color":[1],"type":0}]]})", "array index 1 is out of range"},
        {R"({"keys":[],"interpolationKeys":7,"interpolationMode":true})", "type must be array, but is number"},
    };
    // Each malformed text must throw, and the message must contain the JSON library's own error
    // text.
    for (const auto& c : cases) {
        GradientColorSpace value = MakeValue({});
        try {
            value.FromJSON(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.error)) << c.text;
        }
    }
}

}  // namespace
}  // namespace nq
