// Frames of mesh seed surfaces through EffectMain in the in-process host, on
// the Vulkan device: each test model, and the extruded contours of a
// ring in the source layer. Wires are held on the surface (every flow force
// off, the attraction to the surface at full strength), so their tubes lie
// on it; where coloured pixels may lie is worked out here by projecting the
// model's triangles (or the ring's radii) through the camera without a
// composition camera (the layer translated by (-W/2, -H/2, W), focal length
// W). Anti-aliasing is off: a pixel is drawn when the shape covers its
// centre. Any validation message fails the test.

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/UtfText.h>

#include <NqHost/HostTesting.h>
#include <NqHost/SmartRender.h>

#include <PackedParameters.h>

#include "EffectFrameImage.h"
#include "FrameDeviceFixture.h"
#include "MeshReference.h"
#include "ObjLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "EffectHostFixture.h"
#include "ObjTestFiles.h"

namespace frametest {
namespace {

constexpr A_long kWidth = 320;
constexpr A_long kHeight = 180;
constexpr double kWireDiameter = 2.0;
constexpr double kSegmentLength = 1.0;

struct Projected {
    double x;
    double y;
};

// A point in the layer's scene (model matrix applied) onto the output: the
// Transform translation puts the scene's origin at the layer's centre, the
// camera looks at it from W in front.
Projected Project(const glm::dvec3& scene) {
    const double z = scene.z + kWidth;
    return {kWidth / 2.0 + kWidth * scene.x / z, kHeight / 2.0 + kWidth * scene.y / z};
}

double DistanceToSegment(double px, double py, const Projected& a, const Projected& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSq = dx * dx + dy * dy;
    const double t = lengthSq > 0.0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / lengthSq, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Pixels the projected triangles cover at their centre, and pixels whose
// centre lies within `margin` of one.
struct Silhouette {
    std::vector<uint8_t> inside;
    std::vector<uint8_t> near;
};

Silhouette ProjectTriangles(const std::vector<glm::dvec3>& scene, const std::vector<uint32_t>& indices,
                            double margin) {
    Silhouette s{std::vector<uint8_t>(size_t(kWidth) * kHeight, 0), std::vector<uint8_t>(size_t(kWidth) * kHeight, 0)};
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Projected p[3] = {Project(scene[indices[t]]), Project(scene[indices[t + 1]]),
                                Project(scene[indices[t + 2]])};
        const double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}) - margin - 1)));
        const int x1 = std::min<int>(kWidth - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}) + margin)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}) - margin - 1)));
        const int y1 = std::min<int>(kHeight - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}) + margin)));
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double cx = x + 0.5;
                const double cy = y + 0.5;
                bool in = false;
                if (area != 0.0) {
                    const double w0 = (p[1].x - cx) * (p[2].y - cy) - (p[2].x - cx) * (p[1].y - cy);
                    const double w1 = (p[2].x - cx) * (p[0].y - cy) - (p[0].x - cx) * (p[2].y - cy);
                    const double w2 = (p[0].x - cx) * (p[1].y - cy) - (p[1].x - cx) * (p[0].y - cy);
                    in = area > 0.0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
                }
                const size_t i = size_t(y) * kWidth + size_t(x);
                if (in) {
                    s.inside[i] = 1;
                    s.near[i] = 1;
                } else if (!s.near[i] && std::min({DistanceToSegment(cx, cy, p[0], p[1]),
                                                   DistanceToSegment(cx, cy, p[1], p[2]),
                                                   DistanceToSegment(cx, cy, p[2], p[0])}) <= margin) {
                    s.near[i] = 1;
                }
            }
        }
    }
    return s;
}

class ModelFramesTest : public nq::test::EffectHostTest {
protected:
    ModelFramesTest()
        : EffectHostTest(&EffectMain, {.needsVulkan = true,
                                       .width = kWidth,
                                       .height = kHeight,
                                       .footageSource = false,
                                       .layerName = "Effect layer"}) {}

