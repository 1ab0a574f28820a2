// ComputeWire on the Vulkan device: seeds on the surface of a sphere and of a
// rounded box, the same wires whatever the batching, and the dots of whole
// wires against the CPU reference for a table of forces and settings.

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include "WireGpuFixture.h"
#include "WireTestSettings.h"

namespace wiretest {
namespace {

// Signed distance of a local point to the rounded box of the parameters.
float RoundedBoxDistance(const AllParameters& ap, glm::vec3 local) {
    const glm::vec3 half = glm::vec3(ap.wiresSource_width, ap.wiresSource_height, ap.wiresSource_depth) * 0.5f;
    const float r = std::min(ap.wiresSource_roundRadius, std::min({half.x, half.y, half.z}));
    const glm::vec3 q = glm::abs(local) - (half - r);
    return glm::length(glm::max(q, glm::vec3(0.0f))) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f) - r;
}

// Distance of a scene point from the seed surface, measured in the model's
// own space.
float SurfaceDistance(const wireref::Inputs& inputs, glm::vec3 scene) {
    const glm::vec3 local(inputs.constants.mInvModelTransform * glm::vec4(scene, 1.0f));
    if (inputs.modelType == 0) {
        return glm::length(local) - inputs.parameters.wiresSource_diameter * 0.5f;
    }
    return RoundedBoxDistance(inputs.parameters, local);
}

class ComputeWireGpuTest : public WireGpuTest {
protected:
    // Generates wires [0, count) in batches of at most `batch`, reading each
    // batch back before the next, as the frame reuses the buffers.
    std::vector<GpuWire> Generate(const wireref::Inputs& inputs, int32_t count, int32_t batch) {
        const WireBatchPlan plan =
            PlanWireBatches(inputs.parameters.wireLength, inputs.parameters.wireSegmentLength,
                            inputs.parameters.wire_wireSegments, batch, int64_t{1} << 28);
        SizeBuffers(plan);
        std::vector<GpuWire> all;
        for (int32_t first = 0; first < count; first += batch) {
            const int32_t size = std::min(batch, count - first);
            Record([&](nq::CommandListWrapper& list) { RecordWires(list, inputs, first, size); });
            auto wires = ReadWires();
            for (GpuWire& wire : wires) {
                EXPECT_LT(wire.record.batchIndex, static_cast<uint32_t>(size));
                wire.globalIndex = static_cast<uint32_t>(first) + wire.record.batchIndex;
            }
            all.insert(all.end(), wires.begin(), wires.end());
        }
        return all;
    }

    // Each GPU wire's global index: the reference wire whose first dot is
    // nearest to the GPU wire's first dot. Fails on a wire matched twice and
    // on a record whose batch index names another wire.
    std::map<uint32_t, const GpuWire*> ByGlobalIndex(const std::vector<GpuWire>& wires,
                                                      const std::map<uint32_t, std::vector<WireDot>>& reference) {
        std::map<uint32_t, const GpuWire*> result;
        for (const GpuWire& wire : wires) {
            if (wire.dots.empty()) {
                ADD_FAILURE() << "a wire record without dots";
                continue;
            }
            uint32_t best = 0;
            float bestDistance = std::numeric_limits<float>::max();
            for (const auto& [g, dots] : reference) {
                const float d = glm::length(dots.front().pos - wire.dots.front().pos);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = g;
                }
            }
            EXPECT_TRUE(result.emplace(best, &wire).second) << "two GPU wires start at reference wire " << best;
            EXPECT_EQ(wire.globalIndex, best) << "the record names another wire";
        }
        return result;
    }

    std::map<uint32_t, std::vector<WireDot>> Reference(const wireref::Inputs& inputs, int32_t count) {
        std::map<uint32_t, std::vector<WireDot>> reference;
        for (int32_t g = 0; g < count; ++g) {
            if (auto dots = wireref::GenerateWire(inputs, static_cast<uint32_t>(g))) {
                reference.emplace(static_cast<uint32_t>(g), std::move(*dots));
            }
        }
        return reference;
    }
};

struct SeedCase {
    const char* name;
    int modelType;
    int32_t seed;
    int32_t count;
    bool skewed;
    float roundRadius;
};

void PrintTo(const SeedCase& value, std::ostream* out) {
    *out << value.name;
}

class SeedSurfaceGpuTest : public ComputeWireGpuTest, public ::testing::WithParamInterface<SeedCase> {};

