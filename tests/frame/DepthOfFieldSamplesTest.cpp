// Lens samples of depth of field against angles and draws worked out here:
// the circle patterns from their step counts, the random ones from the
// published first outputs of the 32-bit Mersenne Twister, and the lens scale
// of cameras whose focus arithmetic would divide by zero.

#include "DepthOfField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRandom = 0;
constexpr int32_t kCircle = 1;
constexpr int32_t kCenterCircle = 2;
constexpr int32_t kCircleNoise = 3;
constexpr int32_t kCenterCircleNoise = 4;
constexpr int32_t kCenterRandomCircleNoise = 5;

// The angle of a unit offset in [0, 2 pi).
double AngleOf(const glm::vec2& offset) {
    double angle = std::atan2(static_cast<double>(offset.y), static_cast<double>(offset.x));
    return angle < 0.0 ? angle + 2.0 * std::numbers::pi : angle;
}

void ExpectOnCircleAt(const glm::vec2& offset, double angle, const std::string& where) {
    EXPECT_NEAR(offset.x, std::cos(angle), 1e-6) << where;
    EXPECT_NEAR(offset.y, std::sin(angle), 1e-6) << where;
}

TEST(LensSamples, CirclesStepEvenlyAndCentredPatternsEndAtTheCentre) {
    const double pi = std::numbers::pi;
    {
        SCOPED_TRACE("one Circle sample lies at angle 0");
        const auto samples = MakeLensSamples(kCircle, 1, 0);
        ASSERT_EQ(samples.size(), 1u);
        ExpectOnCircleAt(samples[0], 0.0, "sample 0");
    }
    {
        SCOPED_TRACE("Circle of 6");
        const auto samples = MakeLensSamples(kCircle, 6, 0);
        ASSERT_EQ(samples.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            ExpectOnCircleAt(samples[i], static_cast<double>(i) * pi / 3.0, "sample " + std::to_string(i));
        }
    }
    {
        SCOPED_TRACE("Center_Circle of 4: thirds of the circle, then the centre");
        const auto samples = MakeLensSamples(kCenterCircle, 4, 0);
        ASSERT_EQ(samples.size(), 4u);
        for (size_t i = 0; i < 3; ++i) {
            ExpectOnCircleAt(samples[i], static_cast<double>(i) * 2.0 * pi / 3.0, "sample " + std::to_string(i));
        }
        EXPECT_EQ(samples[3], glm::vec2(0.0f, 0.0f));
    }
    // One sample of a centred pattern is the centre, before any step count
    // of 0 could divide.
    for (int32_t pattern : {kCenterCircle, kCenterCircleNoise, kCenterRandomCircleNoise}) {
        SCOPED_TRACE(pattern);
        const auto samples = MakeLensSamples(pattern, 1, 77);
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_EQ(samples[0], glm::vec2(0.0f, 0.0f));
    }
}

TEST(LensSamples, NoisyStepsStayInTheMiddleOfTheirStep) {
    const double pi = std::numbers::pi;
    for (int32_t seed : {0, 1, 12345, -7}) {
        SCOPED_TRACE(seed);
        const auto noisy = MakeLensSamples(kCircleNoise, 8, seed);
        ASSERT_EQ(noisy.size(), 8u);
        for (size_t i = 0; i < noisy.size(); ++i) {
            const double step = 2.0 * pi / 8.0;
            EXPECT_NEAR(glm::length(noisy[i]), 1.0f, 1e-6f);
            const double angle = AngleOf(noisy[i]);
            EXPECT_GE(angle, (static_cast<double>(i) + 0.3) * step - 1e-5) << "sample " << i;
            EXPECT_LE(angle, (static_cast<double>(i) + 0.7) * step + 1e-5) << "sample " << i;
        }
        // Five samples of the mixed pattern: two on a circle of 2 steps, two
        // on the second half of a circle of 4 steps, then the centre.
        const auto mixed = MakeLensSamples(kCenterRandomCircleNoise, 5, seed);
        ASSERT_EQ(mixed.size(), 5u);
        const double ranges[4][2] = {
            {0.3 * pi, 0.7 * pi}, {1.3 * pi, 1.7 * pi}, {2.3 * pi / 2.0, 2.7 * pi / 2.0}, {3.3 * pi / 2.0, 3.7 * pi / 2.0}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(glm::length(mixed[i]), 1.0f, 1e-6f);
            const double angle = AngleOf(mixed[i]);
            EXPECT_GE(angle, ranges[i][0] - 1e-5) << "sample " << i;
            EXPECT_LE(angle, ranges[i][1] + 1e-5) << "sample " << i;
        }
        EXPECT_EQ(mixed[4], glm::vec2(0.0f, 0.0f));
    }
}