    void SetUp() override {
        EffectHostTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SetCheckbox(ParamInd::RenderSettings_anti_Aliasing, false);
        SetPoint3(ParamInd::Transform_translation, kWidth / 2.0, kHeight / 2.0, 0.0);
        SetFloat(ParamInd::Wire_wireDiameter, kWireDiameter);
    }

    void TearDown() override {
        if (mSetUp) {
            EXPECT_TRUE(mRender.Problems().empty()) << nq::host::testing::JoinProblems(mRender.Problems());
        }
        EffectHostTest::TearDown();
    }

    PF_ParamIndex HostIndex(int32_t position) override {
        Call call(*this);
        return nq::GetPlugin()->GetParametersManager()->GetDescription(position).mHostIndex;
    }

    void SetRamp(int32_t position, const char* json) { mStore.Arbitrary(HostIndex(position)).PasteText(json); }

    // Every flow force off and the attraction to the surface at full
    // strength: each step lands on the surface.
    void HoldWiresOnTheSurface(A_long wires) {
        const char* const zero = R"({"interpolation":1,"keys":[[0,0],[1,0]],"type":0})";
        const char* const one = R"({"interpolation":1,"keys":[[0,1],[1,1]],"type":0})";
        SetValue(ParamInd::WiresCount, [&](PF_ParamDefUnion& u) { u.sd.value = wires; });
        for (int32_t flow : {ParamInd::FlowNoise_factorRamp, ParamInd::FlowVector_factorRamp,
                             ParamInd::FlowNormalsFactorRamp, ParamInd::SphereAttractorFactorRamp,
                             ParamInd::Distortion_factorRamp}) {
            SetRamp(flow, zero);
        }
        SetRamp(ParamInd::AttractionFactorRamp, one);
        SetRamp(ParamInd::DistanceAttractionRamp, one);
        SetRamp(ParamInd::Wire_widthRamp, one);
        // Tubes run straight between dots on the surface: short segments
        // keep them close to it where the surface is hollow.
        SetFloat(ParamInd::WireSegmentLength, kSegmentLength);
    }

    // The model parameter points at a layer showing footage of the file, as
    // the host keeps a chosen file.
    void ChooseModel(const std::filesystem::path& path) {
        nq::host::ProjectItem& item =
            mModel.AddFootageItem(nq::PathToUtf8(path.filename()), nq::ToUtf16(nq::PathToUtf8(path)), kWidth, kHeight);
        nq::host::ProjectLayer& layer = mModel.AddLayer(*mComp, &item);
        layer.flags &= ~AEGP_LayerFlag_VIDEO_ACTIVE;
        nq::host::ProjectEffect* streams = mModel.FindEffect(mEffect.GetEffectRef());
        streams->params[size_t(HostIndex(ParamInd::WiresSource_objModel))].type = AEGP_StreamType_LAYER_ID;
        streams->params[size_t(HostIndex(ParamInd::WiresSource_objModel))].value.layer_id = layer.id;
    }

    // A ring of radii `inner` and `outer` about the layer's centre, opaque
    // white on transparent.
    void SetRingLayer(double inner, double outer) {
        nq::host::LayerPixels ring;
        ring.width = kWidth;
        ring.height = kHeight;
        ring.pixels.assign(size_t(kWidth) * size_t(kHeight), PF_PixelFloat{0.0f, 0.0f, 0.0f, 0.0f});
        for (A_long y = 0; y < kHeight; ++y) {
            for (A_long x = 0; x < kWidth; ++x) {
                const double r = std::hypot(x + 0.5 - kWidth / 2.0, y + 0.5 - kHeight / 2.0);
                if (r > inner && r < outer) {
                    ring.pixels[size_t(y) * size_t(kWidth) + size_t(x)] = {1.0f, 1.0f, 1.0f, 1.0f};
                }
            }
        }
        mRender.SetLayer(0, std::move(ring));
    }