// Wires start at their seed (wireBegin 0): their first dot lies on the seed
// surface, within 0.0001 of the surface's size (1000), and is the reference's
// seed of the same global index.
TEST_P(SeedSurfaceGpuTest, FirstDotsLieOnTheSeedSurface) {
    const SeedCase& c = GetParam();
    wireref::Inputs inputs = DefaultInputs(c.modelType);
    inputs.parameters.wiresSource_modelScatteringSeed = c.seed;
    inputs.parameters.wiresSource_roundRadius = c.roundRadius;
    inputs.parameters.wiresSource_height = 600.0f;
    inputs.parameters.wireLength = 30.0f;
    if (c.skewed) {
        SetModelTransform(inputs, SkewedModel());
    }
    UploadTextures(inputs);

    const auto wires = Generate(inputs, c.count, c.count);

    ASSERT_EQ(wires.size(), static_cast<size_t>(c.count));
    const float tolerance = 0.1f;  // 0.0001 of the surface size
    std::map<uint32_t, std::vector<WireDot>> seeds;
    for (int32_t g = 0; g < c.count; ++g) {
        WireDot dot;
        dot.pos = wireref::SeedPoint(inputs, static_cast<uint32_t>(g)).pos;
        seeds.emplace(static_cast<uint32_t>(g), std::vector<WireDot>{dot});
    }
    int faces = 0;
    for (const GpuWire& wire : wires) {
        const glm::vec3 first = wire.dots.front().pos;
        EXPECT_NEAR(SurfaceDistance(inputs, first), 0.0f, tolerance) << "first dot " << first.x << ", " << first.y
                                                                       << ", " << first.z;
        const glm::vec3 local(inputs.constants.mInvModelTransform * glm::vec4(first, 1.0f));
        faces += std::fabs(std::fabs(local.x) - 500.0f) < tolerance ? 1 : 0;
    }
    const auto matched = ByGlobalIndex(wires, seeds);
    EXPECT_EQ(matched.size(), wires.size());
    for (const auto& [g, wire] : matched) {
        EXPECT_LT(glm::length(wire->dots.front().pos - seeds.at(g).front().pos), tolerance) << "wire " << g;
    }
    if (c.modelType == 1 && c.roundRadius < 300.0f) {
        // The flat faces on x take a share of the surface: seeds land there.
        EXPECT_GT(faces, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, SeedSurfaceGpuTest,
    ::testing::Values(SeedCase{"Sphere_Seed0_1000", 0, 0, 1000, false, 100.0f},
                      SeedCase{"Sphere_Seed17_3000_Skewed", 0, 17, 3000, true, 100.0f},
                      SeedCase{"Sphere_Seed123456_257", 0, 123456, 257, false, 100.0f},
                      SeedCase{"Box_Seed0_1000", 1, 0, 1000, false, 100.0f},
                      SeedCase{"Box_Seed5_3000_Skewed", 1, 5, 3000, true, 100.0f},
                      SeedCase{"SharpBox_Seed9_1000", 1, 9, 1000, false, 0.0f},
                      SeedCase{"RoundestBox_Seed3_1000", 1, 3, 1000, false, 1000.0f}),
    [](const auto& info) { return std::string(info.param.name); });

bool SameBytes(const GpuWire& a, const GpuWire& b) {
    return a.record.dotsCount == b.record.dotsCount && a.dots.size() == b.dots.size() &&
           std::memcmp(a.dots.data(), b.dots.data(), a.dots.size() * sizeof(WireDot)) == 0;
}

// Wires in one batch or several: each global index gives the same wire,
// bit for bit.
TEST_F(ComputeWireGpuTest, BatchingDoesNotChangeAnyWire) {
    for (int modelType : {0, 1}) {
        wireref::Inputs inputs = DefaultInputs(modelType);
        inputs.parameters.wiresSource_modelScatteringSeed = 42;
        inputs.parameters.wireLengthRandomize = 0.5f;
        inputs.parameters.randomizeFactor = 0.5f;
        SetModelTransform(inputs, SkewedModel());
        UploadTextures(inputs);
        const int32_t count = 1500;
        const auto whole = Generate(inputs, count, count);
        const auto reference = Reference(inputs, count);
        ASSERT_EQ(whole.size(), reference.size());
        const auto wholeByIndex = ByGlobalIndex(whole, reference);
        for (int32_t batch : {700, 256, 333}) {
            SCOPED_TRACE("model " + std::to_string(modelType) + ", batches of " + std::to_string(batch));
            const auto parts = Generate(inputs, count, batch);
            ASSERT_EQ(parts.size(), whole.size());
            const auto partsByIndex = ByGlobalIndex(parts, reference);
            ASSERT_EQ(partsByIndex.size(), wholeByIndex.size());
            int different = 0;
            for (const auto& [g, wire] : wholeByIndex) {
                different += SameBytes(*wire, *partsByIndex.at(g)) ? 0 : 1;
            }
            EXPECT_EQ(different, 0);
        }
    }
}

// The per-dot error allowed against the CPU reference. The noise hashes
// sin(m) * 43758.547, so one unit in the last place of the device's sine
// moves a lattice value by about 0.003 and the wire's first direction by a
// few thousandths of a radian; positions then drift in proportion to the
// length travelled. Measured on lavapipe: at most 0.27 % of the wire length
// (1.07 on wires of 405); allowed: 0.5 %. Without noise the wires agree to
// 0.00003 %; allowed: 0.01 %.
struct DotTolerance {
    float positionPerLength;  // of the wire length
    float value;              // radius and colour
};

struct StepCase {
    const char* name;
    int modelType;
    std::function<void(wireref::Inputs&)> setup;
    int32_t count;
    DotTolerance tolerance;
};

void PrintTo(const StepCase& value, std::ostream* out) {
    *out << value.name;
}

class SteppingGpuTest : public ComputeWireGpuTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SteppingGpuTest, DotsEqualTheCpuReference) {
    const StepCase& c = GetParam();
    wireref::Inputs inputs = DefaultInputs(c.modelType);
    // Noise lattice coordinates stay within a few cells of the origin, where
    // the device's sine agrees with the CPU's to a few units in the last
    // place: the lattice hash multiplies sin(m) by 43758.547, so for the
    // hundreds of cells of the default scale a device sine that is less
    // exact for large m gives unrelated lattice values.
    inputs.parameters.flowNoise_scale = 50000.0f;
    inputs.parameters.distortion_scale = 50000.0f;
    inputs.parameters.stuck_noise_scale = 50000.0f;
    c.setup(inputs);
    UploadTextures(inputs);

    const auto wires = Generate(inputs, c.count, c.count);
    const auto reference = Reference(inputs, c.count);

    ASSERT_EQ(wires.size(), reference.size());
    if (reference.empty()) {
        return;
    }
    const auto matched = ByGlobalIndex(wires, reference);
    float worstPosition = 0.0f;
    float worstValue = 0.0f;
    int countMismatches = 0;
    for (const auto& [g, wire] : matched) {
        const std::vector<WireDot>& expected = reference.at(g);
        EXPECT_EQ(wire->record.dotsCount, wire->dots.size());
        if (wire->dots.size() != expected.size()) {
            ++countMismatches;
            ADD_FAILURE() << "wire " << g << ": " << wire->dots.size() << " dots, the reference has "
                          << expected.size();
            continue;
        }
        for (size_t k = 0; k < expected.size(); ++k) {
            const WireDot& a = wire->dots[k];
            const WireDot& b = expected[k];
            worstPosition = std::max(worstPosition, glm::length(a.pos - b.pos));
            worstValue = std::max({worstValue, std::fabs(a.radius - b.radius), glm::length(a.color - b.color)});
        }
    }
    EXPECT_EQ(countMismatches, 0);
    EXPECT_LE(worstPosition, c.tolerance.positionPerLength * inputs.parameters.wireLength);
    EXPECT_LE(worstValue, c.tolerance.value);
    RecordProperty("worstPosition", std::to_string(worstPosition));
}

constexpr DotTolerance kStraight = {0.0001f, 0.00001f};
constexpr DotTolerance kNoisy = {0.005f, 0.00001f};

INSTANTIATE_TEST_SUITE_P(
    Forces, SteppingGpuTest,
    ::testing::Values(
        StepCase{"SphereDefaults", 0, [](wireref::Inputs&) {}, 512, kNoisy},
        StepCase{"BoxDefaultsSkewed", 1, [](wireref::Inputs& in) { SetModelTransform(in, SkewedModel()); }, 512,
                 kNoisy},
        StepCase{"FlowVectorOnly", 0,
                 [](wireref::Inputs& in) {
                     wireref::SetRampRow(in, kRampRow_flowNoise_factorRamp, 0.0f, 0.0f);
                     wireref::SetRampRow(in, kRampRow_attractionFactorRamp, 0.0f, 0.0f);
                     wireref::SetRampRow(in, kRampRow_flowVector_factorRamp, 1.0f, 1.0f);
                     in.constants.mVectorDir = glm::vec4(glm::normalize(glm::vec3(0.3f, -0.8f, 0.5f)), 0.0f);
                 },
                 512, kStraight},
        StepCase{"ValueNoiseWithEvolutionLoop", 1,
                 [](wireref::Inputs& in) {
                     in.parameters.flowNoise_type = 0;
                     in.parameters.flowNoise_evolution = 30.0f;
                     in.parameters.flowNoise_evolutionLoop = 50.0f;
                     in.parameters.flowNoise_scale = 20000.0f;
                     wireref::SetRampRow(in, kRampRow_flowNoise_factorRamp, 0.5f, 0.2f);
                     wireref::SetRampRow(in, kRampRow_attractionFactorRamp, 0.2f, 0.2f);
                 },
                 512, kNoisy},
        StepCase{"NormalsRepulsionFlipped", 0,
                 [](wireref::Inputs& in) {
                     wireref::SetRampRow(in, kRampRow_flowNormalsFactorRamp, 0.8f, 0.8f);
                     wireref::SetRampRow(in, kRampRow_attractionFactorRamp, 0.0f, 0.0f);
                     in.constants.mFlipNormals = -1.0f;
                     in.parameters.repulsionDistanceToSurface = 0.0f;
                 },
                 512, kNoisy},
        StepCase{"SphereAttractorOverfullFactors", 1,
                 [](wireref::Inputs& in) {
                     in.parameters.sphereAttractorEnabled = 1;
                     in.parameters.sphereAttractorFlowMode = 1;
                     in.parameters.sphereAttractor_center = P3(200.0f, 100.0f, -50.0f);
                     in.parameters.sphereAttractor_diameter = 1600.0f;
                     wireref::SetRampRow(in, kRampRow_flowNoise_factorRamp, 0.6f, 0.6f);
                     wireref::SetRampRow(in, kRampRow_flowVector_factorRamp, 0.5f, 0.5f);
                     wireref::SetRampRow(in, kRampRow_attractionFactorRamp, 0.3f, 0.3f);
                 },
                 512, kNoisy},
        StepCase{"StuckEscape", 0,
                 [](wireref::Inputs& in) {
                     // No force turns the wires and attraction holds them on the
                     // surface: they stall and the stuck escape steers them.
                     wireref::SetRampRow(in, kRampRow_flowNoise_factorRamp, 0.0f, 0.0f);
                     in.parameters.stuck_detectionSegmentPart = 1.0f;
                     in.parameters.stuck_mixVector = 0.75f;
                     in.constants.mStuckVectorDir = glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
                 },
                 256, kNoisy},
        StepCase{"ZeroLengthWires", 0, [](wireref::Inputs& in) { in.parameters.wireLength = 0.0f; }, 256,
                 kStraight},
        StepCase{"ShorterThanOneSegment", 1, [](wireref::Inputs& in) { in.parameters.wireLength = 7.5f; }, 256,
                 kNoisy},
        StepCase{"MaximumLengthUnevenEnd", 0,
                 [](wireref::Inputs& in) {
                     in.parameters.wireLength = 405.0f;
                     in.parameters.wireSegmentLength = 10.0f;
                 },
                 256, kNoisy},
        StepCase{"BeginEndAndModSpheres", 1,
                 [](wireref::Inputs& in) {
                     in.parameters.wireBegin = 0.25f;
                     in.parameters.wireEnd = 0.8f;
                     in.parameters.wireLengthRandomize = 0.6f;
                     in.parameters.beginModSphere_enabled = 1;
                     in.parameters.beginModSphere_center = P3(500.0f, 0.0f, 0.0f);
                     in.parameters.beginModSphere_offset = 0.3f;
                     in.parameters.endModSphere_enabled = 1;
                     in.parameters.endModSphere_center = P3(0.0f, 500.0f, 0.0f);
                     in.parameters.endModSphere_offset = 0.4f;
                 },
                 512, kNoisy},
        StepCase{"ScatteringSphere", 0,
                 [](wireref::Inputs& in) {
                     in.parameters.scatteringSphere_enabled = 1;
                     in.parameters.scatteringSphere_center = P3(300.0f, 200.0f, 0.0f);
                     in.parameters.scatteringSphere_diameter = 900.0f;
                     in.parameters.scatteringSphere_feather = 0.7f;
                 },
                 512, kNoisy},
        StepCase{"DistortionLocalAndWidthRamp", 0,
                 [](wireref::Inputs& in) {
                     wireref::SetRampRow(in, kRampRow_distortion_factorRamp, 0.0f, 1.0f);
                     wireref::SetRampRow(in, kRampRow_wire_widthRamp, 0.2f, 1.0f);
                     in.parameters.wire_rampOffset = 30.0f;
                     in.parameters.wire_offsetLoop = 1;
                     in.parameters.distortion_wireOffset = 15.0f;
                 },
                 256, kNoisy},
        StepCase{"DistortionWorldAndColours", 1,
                 [](wireref::Inputs& in) {
                     wireref::SetRampRow(in, kRampRow_distortion_factorRamp, 0.5f, 0.5f);
                     in.parameters.distortion_coordinates = 0;
                     in.parameters.distortion_type = 0;
                     in.parameters.distortion_offset = P3(10.0f, 20.0f, 30.0f);
                     in.parameters.gradientOffset = 30.0f;
                     in.parameters.gradientRandomize = 40.0f;
                     in.parameters.gradientLoop = 1;
                     in.parameters.colorizeMode = 2;
                     in.parameters.gradientFactor = 0.7f;
                     in.parameters.randomizeFactor = 0.4f;
                     in.parameters.randomizeSeed = 11;
                 },
                 256, kNoisy}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wiretest

namespace wiretest {
namespace {

// Dots reserved for wire g: uint(endLen / S) + 2 - uint(beginLen / S).
uint32_t Reserved(const AllParameters& ap, uint32_t g) {
    const float x = 0.2183099f * static_cast<float>(g) + 0.1f - std::floor(0.2183099f * static_cast<float>(g) + 0.1f);
    const float rho = 28.900002f * x * (17.0f * x + 1.7f);
    const float length = ap.wireLength * (1.0f - ap.wireLengthRandomize * (rho - std::floor(rho)));
    const float begin = std::clamp(ap.wireBegin * length, 0.0f, length);
    const float end = std::clamp(ap.wireEnd * length, 0.0f, length);
    return static_cast<uint32_t>(end / ap.wireSegmentLength) + 2u -
           static_cast<uint32_t>(begin / ap.wireSegmentLength);
}

TEST_F(ComputeWireGpuTest, EmptySpansAndTheScatteringSphereOfNoSizeDropEveryWire) {
    wireref::Inputs inputs = DefaultInputs(0);
    UploadTextures(inputs);
    inputs.parameters.wireBegin = 0.5f;
    inputs.parameters.wireEnd = 0.5f;
    EXPECT_TRUE(Generate(inputs, 300, 300).empty());
    EXPECT_EQ(Read<WireCounters>(*mWireCounters, 1).at(0).wireDotsCount, 0u);

    inputs.parameters.wireEnd = 1.0f;
    inputs.parameters.scatteringSphere_enabled = 1;
    inputs.parameters.scatteringSphere_diameter = 0.0f;
    EXPECT_TRUE(Generate(inputs, 300, 300).empty());
}

// A wire shorter than one segment has two dots, the first on its seed; the
// dots reserved are exactly what the lengths ask for, and no wire writes
// more than it reserved.
TEST_F(ComputeWireGpuTest, ShortWiresHaveTwoDotsAndReservationsHold) {
    wireref::Inputs inputs = DefaultInputs(1);
    UploadTextures(inputs);
    inputs.parameters.wireLength = 7.5f;
    const auto shortWires = Generate(inputs, 400, 400);
    ASSERT_EQ(shortWires.size(), 400u);
    for (const GpuWire& wire : shortWires) {
        EXPECT_EQ(wire.record.dotsCount, 2u);
        EXPECT_EQ(wire.record.padding, 0.0f);
    }

    inputs.parameters.wireLength = 137.0f;
    inputs.parameters.wireLengthRandomize = 0.9f;
    inputs.parameters.wireBegin = 0.13f;
    inputs.parameters.wireEnd = 0.91f;
    const auto wires = Generate(inputs, 1000, 1000);
    const auto reference = Reference(inputs, 1000);
    ASSERT_EQ(wires.size(), reference.size());
    uint32_t reserved = 0;
    for (const auto& [g, dots] : reference) {
        reserved += Reserved(inputs.parameters, g);
    }
    EXPECT_EQ(Read<WireCounters>(*mWireCounters, 1).at(0).wireDotsCount, reserved);
    for (const auto& [g, wire] : ByGlobalIndex(wires, reference)) {
        EXPECT_LE(wire->record.dotsCount, Reserved(inputs.parameters, g)) << "wire " << g;
        EXPECT_GE(wire->record.dotsCount, 2u) << "wire " << g;
    }
}

}  // namespace
}  // namespace wiretest

namespace wiretest {
namespace {

// One step at a time: on the sphere, the step state after dot k follows
// from the dots themselves (the closest point lies on the local ray of the
// position, the direction is that of the last move), so each of the
// device's steps is compared with one CPU step from the device's own
// state. The error then does not grow along the wire: at most 0.0005 of a
// segment of 10 measured, 0.005 allowed.
TEST_F(ComputeWireGpuTest, EachStepEqualsOneReferenceStepFromTheSameState) {
    struct Setting {
        const char* name;
        std::function<void(wireref::Inputs&)> setup;
    };
    const std::vector<Setting> settings = {
        {"defaults", [](wireref::Inputs&) {}},
        {"noise, vector, normals and attractor",
         [](wireref::Inputs& in) {
             wireref::SetRampRow(in, kRampRow_flowNoise_factorRamp, 0.4f, 0.1f);
             wireref::SetRampRow(in, kRampRow_flowVector_factorRamp, 0.1f, 0.3f);
             wireref::SetRampRow(in, kRampRow_flowNormalsFactorRamp, 0.3f, 0.3f);
             wireref::SetRampRow(in, kRampRow_attractionFactorRamp, 0.5f, 0.2f);
             in.parameters.sphereAttractorEnabled = 1;
             in.parameters.sphereAttractor_center = P3(0.0f, 400.0f, 0.0f);
             in.constants.mVectorDir = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
             SetModelTransform(in, SkewedModel());
         }},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        wireref::Inputs inputs = DefaultInputs(0);
        inputs.parameters.flowNoise_scale = 50000.0f;
        setting.setup(inputs);
        UploadTextures(inputs);
        const auto wires = Generate(inputs, 256, 256);
        const auto reference = Reference(inputs, 256);
        ASSERT_EQ(wires.size(), reference.size());
        const float segment = inputs.parameters.wireSegmentLength;
        const float radius = inputs.parameters.wiresSource_diameter * 0.5f;
        float worst = 0.0f;
        int steps = 0;
        for (const auto& [g, wire] : ByGlobalIndex(wires, reference)) {
            const std::vector<WireDot>& dots = wire->dots;
            float len = 0.0f;
            for (size_t k = 0; k + 2 < dots.size(); ++k) {
                if (k == 0) {
                    len += segment;
                    continue;
                }
                wireref::StepState state;
                state.pos = dots[k].pos;
                state.dir = glm::normalize(dots[k].pos - dots[k - 1].pos);
                const glm::vec3 local(inputs.constants.mInvModelTransform * glm::vec4(state.pos, 1.0f));
                const glm::vec3 ray = glm::normalize(local);
                state.normal = glm::normalize(glm::transpose(glm::mat3(inputs.constants.mInvModelTransform)) * ray);
                state.dist = glm::length(state.pos -
                                         glm::vec3(inputs.constants.mModelTransform * glm::vec4(ray * radius, 1.0f)));
                state.len = len;
                state.history[0] = dots[k - 1].pos;
                state.history[1] = dots[k >= 2 ? k - 2 : 0].pos;
                state.history[2] = dots[k >= 3 ? k - 3 : 0].pos;
                state.steps = static_cast<int>(std::min<size_t>(k, 3));
                wireref::Step(inputs, state, inputs.parameters.wireLength);
                worst = std::max(worst, glm::length(state.pos - dots[k + 1].pos));
                ++steps;
                len += segment;
            }
        }
        EXPECT_GT(steps, 1000);
        EXPECT_LE(worst, 0.005f * segment);
    }
}

}  // namespace
}  // namespace wiretest

namespace wiretest {
namespace {

// The bindings a variant reads are checked by name before anything is
// recorded for them: the source image in a texture-coordinate variant, the
// mesh buffers in a mesh variant; a variant without texture coordinates
// does not ask for the images.
TEST_F(ComputeWireGpuTest, AMissingBindingFailsByItsName) {
    wireref::Inputs inputs = DefaultInputs(0);
    UploadTextures(inputs);
    SizeBuffers(16, 22, 7);
    struct Case {
        int32_t modelType;
        bool texCoords;
        const char* missing;
    };
    for (const Case& c : {Case{0, true, "_Source"}, Case{2, false, "_ObjModelIndexes"},
                          Case{2, true, "_Source"}}) {
        auto list = Context().mCommandQueue->CreateCommandList("missing binding");
        nq::CommandListWrapper wrapper(*list);
        mComputeWire->SetModelType(c.modelType);
        mComputeWire->SetUseTexCoords(c.texCoords);
        mComputeWire->SetRamps(mRamps.get());
        mComputeWire->SetGradients(mGradients.get());
        mComputeWire->SetGradientTexture(mEmptyClip.get());
        mComputeWire->SetSource(nullptr);
        mComputeWire->SetModelTexture(nullptr);
        mComputeWire->SetWireCounters(mWireCounters.get());
        mComputeWire->SetOutputWires(mWires.get());
        mComputeWire->SetOutputWireDots(mDots.get());
        try {
            mComputeWire->Dispatch(wrapper, 16, 1, 1);
            ADD_FAILURE() << "no failure for " << c.missing;
        } catch (const nq::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("Root parameter ") + c.missing + " was not set"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_FALSE(ComputeWire(Device()).UsesTextures());
    mComputeWire->SetModelType(1);
    mComputeWire->SetUseTexCoords(true);
    EXPECT_TRUE(mComputeWire->UsesTextures());
    EXPECT_FALSE(mComputeWire->UsesMesh());
    mComputeWire->SetModelType(2);
    EXPECT_TRUE(mComputeWire->UsesMeshTexCoords());
}

// Batch constants that leave out the plan's dots per wire (an aggregate
// written with two of its three values) would let no wire reserve a dot:
// they are refused, naming the batch, before anything is recorded.
TEST_F(ComputeWireGpuTest, ABatchWithoutDotsPerWireIsRefusedBeforeItIsRecorded) {
    try {
        mComputeWire->SetBatchConstants({3, 13});
        ADD_FAILURE() << "batch constants without dots per wire were taken";
    } catch (const nq::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("The batch of wires 3 to 15 has no dots per wire"), std::string::npos)
            << e.what();
    }
    // An empty batch needs none; the same batch with the plan's count
    // records and writes its wires.
    mComputeWire->SetBatchConstants({0, 0});
    const wireref::Inputs inputs = DefaultInputs(0);
    UploadTextures(inputs);
    SizeBuffers(16, 22, 7);
    mDotsPerWire = 22;
    Record([&](nq::CommandListWrapper& list) { RecordWires(list, inputs, 3, 13); });
    const WireCounters counters = Read<WireCounters>(*mWireCounters, 1).at(0);
    EXPECT_GT(counters.wiresCount, 0u);
    EXPECT_GT(counters.wireDotsCount, 0u);
}

}  // namespace
}  // namespace wiretest

namespace wiretest {
namespace {

// A source layer of 64 x 32 pixels whose red and green run from 0 to 1
// across and down it, transparent in its left quarter: a wire's colour is
// the layer at its seed's texture coordinate, and the wires seeded on the
// transparent part are dropped.
TEST_F(ComputeWireGpuTest, TheSourceLayerColoursWiresAtTheirTextureCoordinates) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 32;
    std::vector<glm::vec4> pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            pixels.emplace_back((x + 0.5f) / kWidth, (y + 0.5f) / kHeight, 0.25f, x < 16 ? 0.0f : 1.0f);
        }
    }
    auto source = MakeTexture("SourceLayer", Format::R32G32B32A32Float, kWidth, kHeight, true);
    UploadRows(*source, pixels.data(), kWidth * sizeof(glm::vec4), kHeight);
    mSourceImage = source.get();

    for (int modelType : {0, 1}) {
        SCOPED_TRACE(modelType == 0 ? "sphere" : "rounded box");
        wireref::Inputs inputs = DefaultInputs(modelType);
        inputs.parameters.sourceFactor = 1.0f;
        inputs.parameters.gradientFactor = 0.0f;
        inputs.parameters.wireLength = 20.0f;
        ClipAtlasInfo& info = inputs.constants.mSourceInfo;
        info.mIsEmpty = 0;
        info.mFullSize = {kWidth, kHeight};
        info.mPartContentSize = {kWidth, kHeight};
        info.mPartFullSize = {kWidth, kHeight};
        info.mPartsCount = {1.0f, 1.0f};
        SetModelTransform(inputs, SkewedModel());
        UploadTextures(inputs);
        const int32_t count = 2000;
        const auto wires = Generate(inputs, count, count);

        std::map<uint32_t, std::vector<WireDot>> seeds;
        std::map<uint32_t, glm::vec2> texCoords;
        for (uint32_t g = 0; g < static_cast<uint32_t>(count); ++g) {
            const wireref::Seed seed = wireref::SeedPoint(inputs, g);
            WireDot dot;
            dot.pos = seed.pos;
            seeds.emplace(g, std::vector<WireDot>{dot});
            texCoords.emplace(g, seed.texCoord);
        }
        const auto matched = ByGlobalIndex(wires, seeds);
        int compared = 0;
        for (const auto& [g, wire] : matched) {
            const glm::vec2 t = texCoords.at(g);
            EXPECT_GT(t.x, 0.235f) << "wire " << g << " seeded on the transparent part";
            // Away from the layer's edges, where the clamped filter holds the
            // edge texels, the colour is the coordinate itself.
            if (t.x < 0.26f || t.x > 0.98f || t.y < 0.02f || t.y > 0.98f) {
                continue;
            }
            const glm::vec4 colour = wire->dots.front().color;
            EXPECT_NEAR(colour.r, t.x, 0.001f) << "wire " << g;
            EXPECT_NEAR(colour.g, t.y, 0.001f) << "wire " << g;
            EXPECT_NEAR(colour.b, 0.25f, 0.0001f) << "wire " << g;
            EXPECT_EQ(colour.a, 1.0f);
            ++compared;
        }
        EXPECT_GT(compared, count / 2);
        int opaque = 0;
        for (const auto& [g, t] : texCoords) {
            opaque += t.x > 0.25f ? 1 : 0;
            if (t.x > 0.25f) {
                EXPECT_EQ(matched.count(g), 1u) << "wire " << g << " on the opaque part is missing";
            }
        }
        EXPECT_LT(static_cast<int>(wires.size()), count);
        EXPECT_GE(static_cast<int>(wires.size()), opaque);
    }
    mSourceImage = nullptr;
}

}  // namespace
}  // namespace wiretest

namespace wiretest {
namespace {

// Colours from a gradient image whose red runs across it: along a wire the
// red is the position along the wire, held at the edge texels without
// looping; with the gradient looped, both ends of the wire (positions 0 and
// 1, which wraps to 0) blend the last and the first column.
TEST_F(ComputeWireGpuTest, GradientImageColoursAlongTheWire) {
    constexpr int kWidth = 32;
    constexpr int kHeight = 8;
    std::vector<glm::vec4> pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            pixels.emplace_back((x + 0.5f) / kWidth, 0.75f, 0.0f, 1.0f);
        }
    }
    auto image = MakeTexture("GradientImage", Format::R32G32B32A32Float, kWidth, kHeight, true);
    UploadRows(*image, pixels.data(), kWidth * sizeof(glm::vec4), kHeight);
    mGradientImage = image.get();

    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looped" : "clamped");
        wireref::Inputs inputs = DefaultInputs(0);
        inputs.parameters.gradientType = 1;
        inputs.parameters.gradientLoop = loop ? 1u : 0u;
        inputs.parameters.gradientImageSettings_loopSampleY = 0;
        inputs.parameters.wireLength = 100.0f;
        ClipAtlasInfo& info = inputs.constants.mGradientTextureInfo;
        info.mIsEmpty = 0;
        info.mFullSize = {kWidth, kHeight};
        info.mPartContentSize = {kWidth, kHeight};
        info.mPartFullSize = {kWidth, kHeight};
        info.mPartsCount = {1.0f, 1.0f};
        UploadTextures(inputs);
        const auto wires = Generate(inputs, 64, 64);
        ASSERT_EQ(wires.size(), 64u);
        for (const GpuWire& wire : wires) {
            ASSERT_EQ(wire.dots.size(), 11u);  // lengths 0, 10, ..., 100
            for (size_t k = 0; k < wire.dots.size(); ++k) {
                const float u = static_cast<float>(k) / 10.0f;
                float expected = std::clamp(u, 0.5f / kWidth, 1.0f - 0.5f / kWidth);
                if (loop && (k == 0 || k == 10)) {
                    expected = 0.5f;
                }
                EXPECT_NEAR(wire.dots[k].color.r, expected, 0.001f) << "dot " << k;
                EXPECT_NEAR(wire.dots[k].color.g, 0.75f, 0.0001f) << "dot " << k;
            }
        }
    }
    mGradientImage = nullptr;
}

}  // namespace
}  // namespace wiretest

