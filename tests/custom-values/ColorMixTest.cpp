/*
 * Checks the colour mixing functions against worked values: Oklab and LChuv mixes in one table of
 * cases, clamping of results from out-of-range inputs, and the ease curve used for gradient
 * factors. Each case names itself so a failing row can be found in the output.
 */
#include <PluginBase/Parameters/ColorMix.h>

#include <gtest/gtest.h>

#include "TestColors.h"

namespace nq {
namespace {

struct MixCase {
    const char* name;
    glm::vec3 c0;
    glm::vec3 c1;
    float f;
    // Besides -1 the mode picks the LChuv hue path: the case names show 0 shorter, 1 longer, 2
    // increasing, 3 decreasing, and an unknown value behaving as shorter.
    int hueMode;  // -1: Oklab
    glm::vec3 expected;
    float tolerance;
};

TEST(ColorMixTest, WorkedMixes) {
    const MixCase cases[] = {
        // Oklab: L = 0.5, a = b = 0 goes back to 0.5 cubed.
        {"oklab white-black", kWhite, kBlack, 0.5f, -1, glm::vec3(0.125f), 1e-4f},
        {"oklab ends", kRed, kBlue, 0.0f, -1, kRed, 1e-4f},
        {"oklab other end", kRed, kBlue, 1.0f, -1, kBlue, 1e-4f},
        // Red (hue 12.17) to blue (hue 265.87): the shorter and the
        // decreasing path pass 319.0, the longer and increasing 139.0.
        {"lch shorter", kRed, kBlue, 0.5f, 0, glm::vec3(0.867f, 0.0f, 0.606f), 2e-3f},
        {"lch decreasing", kRed, kBlue, 0.5f, 3, glm::vec3(0.867f, 0.0f, 0.606f), 2e-3f},
        {"lch longer", kRed, kBlue, 0.5f, 1, glm::vec3(0.0f, 0.247f, 0.0f), 2e-3f},
        {"lch increasing", kRed, kBlue, 0.5f, 2, glm::vec3(0.0f, 0.247f, 0.0f), 2e-3f},
        {"lch unknown mode is shorter", kRed, kBlue, 0.5f, 9, glm::vec3(0.867f, 0.0f, 0.606f), 2e-3f},
        // Black has no chroma and takes white's hue: the grey of L = 50.
        {"lch white-black", kWhite, kBlack, 0.5f, 0, glm::vec3(0.184f), 1e-3f},
        {"lch black-white", kBlack, kWhite, 0.5f, 1, glm::vec3(0.184f), 1e-3f},
        {"lch ends", kRed, kGreen, 0.0f, 0, kRed, 1e-3f},
        {"lch black", kBlack, kBlack, 0.5f, 0, kBlack, 0.0f},
    };
    for (const auto& c : cases) {
        // A negative hue mode routes the case to Oklab, every other mode to LChuv.
        const glm::vec3 mixed = c.hueMode < 0 ? MixOklab(c.c0, c.c1, c.f) : MixLChuv(c.c0, c.c1, c.f, c.hueMode);
        ExpectColorNear(mixed, c.expected, c.tolerance, c.name);
    }
}

TEST(ColorMixTest, ResultsAreClamped) {
    // Both inputs lie outside 0 to 1, so only clamping can bring each channel back into range.
    const glm::vec3 mixed = MixOklab(glm::vec3(2.0f, -1.0f, 0.5f), glm::vec3(2.0f, -1.0f, 0.5f), 0.5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(mixed[i], 0.0f);
        EXPECT_LE(mixed[i], 1.0f);
    }
}

TEST(ColorMixTest, EasedFactor) {
    // The ease keeps 0, 0.5 and 1 fixed and bends only the values in between.
    EXPECT_NEAR(EaseGradientFactor(0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(EaseGradientFactor(0.25f), 0.7f * 0.14644661f + 0.075f, 1e-6f);
    EXPECT_NEAR(EaseGradientFactor(0.0f), 0.0f, 1e-7f);
    EXPECT_NEAR(EaseGradientFactor(1.0f), 1.0f, 1e-6f);
}

}  // namespace
}  // namespace nq