    Image RenderFrame() {
        nq::host::SmartRenderRequest request;
        request.rect = {0, 0, kWidth, kHeight};
        request.bitdepth = 32;
        const auto result = mRender.Render(request);
        EXPECT_EQ(result.preRender.err, PF_Err_NONE) << result.preRender.message;
        EXPECT_EQ(result.render.err, PF_Err_NONE) << result.render.message;
        EXPECT_TRUE(result.problems.empty()) << nq::host::testing::JoinProblems(result.problems);
        return ImageOf(result);
    }

    // The OBJ model's placement: anchored at its centre and scaled so that
    // its larger extent in the view fills 60 % of the frame's height; the
    // scene positions of its vertices.
    std::vector<glm::dvec3> PlaceModel(const Mesh& mesh) {
        const meshtest::Bounds b = meshtest::MeshBounds(mesh);
        const glm::dvec3 centre = 0.5 * (glm::dvec3(b.min) + glm::dvec3(b.max));
        const double extent = std::max(b.max.x - b.min.x, b.max.y - b.min.y);
        const double scale = 0.6 * kHeight / (1000.0 * extent);
        // The model's y and z point the other way in the scene; 1000 scene
        // units per model unit.
        const glm::dvec3 anchor = 1000.0 * glm::dvec3(centre.x, -centre.y, -centre.z);
        SetPoint3(ParamInd::ModelAlign_alignAnchorPoint, anchor.x, anchor.y, anchor.z);
        SetFloat(ParamInd::ModelAlign_alignScale, 100.0 * scale);
        std::vector<glm::dvec3> scene;
        for (const glm::vec4& p : mesh.positions) {
            scene.push_back(scale * (1000.0 * glm::dvec3(p.x, -p.y, -p.z) - anchor));
        }
        return scene;
    }

    nq::host::SmartRenderHost mRender{mEffect, &mStore};
};