TEST(LensSamples, RandomPointsComeFromTheMersenneTwister) {
    // The first two outputs of std::mt19937 seeded with 5489 (its default
    // seed), as published with the generator: 3499211612 and 581869302.
    const double u1 = static_cast<double>(3499211612u >> 8) / 16777216.0;
    const double u2 = static_cast<double>(581869302u >> 8) / 16777216.0;
    const auto samples = MakeLensSamples(kRandom, 1, 5489);
    ASSERT_EQ(samples.size(), 1u);
    const double r = std::sqrt(u2);
    const double angle = 2.0 * std::numbers::pi * u1;
    EXPECT_NEAR(samples[0].x, r * std::cos(angle), 1e-6);
    EXPECT_NEAR(samples[0].y, r * std::sin(angle), 1e-6);

    const auto many = MakeLensSamples(kRandom, 500, 3);
    for (const glm::vec2& offset : many) {
        EXPECT_LT(glm::length(offset), 1.0f + 1e-6f);
    }
}

TEST(LensSamples, TheSeedMovesOnlyTheRandomPatterns) {
    for (int32_t pattern : {kRandom, kCircle, kCenterCircle, kCircleNoise, kCenterCircleNoise,
                            kCenterRandomCircleNoise}) {
        SCOPED_TRACE(pattern);
        const auto first = MakeLensSamples(pattern, 9, 42);
        EXPECT_EQ(MakeLensSamples(pattern, 9, 42), first);
        const bool random = pattern != kCircle && pattern != kCenterCircle;
        EXPECT_EQ(MakeLensSamples(pattern, 9, 43) != first, random);
    }
}

TEST(LensSamples, OtherPatternsAndCountsBelowOneStillGiveSamples) {
    // A pattern the parameter does not offer puts every sample at the centre.
    for (const glm::vec2& offset : MakeLensSamples(6, 5, 1)) {
        EXPECT_EQ(offset, glm::vec2(0.0f, 0.0f));
    }
    // The count's range starts at 1; a packed 0 or less still makes one view
    // (a mean of none would divide by zero).
    for (int32_t count : {0, -3}) {
        SCOPED_TRACE(count);
        const auto samples = MakeLensSamples(kCircle, count, 1);
        ASSERT_EQ(samples.size(), 1u);
        ExpectOnCircleAt(samples[0], 0.0, "sample 0");
    }
}

TEST(LensScale, CamerasWithoutAFocusPlaneGiveNoLensShift) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string what;
        float focalLength, focus, aperture, blur;
        float expected;
    };
    const Case cases[] = {
        {"blur level x aperture / 2", 960.0f, 960.0f, 16.0f, 1.0f, 8.0f},
        {"blur level of 150 %", 2000.0f, 800.0f, 2.5f, 1.5f, 1.875f},
        {"no composition camera", 960.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"focus distance 0 with an aperture", 960.0f, 0.0f, 16.0f, 1.0f, 0.0f},
        {"negative focus distance", 960.0f, -100.0f, 16.0f, 1.0f, 0.0f},
        {"focus distance not a number", 960.0f, nan, 16.0f, 1.0f, 0.0f},
        {"infinite aperture", 960.0f, 960.0f, inf, 1.0f, 0.0f},
        {"shift of the frustum beyond the float range", 1e30f, 1e-30f, 16.0f, 1.0f, 0.0f},
        {"no aperture", 960.0f, 960.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        nq::CameraInfo camera;
        camera.mFocalLength = test.focalLength;
        camera.mDOFFocusDistance = test.focus;
        camera.mDOFAperture = test.aperture;
        camera.mDOFBlurLevel = test.blur;
        EXPECT_FLOAT_EQ(GetLensScale(camera), test.expected);
    }
}

// Which views are drawn: each one whose offset differs from the view before
// it; a repeated offset is the same picture, accumulated again.
TEST(LensViews, ARepeatedOffsetIsNotDrawnAgain) {
    struct Case {
        std::string what;
        int32_t pattern, count;
        float scale;
        std::vector<bool> drawn;
    };
    const Case cases[] = {
        {"a lens scale of 0: one view for all", kCircle, 4, 0.0f, {true, false, false, false}},
        {"a lens scale of 0 with random samples", kRandom, 3, 0.0f, {true, false, false}},
        {"a circle: every view", kCircle, 4, 8.0f, {true, true, true, true}},
        {"a centred circle: its centre too", kCenterCircle, 4, 8.0f, {true, true, true, true}},
        {"a pattern of zero offsets", 6, 3, 8.0f, {true, false, false}},
        {"one sample", kCenterCircle, 1, 8.0f, {true}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const std::vector<glm::vec2> samples = MakeLensSamples(test.pattern, test.count, 7);
        const std::vector<LensView> views = MakeLensViews(samples, test.scale);
        ASSERT_EQ(views.size(), samples.size());
        for (size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(views[i].draw, test.drawn[i]) << "view " << i;
            EXPECT_EQ(views[i].offset, test.scale * samples[i]) << "view " << i;
        }
    }
}

}  // namespace
