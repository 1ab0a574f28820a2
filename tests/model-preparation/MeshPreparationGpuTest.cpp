// Model preparation on the Vulkan device: the running area sums and normals
// against numbers worked out here, the placed positions, and wires seeded on
// prepared meshes (the test models, meshes with triangles without
// area, and the extruded contours of a ring) checked against a CPU search
// of every triangle. Any validation message fails the test.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

#include "ContourMesh.h"
#include "MeshReference.h"
#include "ModelPreparation.h"
#include "ObjLoader.h"
#include "SourceContours.h"
#include "WireGpuFixture.h"
#include "WireTestSettings.h"

#include "ContourImages.h"
#include "ObjTestFiles.h"
#include "SpirvBindings.h"

namespace meshtest {
namespace {

using namespace nq::render;

class MeshPreparationGpuTest : public wiretest::WireGpuTest {
protected:
    void SetUp() override {
        WireGpuTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mPreparer = std::make_unique<MeshPreparer>(Device());
    }

    void TearDown() override {
        mPreparer.reset();
        WireGpuTest::TearDown();
    }

    void Prepare(const Mesh& mesh, const glm::mat4& model) {
        Record([&](nq::CommandListWrapper& list) {
            mPreparer->PrepareMesh(list, mesh.positions, mesh.indices, model);
        });
    }

    // The normalised running area sums and the normals of the last
    // preparation.
    std::vector<float> AreaSums(size_t triangles) { return Read<float>(*mPreparer->GetTriangleAreaSum(), triangles); }
    std::vector<glm::vec4> Normals(size_t triangles) {
        return Read<glm::vec4>(*mPreparer->GetTriangleNormals(), triangles);
    }

    // Wires held on the surface from their seeds: each step goes `segment`
    // along `direction`, then lands on the closest point of the mesh. Dot 0
    // is the seed, dot 1 the closest point to seed + segment * direction.
    static wireref::Inputs HeldOnSurface(float segment, const glm::vec3& direction, int32_t wires) {
        wireref::Inputs inputs = wiretest::DefaultInputs(0);
        inputs.modelType = ComputeWire::kModelMesh;
        AllParameters& ap = inputs.parameters;
        ap.wiresSource_sourceType = static_cast<int32_t>(SourceType::_3DModel);
        ap.wiresCount = wires;
        ap.wireSegmentLength = segment;
        ap.wireLength = 4.0f * segment;
        ap.wireLengthRandomize = 0.0f;
        ap.wireBegin = 0.0f;
        ap.wireEnd = 1.0f;
        ap.wire_wireDiameter = 0.01f;
        wireref::SetRampRow(inputs, kRampRow_flowNoise_factorRamp, 0.0f, 0.0f);
        wireref::SetRampRow(inputs, kRampRow_flowVector_factorRamp, 1.0f, 1.0f);
        wireref::SetRampRow(inputs, kRampRow_flowNormalsFactorRamp, 0.0f, 0.0f);
        wireref::SetRampRow(inputs, kRampRow_attractionFactorRamp, 1.0f, 1.0f);
        wireref::SetRampRow(inputs, kRampRow_distanceAttractionRamp, 1.0f, 1.0f);
        wireref::SetRampRow(inputs, kRampRow_distortion_factorRamp, 0.0f, 0.0f);
        inputs.constants.mVectorDir = glm::vec4(glm::normalize(direction), 0.0f);
        return inputs;
    }

    // Generates the wires of `inputs` on the prepared mesh of `triangles`
    // triangles and reads them back.
    std::vector<wiretest::GpuWire> SeedOnMesh(wireref::Inputs inputs, int32_t triangles) {
        inputs.constants.mModelTrianglesCount = triangles;
        const int32_t wires = inputs.parameters.wiresCount;
        const int32_t dots = static_cast<int32_t>(inputs.parameters.wireLength / inputs.parameters.wireSegmentLength) + 2;
        UploadTextures(inputs);
        SizeBuffers(wires, dots, inputs.parameters.wire_wireSegments);
        Record([&](nq::CommandListWrapper& list) {
            list.CopyBuffer(mWireCounters.get(), mZero.get());
            ComputeWire& pass = *mComputeWire;
            pass.SetModelType(ComputeWire::kModelMesh);
            pass.SetUseTexCoords(false);
            pass.SetAllParameters(inputs.parameters);
            pass.SetBatchConstants({0, wires, static_cast<uint32_t>(dots)});
            pass.SetWireConstants(inputs.constants);
            SamplerDescription sampler;
            sampler.minFilter = FilterType::Linear;
            sampler.magFilter = FilterType::Linear;
            sampler.mipFilter = FilterType::Linear;
            pass.SetSampler(sampler);
            pass.SetRamps(mRamps.get());
            pass.SetGradients(mGradients.get());
            pass.SetGradientTexture(mEmptyClip.get());
            pass.SetWireCounters(mWireCounters.get());
            pass.SetOutputWires(mWires.get());
            pass.SetOutputWireDots(mDots.get());
            pass.SetObjModelIndexes(mPreparer->GetIndexes());
            pass.SetObjModelPositions(mPreparer->GetPositions());
            pass.SetObjModelTriangleAreaSum(mPreparer->GetTriangleAreaSum());
            pass.SetObjModelLBVHNodes(mPreparer->GetNodes());
            pass.Dispatch(list, wires, 1, 1);
        });
        return ReadWires();
    }