TEST_F(ModelFramesTest, WiresOnEachModelLieInsideItsSilhouetteAndCoverIt) {
    HoldWiresOnTheSurface(1500);
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::_3DModel));
    for (const char* name : {"teapot.obj", "house.obj", "spot.obj", "flat-cross.obj"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = objtest::ModelPath(name);
        const Mesh mesh = LoadObj(objtest::ReadFile(path), name);
        const std::vector<glm::dvec3> scene = PlaceModel(mesh);
        ChooseModel(path);
        double nearest = 1e30;
        for (const glm::dvec3& p : scene) {
            nearest = std::min(nearest, p.z + kWidth);
        }
        // A tube reaches its radius beyond its dots, and a straight segment
        // between two dots on a hollow surface at most half its length off
        // it; 0.05 pixel for the float error of the projection.
        const double margin = 0.5 * (kWireDiameter + kSegmentLength) * kWidth / (nearest - kWireDiameter) + 0.05;
        const Silhouette silhouette = ProjectTriangles(scene, mesh.indices, margin);
        const Image image = RenderFrame();
        SaveFrame(image, std::string("model-") + name);
        int64_t coloured = 0;
        int64_t outside = 0;
        int64_t inside = 0;
        int64_t insideColoured = 0;
        for (A_long y = 0; y < kHeight; ++y) {
            for (A_long x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + size_t(x);
                const bool isColoured = image.At(x, y)[3] > 0.0f;
                coloured += isColoured ? 1 : 0;
                outside += (isColoured && !silhouette.near[i]) ? 1 : 0;
                inside += silhouette.inside[i];
                insideColoured += (isColoured && silhouette.inside[i]) ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0) << "of " << coloured;
        ASSERT_GT(inside, 2000);
        EXPECT_GE(static_cast<double>(insideColoured), 0.6 * static_cast<double>(inside))
            << insideColoured << " of " << inside;
    }
}

// The ring's solid runs from the layer's plane (W from the camera) to the
// front cap `depth` nearer; seen from the camera on its axis it covers the
// radii from the inner one at the back to the outer one at the front.
void ExpectWiresInsideExtrudedRing(const Image& image, double inner, double outer, double depth) {
    const double front = kWidth / (kWidth - depth);
    // Tracing keeps the outline within about a pixel of the pixel edges; a
    // tube reaches its radius beyond its dots.
    const double margin = 1.0 * front + 0.5 * kWireDiameter * kWidth / (kWidth - depth - kWireDiameter) + 0.05;
    int64_t coloured = 0;
    int64_t outside = 0;
    int64_t inside = 0;
    int64_t insideColoured = 0;
    for (A_long y = 0; y < kHeight; ++y) {
        for (A_long x = 0; x < kWidth; ++x) {
            const double r = std::hypot(x + 0.5 - kWidth / 2.0, y + 0.5 - kHeight / 2.0);
            const bool isColoured = image.At(x, y)[3] > 0.0f;
            coloured += isColoured ? 1 : 0;
            outside += (isColoured && (r < inner - margin || r > outer * front + margin)) ? 1 : 0;
            if (r > inner + 2.0 && r < outer * front - 2.0) {
                ++inside;
                insideColoured += isColoured ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(outside, 0) << "of " << coloured;
    ASSERT_GT(inside, 2000);
    EXPECT_GE(static_cast<double>(insideColoured), 0.6 * static_cast<double>(inside))
        << insideColoured << " of " << inside;
}

TEST_F(ModelFramesTest, WiresFromARingInTheSourceLayerLieInsideItsExtrudedSilhouette) {
    constexpr double kDepth = 40.0;
    HoldWiresOnTheSurface(2500);
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::ExtrudeSourceContours));
    SetFloat(ParamInd::WiresSource_contourDepth, kDepth);
    SetRingLayer(20.0, 50.0);
    const Image image = RenderFrame();
    SaveFrame(image, "ring");
    ExpectWiresInsideExtrudedRing(image, 20.0, 50.0, kDepth);
    // The traced outlines and their mesh are kept between frames: a changed
    // layer (and depth) must be traced and built anew.
    SetRingLayer(8.0, 30.0);
    SetFloat(ParamInd::WiresSource_contourDepth, 10.0);
    const Image smaller = RenderFrame();
    SaveFrame(smaller, "ring-smaller");
    ExpectWiresInsideExtrudedRing(smaller, 8.0, 30.0, 10.0);
}

// A mesh whose buffers exceed the device's largest buffer is refused before
// anything of the frame is recorded, by what it is (the OBJ file, or the
// traced source layer), with its size and the limit; not by the first buffer
// that happens to fail. The limit is lowered to 16 KiB: below the texture
// coordinates of the teapot (16 bytes per index entry), and below the
// hierarchy, though above the texture coordinates, of the traced ring and of
// a fan of 341 triangles; above the tube buffers of a wire of 25 segments.
// Both frames were drawn once before, so the layer's upload and the
// read-back buffers already exist. A model's file name of any length (124
// characters; 64 of them CJK, 184 bytes) is shortened in its middle, so that
// the sizes stay within the 255 bytes the host shows, after the throw site's
// file, line and function.
TEST_F(ModelFramesTest, AMeshLargerThanTheLargestBufferIsRefusedByTheModelItIs) {
    constexpr uint64_t kLimit = 16384;
    HoldWiresOnTheSurface(200);
    SetFloat(ParamInd::WireSegmentLength, 20.0);
    const std::filesystem::path teapot = objtest::ModelPath("teapot.obj");
    const std::string teapotText = objtest::ReadFile(teapot);
    const Mesh mesh = LoadObj(teapotText, "teapot.obj");
    ChooseModel(teapot);
    SetRingLayer(20.0, 50.0);
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::_3DModel));
    RenderFrame();
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::ExtrudeSourceContours));
    RenderFrame();
    {
        Call call(*this);
        nq::GetPlugin()->GetRender().GetAnyDevice().LimitMaxBufferSize(kLimit);
    }
    const std::filesystem::path folder = objtest::ScratchFolder();
    // A fan of 341 triangles about the origin.
    constexpr int64_t kFanTriangles = 341;
    std::string fan = "v 0 0 0\n";
    for (int64_t i = 0; i <= kFanTriangles; ++i) {
        const double angle = 6.0 * static_cast<double>(i) / static_cast<double>(kFanTriangles);
        fan += "v " + std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " 0\n";
    }
    for (int64_t i = 0; i < kFanTriangles; ++i) {
        fan += "f 1 " + std::to_string(i + 2) + " " + std::to_string(i + 3) + "\n";
    }
    const std::string longName = "teapot-" + std::string(113, 'x') + ".obj";
    std::string cjkName;
    for (int i = 0; i < 60; ++i) {
        cjkName += "\xE8\x8C\xB6";  // U+8336
    }
    cjkName += ".obj";
    const int64_t teapotTriangles = static_cast<int64_t>(mesh.indices.size() / 3);
    const int64_t teapotVertices = static_cast<int64_t>(mesh.positions.size());
    struct Case {
        SourceType source;
        std::string file;   // a model's file name and text; none for the teapot and the traced layer
        std::string text;
        std::string start;  // how the message names the mesh: its start, and its end when shortened
        std::string end;
        bool hierarchy;     // refused for its hierarchy; else for its own buffers
        int64_t triangles;  // -1 where only the message tells
        int64_t vertices;   // of a mesh refused for its own buffers
    };
    const Case cases[] = {
        {SourceType::ExtrudeSourceContours, "", "", "The mesh traced from the source layer (320 x 180 pixels)", "",
         true, -1, -1},
        {SourceType::_3DModel, "", "", "The OBJ model \"teapot.obj\"", "", false, teapotTriangles, teapotVertices},
        {SourceType::_3DModel, longName, teapotText, "The OBJ model \"teapot-xxx", "xxx.obj\"", false,
         teapotTriangles, teapotVertices},
        {SourceType::_3DModel, cjkName, teapotText, "The OBJ model \"\xE8\x8C\xB6", "\xE8\x8C\xB6.obj\"", false,
         teapotTriangles, teapotVertices},
        {SourceType::_3DModel, longName, fan, "The OBJ model \"teapot-xxx", "xxx.obj\"", true, kFanTriangles, -1},
    };
    int index = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.start);
        SCOPED_TRACE(test.file);
        if (!test.file.empty()) {
            // A folder of its own per case: the host's cache keeps each path's entry.
            const std::filesystem::path path = folder / std::to_string(index++) / nq::PathFromUtf8(test.file);
            std::filesystem::create_directories(path.parent_path());
            objtest::WriteFile(path, test.text);
            ChooseModel(path);
        }
        SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(test.source));
        nq::host::SmartRenderRequest request;
        request.rect = {0, 0, kWidth, kHeight};
        request.bitdepth = 32;
        const auto result = mRender.Render(request);
        ASSERT_EQ(result.preRender.err, PF_Err_NONE) << result.preRender.message;
        EXPECT_NE(result.render.err, PF_Err_NONE);
        // The host keeps the first 255 bytes of the message.
        const std::string& message = result.render.message;
        EXPECT_THAT(message, ::testing::Not(::testing::HasSubstr("Failed to create buffer")));
        EXPECT_THAT(message, ::testing::HasSubstr("Throw in function FrameRenderContext::CheckMeshFitsDevice()"));
        EXPECT_NO_THROW((void)nq::ToUtf16(message)) << "whole characters";
        const std::string::size_type at = message.find(test.start);
        ASSERT_NE(at, std::string::npos) << message;
        const std::string::size_type colon = message.find(test.end + ": ", at + test.start.size());
        ASSERT_NE(colon, std::string::npos) << message;
        if (!test.end.empty()) {
            // Shortened in its middle, less than the whole name shown.
            const std::string shown = message.substr(at, colon + test.end.size() - at);
            EXPECT_THAT(shown, ::testing::HasSubstr("..."));
            EXPECT_LT(shown.size(), std::string("The OBJ model \"\"").size() + test.file.size());
        }
        std::smatch match;
        const std::string rest = message.substr(colon + test.end.size());
        ASSERT_TRUE(std::regex_search(rest, match, std::regex(R"(^: (\d+) triangles (.*))"))) << message;
        const int64_t triangles = std::stoll(match[1].str());
        const std::string need = match[2].str();
        if (test.triangles >= 0) {
            EXPECT_EQ(triangles, test.triangles);
        }
        if (test.hierarchy) {
            ASSERT_TRUE(std::regex_search(
                need, match,
                std::regex(R"(^need a hierarchy larger than the largest buffer of (\d+) bytes \(at most (\d+) triangles\))")))
                << message;
            EXPECT_EQ(std::stoull(match[1].str()), kLimit);
            EXPECT_LT(std::stoll(match[2].str()), triangles);
            // Its texture coordinates, 16 bytes per index entry, fit.
            EXPECT_LE(uint64_t(16 * 3 * triangles), kLimit);
        } else {
            // Texture coordinates, one of 16 bytes per index entry, are the
            // largest of the mesh's own buffers.
            EXPECT_THAT(need, ::testing::StartsWith("and " + std::to_string(test.vertices) + " vertices need a buffer of " +
                                                    std::to_string(16 * 3 * triangles) +
                                                    " bytes, above the largest of " +
                                                    std::to_string(kLimit) + " bytes"));
            EXPECT_GT(uint64_t(16 * 3 * triangles), kLimit);
        }
    }
}

