// The CPU reference's own building blocks against properties that do not
// depend on how it is written: the noise gradient against finite
// differences, the direction blend's edge cases, closest points on the
// rounded box, and seeds spread over every piece of the box's surface.

#include <cmath>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include "WireReference.h"
#include "WireTestSettings.h"

namespace {

TEST(WireReference, NoiseGradientMatchesFiniteDifferences) {
    for (const glm::vec3 x : {glm::vec3(0.3f, 1.7f, -2.2f), glm::vec3(12.6f, -3.1f, 0.45f), glm::vec3(-7.9f, 4.2f, 8.8f)}) {
        glm::vec3 gradient;
        wireref::ValueNoise(x, &gradient);
        for (int axis = 0; axis < 3; ++axis) {
            glm::vec3 step(0.0f);
            step[axis] = 1e-3f;
            const float numeric =
                (wireref::ValueNoise(x + step, nullptr) - wireref::ValueNoise(x - step, nullptr)) / 2e-3f;
            EXPECT_NEAR(gradient[axis], numeric, 0.02f) << "axis " << axis;
        }
    }
}

TEST(WireReference, RotateTowardsEdgeCases) {
    // Opposite directions turn through the perpendicular from X.
    const glm::vec3 half = wireref::RotateTowards({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, 0.5f);
    EXPECT_NEAR(glm::length(half - glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-6f);
    // ... or from Y when the direction is close to X.
    const glm::vec3 turned = wireref::RotateTowards({1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, 0.5f);
    EXPECT_NEAR(glm::length(turned - glm::vec3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-6f);
    EXPECT_EQ(wireref::RotateTowards(glm::vec3(0.0f), glm::vec3(0.0f), 0.5f), glm::vec3(0.0f));
    EXPECT_NEAR(glm::length(wireref::RotateTowards(glm::vec3(0.0f), {0.0f, 3.0f, 0.0f}, 0.1f) - glm::vec3(0, 1, 0)),
                0.0f, 1e-6f);
    // A quarter turn a third of the way: 30 degrees.
    const glm::vec3 third = wireref::RotateTowards({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1.0f / 3.0f);
    EXPECT_NEAR(third.x, std::cos(0.5235988f), 1e-5f);
    EXPECT_NEAR(third.y, std::sin(0.5235988f), 1e-5f);
}

TEST(WireReference, ClosestPointsOnTheRoundedBox) {
    wireref::Inputs inputs = wiretest::DefaultInputs(1);
    inputs.parameters.wiresSource_height = 600.0f;
    // Inside: pushed to the nearest face of the outer box (the top, 300
    // away), ties to x, then y.
    auto inside = wireref::ClosestPoint(inputs, {100.0f, 0.0f, 0.0f});
    EXPECT_EQ(inside.pos, glm::vec3(100.0f, 300.0f, 0.0f));
    inputs.parameters.wiresSource_height = 1000.0f;
    EXPECT_EQ(wireref::ClosestPoint(inputs, {0.0f, 0.0f, 0.0f}).pos, glm::vec3(500.0f, 0.0f, 0.0f));
    EXPECT_EQ(wireref::ClosestPoint(inputs, {0.0f, 0.0f, -10.0f}).pos, glm::vec3(0.0f, 0.0f, -500.0f));
    EXPECT_EQ(wireref::ClosestPoint(inputs, {0.0f, -10.0f, 10.0f}).pos, glm::vec3(0.0f, -500.0f, 10.0f));
    inputs.parameters.wiresSource_height = 600.0f;
    auto nearTop = wireref::ClosestPoint(inputs, {10.0f, 250.0f, -20.0f});
    EXPECT_EQ(nearTop.pos, glm::vec3(10.0f, 300.0f, -20.0f));
    EXPECT_EQ(nearTop.normal, glm::vec3(0.0f, 1.0f, 0.0f));
    // Beyond a corner: on the corner's sphere of radius 100.
    auto corner = wireref::ClosestPoint(inputs, {900.0f, 900.0f, 900.0f});
    EXPECT_NEAR(glm::length(corner.pos - glm::vec3(400.0f, 200.0f, 400.0f)), 100.0f, 1e-3f);
}

TEST(WireReference, BoxSeedsCoverFacesEdgesAndCorners) {
    wireref::Inputs inputs = wiretest::DefaultInputs(1);
    inputs.parameters.wiresSource_roundRadius = 200.0f;
    int faces = 0;
    int edges = 0;
    int corners = 0;
    for (uint32_t g = 0; g < 4000; ++g) {
        const glm::vec3 p = wireref::SeedPoint(inputs, g).pos;
        int outside = 0;
        for (int axis = 0; axis < 3; ++axis) {
            outside += std::fabs(p[axis]) > 300.0f + 1e-3f ? 1 : 0;
        }
        faces += outside == 1 ? 1 : 0;
        edges += outside == 2 ? 1 : 0;
        corners += outside == 3 ? 1 : 0;
        EXPECT_NEAR(glm::length(wireref::ClosestPoint(inputs, p).pos - p), 0.0f, 0.01f) << "seed " << g;
    }
    // Areas: faces 6 * 600^2, edges 12 * 600 * pi * 200 / 2, corners
    // 4 * pi * 200^2: about 44 %, 46 % and 10 %.
    EXPECT_NEAR(faces / 4000.0, 0.439, 0.03);
    EXPECT_NEAR(edges / 4000.0, 0.459, 0.03);
    EXPECT_NEAR(corners / 4000.0, 0.102, 0.02);
}

}  // namespace