    std::unique_ptr<MeshPreparer> mPreparer;
};

// Each preparation pass's module binds exactly what its wrapper's root
// signature declares, and makes its pipeline on the device.
TEST_F(MeshPreparationGpuTest, PassesBindWhatTheirRootSignaturesDeclare) {
    ComputeTriangleAreas areas(Device());
    ScanTriangleAreaSum scan(Device());
    NormalizeTriangleAreaSum normalize(Device());
    ComputeTriangleNormals normals(Device());
    const auto& shaders = mRender->GetEmbeddedShaders();
    for (nq::ComputeShaderWrapperBase* wrapper :
         std::vector<nq::ComputeShaderWrapperBase*>{&areas, &scan, &normalize, &normals}) {
        SCOPED_TRACE(wrapper->GetName());
        RootSignatureVulkan rootSignature(Device(), wrapper->GetName());
        wrapper->DefineRootSignature(rootSignature);
        std::set<uint32_t> declared;
        for (const auto& binding : rootSignature.GetLayoutBindings()) {
            declared.insert(binding.binding);
        }
        EXPECT_EQ(nq::test::ModuleBindings(shaders.at(wrapper->GetName())[0].GetStage(ShaderType::Compute)),
                  declared);
        EXPECT_NO_THROW(wrapper->GetPipeline());
    }
}

struct AreaCase {
    const char* name;
    std::vector<float> areas;     // 0: a triangle without area
    std::vector<float> expected;  // normalised running sums
    int32_t scanPasses;
};

TEST_F(MeshPreparationGpuTest, RunningAreaSumsEndAtOneAndTrianglesWithoutAreaAddNothing) {
    const std::vector<AreaCase> cases = {
        {"areas 1 2 3 4", {1, 2, 3, 4}, {0.1f, 0.3f, 0.6f, 1.0f}, 2},
        {"one triangle", {0.5f}, {1.0f}, 0},
        {"one triangle below the smallest area", {1e-7f}, {0.0f}, 0},
        {"without area between", {1, 0, 2, 0, 0, 3, 4}, {0.1f, 0.1f, 0.3f, 0.3f, 0.3f, 0.6f, 1.0f}, 3},
        {"without area first and last", {0, 5, 0}, {0.0f, 1.0f, 1.0f}, 2},
        {"none with area", {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 3},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        for (size_t i = 0; i < c.areas.size(); ++i) {
            AddTriangle(mesh, glm::vec3(10.0f * static_cast<float>(i), 0.0f, 0.0f), c.areas[i]);
        }
        Prepare(mesh, glm::mat4(1.0f));
        EXPECT_EQ(mPreparer->GetScanPassCount(), c.scanPasses);
        const std::vector<float> sums = AreaSums(c.areas.size());
        ASSERT_EQ(sums.size(), c.expected.size());
        const std::vector<glm::vec4> normals = Normals(c.areas.size());
        for (size_t i = 0; i < sums.size(); ++i) {
            EXPECT_NEAR(sums[i], c.expected[i], 1e-6f) << "triangle " << i;
            EXPECT_FALSE(std::isnan(sums[i])) << "triangle " << i;
            // Counter-clockwise seen from +z; the fallback +z without area.
            EXPECT_EQ(normals[i], glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)) << "triangle " << i;
        }
    }
}

TEST_F(MeshPreparationGpuTest, AnIndexPastTheVerticesGivesNoAreaAndTheFallbackNormal) {
    Mesh mesh;
    AddTriangle(mesh, glm::vec3(0.0f), 3.0f);
    AddTriangle(mesh, glm::vec3(0.0f, 0.0f, 5.0f), 1.0f);
    mesh.indices[4] = 99;
    // A triangle standing in the x-z plane: (0, 0, 1) x (2, 0, 0) is +y.
    mesh.positions.emplace_back(0.0f, 0.0f, 0.0f, 1.0f);
    mesh.positions.emplace_back(0.0f, 0.0f, 1.0f, 1.0f);
    mesh.positions.emplace_back(2.0f, 0.0f, 0.0f, 1.0f);
    mesh.indices.insert(mesh.indices.end(), {6, 7, 8});
    Prepare(mesh, glm::mat4(1.0f));
    const std::vector<float> sums = AreaSums(3);
    EXPECT_NEAR(sums[0], 0.75f, 1e-6f);
    EXPECT_NEAR(sums[1], 0.75f, 1e-6f);
    EXPECT_NEAR(sums[2], 1.0f, 1e-6f);
    const std::vector<glm::vec4> normals = Normals(3);
    EXPECT_EQ(normals[1], glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(normals[2].y, 1.0f, 1e-6f);
}

TEST_F(MeshPreparationGpuTest, PositionsArePlacedByTheModelMatrixAndAreasMeasuredThere) {
    Mesh mesh;
    AddTriangle(mesh, glm::vec3(1.0f, 2.0f, 3.0f), 1.0f);
    AddTriangle(mesh, glm::vec3(-4.0f, 0.5f, 0.0f), 3.0f);
    const glm::mat4 model = wiretest::SkewedModel();
    Prepare(mesh, model);
    const std::vector<glm::vec4> placed = Read<glm::vec4>(*mPreparer->GetPositions(), mesh.positions.size());
    ASSERT_EQ(placed.size(), mesh.positions.size());
    for (size_t v = 0; v < placed.size(); ++v) {
        const glm::vec4 expected = model * mesh.positions[v];
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(placed[v][k], expected[k], 1e-3f) << "vertex " << v << " component " << k;
        }
    }
    // The areas in scene space: the skew changes them, not their ratio here
    // (both triangles lie in parallel planes).
    const std::vector<float> sums = AreaSums(2);
    EXPECT_NEAR(sums[0], 0.25f, 1e-5f);
    EXPECT_NEAR(sums[1], 1.0f, 1e-6f);
}

TEST_F(MeshPreparationGpuTest, AreaSumsOfALargeMeshFollowADoublePrecisionSum) {
    Mesh mesh;
    std::vector<double> areas;
    uint32_t hash = 7;
    for (int i = 0; i < 3000; ++i) {
        hash = wireref::Triple32(hash);
        const float area = (i % 7 == 3) ? 0.0f : 0.01f + 10.0f * wireref::HashToUnit(hash);
        AddTriangle(mesh, glm::vec3(static_cast<float>(i % 50), static_cast<float>(i / 50), 0.0f), area);
        areas.push_back(area);
    }
    Prepare(mesh, glm::mat4(1.0f));
    EXPECT_EQ(mPreparer->GetScanPassCount(), 12);
    double total = 0.0;
    for (double a : areas) {
        total += a;
    }
    const std::vector<float> sums = AreaSums(areas.size());
    double running = 0.0;
    for (size_t i = 0; i < areas.size(); ++i) {
        running += areas[i];
        ASSERT_NEAR(sums[i], running / total, 2e-6) << "triangle " << i;
    }
}

// The closest point through the hierarchy, against a search of every
// triangle, around each of the test models (scaled to a largest
// extent of 2 about the origin): query points lie a step of several lengths
// away from surface points, in several directions, inside and outside.
TEST_F(MeshPreparationGpuTest, ClosestPointsThroughTheHierarchyEqualASearchOfEveryTriangle) {
    for (const char* name : {"teapot.obj", "house.obj", "spot.obj", "flat-cross.obj"}) {
        SCOPED_TRACE(name);
        const Mesh mesh = LoadObj(objtest::ReadFile(objtest::ModelPath(name)), name);
        ASSERT_FALSE(mesh.indices.empty());
        const Bounds bounds = MeshBounds(mesh);
        const glm::vec3 extent = bounds.max - bounds.min;
        const float scale = 2.0f / std::max(extent.x, std::max(extent.y, extent.z));
        const glm::mat4 model = glm::translate(glm::scale(glm::mat4(1.0f), glm::vec3(scale)),
                                               -0.5f * (bounds.min + bounds.max));
        Prepare(mesh, model);
        const std::vector<glm::dvec3> placed = Placed(mesh, model);
        const auto triangles = static_cast<int32_t>(mesh.indices.size() / 3);

        int64_t queries = 0;
        double worst = 0.0;
        for (const glm::vec3& direction : {glm::vec3(1.0f, 0.3f, -0.2f), glm::vec3(-0.4f, -1.0f, 0.6f),
                                           glm::vec3(0.1f, 0.5f, 1.0f)}) {
            for (const float segment : {0.04f, 0.35f, 1.2f}) {
                const auto wires = SeedOnMesh(HeldOnSurface(segment, direction, 96), triangles);
                ASSERT_EQ(wires.size(), 96u);
                for (const wiretest::GpuWire& wire : wires) {
                    ASSERT_GE(wire.dots.size(), 2u);
                    const glm::dvec3 seed(wire.dots[0].pos);
                    const glm::dvec3 query = seed + static_cast<double>(segment) * glm::dvec3(glm::normalize(direction));
                    const glm::dvec3 found(wire.dots[1].pos);
                    const double expected = DistanceToMesh(query, placed, mesh.indices);
                    const double error = std::abs(glm::length(query - found) - expected);
                    worst = std::max(worst, error);
                    EXPECT_LE(error, 1e-4) << "query " << query.x << ", " << query.y << ", " << query.z;
                    EXPECT_LE(DistanceToMesh(found, placed, mesh.indices), 1e-4) << "found point off the mesh";
                    ++queries;
                }
            }
        }
        EXPECT_EQ(queries, 9 * 96);
        RecordProperty(std::string("worst_") + name, std::to_string(worst));
    }
}

TEST_F(MeshPreparationGpuTest, WiresSeededOnAModelStartOnItsSurface) {
    const Mesh mesh = LoadObj(objtest::ReadFile(objtest::ModelPath("spot.obj")), "spot.obj");
    // Scene units as the effect places OBJ models: 1000 per model unit, y
    // and z turned over.
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(1000.0f, -1000.0f, -1000.0f));
    Prepare(mesh, model);
    const std::vector<glm::dvec3> placed = Placed(mesh, model);
    wireref::Inputs inputs = HeldOnSurface(20.0f, glm::vec3(0.0f, 0.0f, -1.0f), 400);
    const auto wires = SeedOnMesh(inputs, static_cast<int32_t>(mesh.indices.size() / 3));
    ASSERT_EQ(wires.size(), 400u);
    for (const wiretest::GpuWire& wire : wires) {
        ASSERT_FALSE(wire.dots.empty());
        // 1e-4 of the model's size of about 1700 units.
        EXPECT_LE(DistanceToMesh(glm::dvec3(wire.dots[0].pos), placed, mesh.indices), 0.17);
    }
}

// Triangles without area get no seeds however many there are, wherever they
// lie in the sums (first, between and last: wire 0 with seed 0 draws the
// number 0, which the search takes to the first triangle), and a mesh with
// none that has an area seeds nothing and writes no number that is not one.
TEST_F(MeshPreparationGpuTest, TrianglesWithoutAreaNeverSeedAWire) {
    Mesh mesh;
    const auto addWithoutArea = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Far away on the x axis, on one line: no area.
            const auto base = static_cast<uint32_t>(mesh.positions.size());
            const float x = 100.0f + static_cast<float>(mesh.positions.size());
            mesh.positions.emplace_back(x, 0.0f, 0.0f, 1.0f);
            mesh.positions.emplace_back(x + 0.5f, 0.0f, 0.0f, 1.0f);
            mesh.positions.emplace_back(x + 1.0f, 0.0f, 0.0f, 1.0f);
            mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
        }
    };
    addWithoutArea(700);
    AddTriangle(mesh, glm::vec3(0.0f), 1.0f);
    addWithoutArea(700);
    AddTriangle(mesh, glm::vec3(0.0f, 0.0f, 3.0f), 1.0f);
    addWithoutArea(700);
    Prepare(mesh, glm::mat4(1.0f));
    const auto triangles = static_cast<int32_t>(mesh.indices.size() / 3);
    const auto wires = SeedOnMesh(HeldOnSurface(0.1f, glm::vec3(0.0f, 0.0f, 1.0f), 3000), triangles);
    // Wire 0 is taken to the first triangle, which has no area: it is the
    // one wire dropped.
    EXPECT_EQ(wires.size(), 2999u);
    int64_t onFirst = 0;
    for (const wiretest::GpuWire& wire : wires) {
        ASSERT_FALSE(wire.dots.empty());
        const glm::vec3 seed = wire.dots[0].pos;
        EXPECT_LE(seed.x, 1.0f + 1e-5f) << "a seed on a triangle without area";
        onFirst += seed.z == 0.0f ? 1 : 0;
    }
    // Both triangles have area 1: about half the seeds each.
    EXPECT_GT(onFirst, 1300);
    EXPECT_LT(onFirst, 1700);

    Mesh flat;
    for (int i = 0; i < 5; ++i) {
        AddTriangle(flat, glm::vec3(static_cast<float>(i), 0.0f, 0.0f), 0.0f);
    }
    Prepare(flat, glm::mat4(1.0f));
    const auto none = SeedOnMesh(HeldOnSurface(0.1f, glm::vec3(0.0f, 0.0f, 1.0f), 500), 5);
    EXPECT_TRUE(none.empty());
    const WireCounters counters = Read<WireCounters>(*mWireCounters, 1).at(0);
    EXPECT_EQ(counters.wireDotsCount, 0u);
}