// With every wire dropped (it begins where it ends), only the previews are
// drawn: the model's edges in the model colour inside its silhouette, and
// the ring's outlines in white on its two radii in the layer's plane.
TEST_F(ModelFramesTest, PreviewsDrawTheModelsEdgesAndTheTracedOutlines) {
    SetFloat(ParamInd::WireBegin, 50.0);
    SetFloat(ParamInd::WireEnd, 50.0);

    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::_3DModel));
    SetCheckbox(ParamInd::WiresSource_previewModel, true);
    SetValue(ParamInd::WiresSource_modelColor, [](PF_ParamDefUnion& u) { u.cd.value = {255, 0, 255, 0}; });
    const std::filesystem::path path = objtest::ModelPath("spot.obj");
    const Mesh mesh = LoadObj(objtest::ReadFile(path), "spot.obj");
    const Silhouette silhouette = ProjectTriangles(PlaceModel(mesh), mesh.indices, 0.75);
    ChooseModel(path);
    const Image model = RenderFrame();
    SaveFrame(model, "preview-model");
    int64_t green = 0;
    int64_t other = 0;
    int64_t outside = 0;
    for (A_long y = 0; y < kHeight; ++y) {
        for (A_long x = 0; x < kWidth; ++x) {
            const auto p = model.At(x, y);
            if (p[3] <= 0.0f) {
                continue;
            }
            const bool isGreen = p[0] == 0.0f && p[1] == 1.0f && p[2] == 0.0f && p[3] == 1.0f;
            green += isGreen ? 1 : 0;
            other += isGreen ? 0 : 1;
            outside += silhouette.near[size_t(y) * kWidth + size_t(x)] ? 0 : 1;
        }
    }
    EXPECT_GT(green, 1000);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(outside, 0);

    constexpr double kInner = 20.0;
    constexpr double kOuter = 50.0;
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::ExtrudeSourceContours));
    SetCheckbox(ParamInd::WiresSource_previewModel, false);
    SetCheckbox(ParamInd::RenderSettings_previewContours, true);
    SetRingLayer(kInner, kOuter);
    const Image outlines = RenderFrame();
    SaveFrame(outlines, "preview-contours");
    int64_t white = 0;
    int64_t offOutline = 0;
    for (A_long y = 0; y < kHeight; ++y) {
        for (A_long x = 0; x < kWidth; ++x) {
            const auto p = outlines.At(x, y);
            if (p[3] <= 0.0f) {
                continue;
            }
            ++white;
            EXPECT_EQ(p[0], 1.0f);
            const double r = std::hypot(x + 0.5 - kWidth / 2.0, y + 0.5 - kHeight / 2.0);
            offOutline += std::min(std::abs(r - kInner), std::abs(r - kOuter)) <= 1.5 ? 0 : 1;
        }
    }
    // Both circles drawn: at least most of their circumference in pixels.
    EXPECT_GT(white, static_cast<int64_t>(0.7 * 2.0 * 3.14159 * (kInner + kOuter)));
    EXPECT_EQ(offOutline, 0);
}