namespace wiretest {
namespace {

// A separate model texture: wires take its colour, and their alpha from the
// source layer or, when asked, from the model texture itself. The source
// layer is one colour, transparent in its left quarter; the model texture's
// red and green run across and down it, and it is transparent in its right
// quarter. Which wires are dropped tells whose alpha was tested.
TEST_F(ComputeWireGpuTest, TheModelTextureColoursWiresWithEitherLayersAlpha) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 32;
    const glm::vec3 sourceColour{0.1f, 0.2f, 0.3f};
    std::vector<glm::vec4> sourcePixels;
    std::vector<glm::vec4> modelPixels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            sourcePixels.emplace_back(sourceColour, x < 16 ? 0.0f : 1.0f);
            modelPixels.emplace_back((x + 0.5f) / kWidth, (y + 0.5f) / kHeight, 0.75f, x >= 48 ? 0.0f : 1.0f);
        }
    }
    auto source = MakeTexture("SourceLayer", Format::R32G32B32A32Float, kWidth, kHeight, true);
    UploadRows(*source, sourcePixels.data(), kWidth * sizeof(glm::vec4), kHeight);
    auto model = MakeTexture("ModelTexture", Format::R32G32B32A32Float, kWidth, kHeight, true);
    UploadRows(*model, modelPixels.data(), kWidth * sizeof(glm::vec4), kHeight);
    mSourceImage = source.get();
    mModelTextureImage = model.get();
    const ClipAtlasInfo present{0, 0, {kWidth, kHeight}, {0.0f, 0.0f}, {kWidth, kHeight}, {kWidth, kHeight}, {1, 1}};
    ClipAtlasInfo empty = present;
    empty.mIsEmpty = 1;

    struct Case {
        std::string what;
        uint32_t separate, alphaFromModel;
        bool modelPresent;
        bool colourFromModel;
        bool dropLeft, dropRight;  // the source's and the model's transparent quarters
    };
    const Case cases[] = {
        {"model colour, source alpha", 1, 0, true, true, true, false},
        {"model colour and alpha", 1, 1, true, true, false, true},
        {"an empty model texture leaves the source", 1, 1, false, false, true, false},
        {"the model texture unused", 0, 1, true, false, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        wireref::Inputs inputs = DefaultInputs(0);
        inputs.parameters.sourceFactor = 1.0f;
        inputs.parameters.gradientFactor = 0.0f;
        inputs.parameters.wireLength = 20.0f;
        inputs.parameters.wiresSource_useSeparateModelTexture = test.separate;
        inputs.parameters.wiresSource_useAlphaFromModelTexture = test.alphaFromModel;
        inputs.constants.mSourceInfo = present;
        inputs.constants.mModelTextureInfo = test.modelPresent ? present : empty;
        UploadTextures(inputs);
        const int32_t count = 2000;
        const auto wires = Generate(inputs, count, count);

        std::map<uint32_t, std::vector<WireDot>> seeds;
        std::map<uint32_t, glm::vec2> texCoords;
        for (uint32_t g = 0; g < static_cast<uint32_t>(count); ++g) {
            const wireref::Seed seed = wireref::SeedPoint(inputs, g);
            WireDot dot;
            dot.pos = seed.pos;
            seeds.emplace(g, std::vector<WireDot>{dot});
            texCoords.emplace(g, seed.texCoord);
        }
        const auto matched = ByGlobalIndex(wires, seeds);
        int64_t wrongPresence = 0;
        int64_t compared = 0;
        for (const auto& [g, t] : texCoords) {
            // Clear of the quarter lines, where the filter mixes the texels.
            const bool left = t.x < 0.24f;
            const bool right = t.x > 0.76f;
            if (std::abs(t.x - 0.25f) < 0.02f || std::abs(t.x - 0.75f) < 0.02f) {
                continue;
            }
            const bool dropped = (left && test.dropLeft) || (right && test.dropRight);
            const bool present = matched.count(g) != 0;
            if (present == dropped && ++wrongPresence <= 5) {
                ADD_FAILURE() << "wire " << g << " at u " << t.x << (present ? " kept" : " dropped");
            }
            if (!present || t.x < 0.02f || t.x > 0.98f || t.y < 0.02f || t.y > 0.98f) {
                continue;
            }
            const glm::vec4 colour = matched.at(g)->dots.front().color;
            const glm::vec3 expected = test.colourFromModel ? glm::vec3(t.x, t.y, 0.75f) : sourceColour;
            EXPECT_NEAR(colour.r, expected.r, 0.001f) << "wire " << g;
            EXPECT_NEAR(colour.g, expected.g, 0.001f) << "wire " << g;
            EXPECT_NEAR(colour.b, expected.b, 0.0001f) << "wire " << g;
            ++compared;
        }
        EXPECT_EQ(wrongPresence, 0);
        EXPECT_GT(compared, count / 4);
    }
    mSourceImage = nullptr;
    mModelTextureImage = nullptr;
}

}  // namespace
}  // namespace wiretest