// A ring traced from an image (a shape with a hole) and extruded to a depth
// of 100: every seed lies on the solid, between the ring's radii and the two
// caps, never in the hole.
TEST_F(MeshPreparationGpuTest, WiresFromARingsContoursStartOnTheExtrudedRing) {
    constexpr int kSize = 160;
    constexpr double kOuter = 60.0;
    constexpr double kInner = 25.0;
    const double centre = kSize / 2.0;
    const TestImage image = MakeImage(
        kSize, kSize, nq::PixelChannels::RGBA, nq::ChannelFormat::U8,
        [&](int x, int y) {
            const double r = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
            return (r > kInner && r < kOuter) ? 1.0f : 0.0f;
        },
        [](int, int) { return 1.0f; });
    const SourceContours contours = ExtractContoursByAlpha(image.info, 0.5f);
    ASSERT_EQ(contours.contours.size(), 2u);
    const Mesh mesh = BuildContourMesh(contours, 0.0f, -100.0f, {});
    Prepare(mesh, glm::mat4(1.0f));
    const auto wires = SeedOnMesh(HeldOnSurface(5.0f, glm::vec3(1.0f, 0.0f, 0.0f), 2000),
                                  static_cast<int32_t>(mesh.indices.size() / 3));
    ASSERT_EQ(wires.size(), 2000u);
    // Tracing and flattening keep the outline within about a pixel of the
    // pixel edges.
    constexpr double kTolerance = 1.5;
    int64_t back = 0;
    int64_t front = 0;
    int64_t walls = 0;
    for (const wiretest::GpuWire& wire : wires) {
        const glm::vec3 seed = wire.dots.at(0).pos;
        const double r = std::hypot(seed.x - centre, seed.y - centre);
        EXPECT_GE(r, kInner - kTolerance) << "a seed in the hole";
        EXPECT_LE(r, kOuter + kTolerance) << "a seed outside the ring";
        EXPECT_GE(seed.z, -100.0f - 1e-3f);
        EXPECT_LE(seed.z, 1e-3f);
        // A seed on a cap is a weighted sum of three corners at the cap's
        // depth: within rounding of it.
        const bool onBack = std::abs(seed.z) <= 1e-3f;
        const bool onFront = std::abs(seed.z + 100.0f) <= 1e-3f;
        back += onBack ? 1 : 0;
        front += onFront ? 1 : 0;
        walls += (!onBack && !onFront) ? 1 : 0;
        if (!onBack && !onFront) {
            // On a wall: at one of the two radii.
            EXPECT_LE(std::min(std::abs(r - kInner), std::abs(r - kOuter)), kTolerance);
        }
    }
    // Areas: each cap pi (60^2 - 25^2) = 9346, the walls 2 pi (60 + 25) 100 =
    // 53407 of 72099 in all.
    EXPECT_NEAR(static_cast<double>(back) / 2000.0, 9346.0 / 72099.0, 0.04);
    EXPECT_NEAR(static_cast<double>(front) / 2000.0, 9346.0 / 72099.0, 0.04);
    EXPECT_NEAR(static_cast<double>(walls) / 2000.0, 53407.0 / 72099.0, 0.04);
}

}  // namespace
}  // namespace meshtest