// An OBJ quad whose texture coordinates run from u = 0 at its left edge to
// 1 at its right, with a model texture red in its left half and blue in its
// right: short wires take the colour of the texture where they start, red
// on the quad's left, blue on its right.
TEST_F(ModelFramesTest, WiresOnAModelTakeTheModelTexturesColourAtTheirSeed) {
    const std::filesystem::path folder = objtest::ScratchFolder();
    const std::filesystem::path path = folder / "quad.obj";
    objtest::WriteFile(path,
                       "v -1 -0.5 0\nv 1 -0.5 0\nv 1 0.5 0\nv -1 0.5 0\n"
                       "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                       "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n");
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::_3DModel));
    ChooseModel(path);
    // 0.1 % scale: the quad is 2000 x 1000 scene units, shown 200 x 100.
    SetFloat(ParamInd::ModelAlign_alignScale, 10.0);
    SetCheckbox(ParamInd::WiresSource_useSeparateModelTexture, true);
    SetFloat(ParamInd::GradientFactor, 0.0);
    SetFloat(ParamInd::SourceFactor, 100.0);
    SetFloat(ParamInd::WireLength, 4.0);
    SetFloat(ParamInd::WireSegmentLength, 1.0);
    nq::host::LayerPixels texture;
    texture.width = 64;
    texture.height = 32;
    for (A_long y = 0; y < texture.height; ++y) {
        for (A_long x = 0; x < texture.width; ++x) {
            texture.pixels.push_back(x < 32 ? PF_PixelFloat{1.0f, 1.0f, 0.0f, 0.0f} : PF_PixelFloat{1.0f, 0.0f, 0.0f, 1.0f});
        }
    }
    mRender.SetLayer(HostIndex(ParamInd::WiresSource_modelTexture), std::move(texture));
    const Image image = RenderFrame();
    SaveFrame(image, "model-texture");
    int64_t left = 0;
    int64_t right = 0;
    for (A_long y = 0; y < kHeight; ++y) {
        for (A_long x = 0; x < kWidth; ++x) {
            const auto p = image.At(x, y);
            if (p[3] <= 0.0f) {
                continue;
            }
            // The quad spans x 60 .. 260 on screen; the middle band, where
            // the texture's two halves are filtered together, is left out.
            if (x < kWidth / 2 - 12) {
                ++left;
                EXPECT_NEAR(p[0], 1.0f, 1e-3f) << x << ", " << y;
                EXPECT_NEAR(p[2], 0.0f, 1e-3f) << x << ", " << y;
            } else if (x > kWidth / 2 + 12) {
                ++right;
                EXPECT_NEAR(p[0], 0.0f, 1e-3f) << x << ", " << y;
                EXPECT_NEAR(p[2], 1.0f, 1e-3f) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(left, 1000);
    EXPECT_GT(right, 1000);
}

// Values at the edges of what the parameters accept, through the host: each
// frame succeeds. A model that does not load, an empty model, a model without
// a triangle that has an area (nowhere to start a wire), equal clip planes
// (depth divides by zero) and tubes of one radial segment (no area, no index)
// give a cleared frame; clip planes crossed around the model draw it, inside
// its projected silhouette.
TEST_F(ModelFramesTest, ValuesAtTheEdgesOfTheirRangesRenderAFrame) {
    const std::filesystem::path folder = objtest::ScratchFolder();
    const std::string teapot = objtest::ReadFile(objtest::ModelPath("teapot.obj"));
    struct Case {
        std::string what;
        std::string model;  // the OBJ text; none for a file that is not there
        bool exists;
        double near, far;
        A_long radialSegments;
        double wireLength;
        bool drawn;
    };
    const Case cases[] = {
        {"a mesh of only degenerate triangles", "v 0 0 0\nv 1 1 1\nv 2 2 2\nv 3 3 3\nf 1 2 3\nf 2 3 4\nf 1 1 4\n", true,
         100.0, 1000000.0, 7, 500.0, false},
        {"a mesh of triangles at one point", "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n", true, 100.0, 1000000.0, 7, 500.0,
         false},
        {"an empty OBJ", "", true, 100.0, 1000000.0, 7, 500.0, false},
        {"an OBJ that is not there", "", false, 100.0, 1000000.0, 7, 500.0, false},
        {"an OBJ that does not parse", "v 0 0 0\nf 1 2 3\n", true, 100.0, 1000000.0, 7, 500.0, false},
        {"clip planes equal", teapot, true, 500.0, 500.0, 7, 500.0, false},
        {"far below near", teapot, true, 100000.0, 10.0, 7, 500.0, true},
        {"one radial segment, wires shorter than a segment", teapot, true, 100.0, 1000000.0, 1, 0.5, false},
    };
    HoldWiresOnTheSurface(1500);
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::_3DModel));
    int index = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // A path of its own per case: the host's cache keeps each path's
        // entry.
        const std::filesystem::path path = folder / ("m" + std::to_string(index++) + ".obj");
        if (test.exists) {
            objtest::WriteFile(path, test.model);
        }
        ChooseModel(path);
        SetFloat(ParamInd::RenderSettings_clipPlaneNear, test.near);
        SetFloat(ParamInd::RenderSettings_clipPlaneFar, test.far);
        SetValue(ParamInd::Wire_wireSegments, [&](PF_ParamDefUnion& u) { u.sd.value = test.radialSegments; });
        SetFloat(ParamInd::WireLength, test.wireLength);
        std::vector<glm::dvec3> scene;
        Mesh mesh;
        if (test.drawn) {
            mesh = LoadObj(test.model, test.what);
            scene = PlaceModel(mesh);
        }
        const Image image = RenderFrame();
        if (HasFailure()) {
            break;
        }
        SaveCaseFrame(image, "edge-host", test.what);
        if (!test.drawn) {
            EXPECT_EQ(CountNonZero(image), 0) << "a cleared frame";
            continue;
        }
        double nearest = 1e30;
        for (const glm::dvec3& p : scene) {
            nearest = std::min(nearest, p.z + kWidth);
        }
        const double margin = 0.5 * (kWireDiameter + kSegmentLength) * kWidth / (nearest - kWireDiameter) + 0.05;
        const Silhouette silhouette = ProjectTriangles(scene, mesh.indices, margin);
        int64_t coloured = 0;
        int64_t outside = 0;
        for (A_long y = 0; y < kHeight; ++y) {
            for (A_long x = 0; x < kWidth; ++x) {
                const bool isColoured = image.At(x, y)[3] > 0.0f;
                coloured += isColoured ? 1 : 0;
                outside += (isColoured && !silhouette.near[size_t(y) * kWidth + size_t(x)]) ? 1 : 0;
            }
        }
        EXPECT_GT(coloured, 1000);
        EXPECT_EQ(outside, 0) << "of " << coloured;
    }
}

}  // namespace
}  // namespace frametest
