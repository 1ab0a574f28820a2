/*
 * Supplies, for each of the four custom value types, a default and a sample that differs from it,
 * each with a Type alias, and lists them as the type list that typed test suites run over. The
 * samples set members the defaults leave alone: a Bezier ramp with four keys, a gradient with an
 * extra key, the Oklab flag and a selection, a colour-space gradient left in interpolation mode by
 * mixing two gradients at 0.4, and two paths with Bezier and corner vertices.
 */
#pragma once

// A default and a non-trivial sample of each custom value type, for tests
// that run the same checks over all four.

#include <gtest/gtest.h>

#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

namespace nq {

struct RampSample {
    using Type = Ramp;
    static Ramp Default() { return Ramp(0, 1.0f, 1.0f); }
    static Ramp Sample() {
        Ramp ramp(1, 0.0f, 0.0f);
        ramp.SetInterpolation(Ramp::kInterpolationBezier);
        // Replaces the keys the constructor made, so the sample's keys are exactly these four.
        ramp.GetKeys() = {{0.0f, 0.1f}, {0.33f, 0.9f}, {0.7f, 0.25f}, {1.0f, 0.6f}};
        return ramp;
    }
};

struct GradientSample {
    using Type = Gradient;
    static Gradient Default() { return Gradient(3, glm::vec3(1.0f), glm::vec3(1.0f)); }
    static Gradient Sample() {
        Gradient gradient(1, glm::vec3(0.1f, 0.2f, 0.3f), glm::vec3(0.9f, 0.5f, 0.0f));
        gradient.GetKeys()[0.4f] = {2, glm::vec3(0.7f, 0.0f, 0.35f)};
        gradient.SetUseOklabInsteadOfLinear(true);
        // A selection is set so that round trips must carry it through JSON.
        gradient.SetInteractInfo(2);
        return gradient;
    }
};

struct GradientColorSpaceSample {
    using Type = GradientColorSpace;
    static GradientColorSpace Default() { return GradientColorSpace(0, glm::vec3(1.0f), glm::vec3(1.0f)); }
    static GradientColorSpace Sample() {
        const GradientColorSpace a(1, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
        GradientColorSpace b(2, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.2f));
        b.GetKeys()[0.6f] = {0, glm::vec3(0.3f, 0.3f, 0.9f)};
        // The dynamic_cast copies the value out of the returned pointer within this statement,
        // keeping both key sets and the 0.4 factor.
        GradientColorSpace value = dynamic_cast<const GradientColorSpace&>(*a.Interpolate(b, 0.4));
        value.SetInteractInfo(1);
        return value;
    }
};

struct VectorPathSample {
    using Type = VectorPath2DData;
    static VectorPath2DData Default() { return VectorPath2DData(); }
    static VectorPath2DData Sample() {
        VectorPath2DData value;
        value.GetPaths() = {
            {false,
             {{{0.0f, 0.0f}, {-1.0f, 0.5f}, {1.0f, -0.5f}, VectorPath2DVertexType::Bezier},
              {{10.5f, 3.25f}, {0.0f, 0.0f}, {0.0f, 0.0f}, VectorPath2DVertexType::Corner}}},
            {true, {{{5.0f, 5.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, VectorPath2DVertexType::Corner}}},
        };
        return value;
    }
};

using CustomValueSamples = ::testing::Types<RampSample, GradientSample, GradientColorSpaceSample, VectorPathSample>;

}  // namespace nq
