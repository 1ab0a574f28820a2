// The effect's first frames through EffectMain in the in-process host, on
// the Vulkan device: a sphere of wires in a 960 x 540 layer without a
// composition camera. Where coloured pixels may lie is worked out here from
// the camera without a composition camera (the layer translated by
// (-W/2, -H/2, W), focal length W), the Transform defaults (the sphere's
// centre at the layer's centre) and the wire parameters; nothing is read
// from the image to set the bounds. Any validation message fails the test.

#include <PluginBase/AE/EffectMainAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>

#include <NqHost/HostTesting.h>
#include <NqHost/SmartRender.h>

#include <PackedParameters.h>

#include "WireBatchPlan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EffectFrameImage.h"
#include "FrameDeviceFixture.h"

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "EffectHostFixture.h"

namespace frametest {
namespace {

constexpr A_long kWidth = 960;
constexpr A_long kHeight = 540;
constexpr float kDiameter = 250.0f;
constexpr float kWireLength = 100.0f;
constexpr float kWireDiameter = 1.5f;  // the description's default, width ramp 1

// The distance from the sphere's centre to the camera ray through the centre
// of output pixel (x, y).
double RayDistanceFromCentre(A_long x, A_long y) {
    const glm::dvec3 centre{0.0, 0.0, static_cast<double>(kWidth)};
    const glm::dvec3 ray{(x + 0.5 - kWidth / 2.0) / kWidth, (y + 0.5 - kHeight / 2.0) / kWidth, 1.0};
    return glm::length(glm::cross(centre, ray)) / glm::length(ray);
}

class FirstFrameTest : public nq::test::EffectHostTest {
protected:
    FirstFrameTest()
        : EffectHostTest(&EffectMain, {.needsVulkan = true,
                                       .width = kWidth,
                                       .height = kHeight,
                                       .footageSource = false,
                                       .layerName = "Effect layer"}) {}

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

    nq::host::SmartRenderResult RenderFrame(A_short bitdepth) {
        nq::host::SmartRenderRequest request;
        request.rect = {0, 0, kWidth, kHeight};
        request.bitdepth = bitdepth;
        auto result = mRender.Render(request);
        EXPECT_EQ(result.preRender.err, PF_Err_NONE) << result.preRender.message;
        EXPECT_EQ(result.render.err, PF_Err_NONE) << result.render.message;
        EXPECT_TRUE(result.problems.empty()) << nq::host::testing::JoinProblems(result.problems);
        return result;
    }


    nq::host::SmartRenderHost mRender{mEffect, &mStore};
};

TEST_F(FirstFrameTest, ASphereOfWiresStaysWithinItsReachInEveryBitDepth) {
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::Sphere));
    SetFloat(ParamInd::WiresSource_diameter, kDiameter);
    SetFloat(ParamInd::WireLength, kWireLength);
    // The sphere's centre at the layer's centre, in layer pixels.
    SetPoint3(ParamInd::Transform_translation, kWidth / 2.0, kHeight / 2.0, 0.0);
    // No dot leaves the sphere grown by a wire's length; a tube reaches its
    // radius beyond its dots.
    const double reach = kDiameter / 2.0 + kWireLength + kWireDiameter / 2.0;

    std::vector<Image> images;
    int64_t coloured32 = 0;
    for (A_short bitdepth : {32, 16, 8}) {
        SCOPED_TRACE(bitdepth);
        const nq::host::SmartRenderResult result = RenderFrame(bitdepth);
        ASSERT_TRUE(result.outputCheckedOut);
        ASSERT_EQ(result.outputWidth, kWidth);
        ASSERT_EQ(result.outputHeight, kHeight);
        images.push_back(ImageOf(result));
        SaveFrame(images.back(), "first-frame-" + std::to_string(bitdepth));
        int64_t coloured = 0;
        int64_t outside = 0;
        int64_t insideSphere = 0;
        for (A_long y = 0; y < kHeight; ++y) {
            for (A_long x = 0; x < kWidth; ++x) {
                if (images.back().At(x, y)[3] <= 0.0f) {
                    continue;
                }
                ++coloured;
                const double distance = RayDistanceFromCentre(x, y);
                outside += distance > reach + 0.01 ? 1 : 0;
                insideSphere += distance <= kDiameter / 2.0 ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0) << "of " << coloured;
        coloured32 = std::max(coloured32, coloured);
        // The wires start on the sphere: its disc is where most of them are.
        EXPECT_GT(insideSphere, coloured / 4) << "of " << coloured;
    }
    // 16 and 8 bits are the 32-bit frame within their rounding: the 16-bit
    // frame is drawn in float and converted once, the 8-bit one is drawn into
    // an 8-bit target and converted again; each conversion may land on either
    // neighbouring step.
    const float tolerance[] = {0.0f, 2.0f / 32768.0f, 1.5f / 255.0f};
    for (size_t i = 1; i < images.size(); ++i) {
        int64_t coverage = 0;
        int64_t rounding = 0;
        int64_t colour = 0;
        for (size_t t = 0; t < images[0].texels.size(); t += 4) {
            coverage += (images[i].texels[t + 3] > 0.0f) != (images[0].texels[t + 3] > 0.0f) ? 1 : 0;
            float largest = 0.0f;
            for (size_t c = 0; c < 3; ++c) {
                largest = std::max(largest, std::abs(images[i].texels[t + c] - images[0].texels[t + c]));
            }
            rounding += largest > tolerance[i] ? 1 : 0;
            colour += largest > 0.01f ? 1 : 0;
        }
        // Every frame covers the same pixels, with the same tubes in front
        // (they are drawn in the order of their wires in every frame). A
        // handful of pixels land a hair beyond the 16-bit tolerance, where
        // alpha rounds to 32767/32768 and un-premultiplying scales the
        // colour's rounding with it; none differs by a visible step.
        EXPECT_EQ(coverage, 0) << "image " << i;
        EXPECT_LE(rounding, coloured32 / 1000) << "image " << i;
        EXPECT_EQ(colour, 0) << "image " << i << " beyond 0.01";
    }
}

// Pixels whose coverage differs, and pixels whose colour differs by more
// than `tolerance`.
std::pair<int64_t, int64_t> Differences(const Image& a, const Image& b, float tolerance) {
    int64_t coverage = 0;
    int64_t colour = 0;
    for (size_t t = 0; t < a.texels.size(); t += 4) {
        coverage += (a.texels[t + 3] > 0.0f) != (b.texels[t + 3] > 0.0f) ? 1 : 0;
        for (size_t c = 0; c < 3; ++c) {
            if (std::abs(a.texels[t + c] - b.texels[t + c]) > tolerance) {
                ++colour;
                break;
            }
        }
    }
    return {coverage, colour};
}

int64_t Coloured(const Image& image) {
    int64_t coloured = 0;
    for (size_t t = 3; t < image.texels.size(); t += 4) {
        coloured += image.texels[t] > 0.0f ? 1 : 0;
    }
    return coloured;
}

TEST_F(FirstFrameTest, SeveralBatchesAndEightThreadsGiveTheFrameOfOne) {
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::Sphere));
    SetFloat(ParamInd::WiresSource_diameter, kDiameter);
    SetFloat(ParamInd::WireLength, kWireLength);
    SetPoint3(ParamInd::Transform_translation, kWidth / 2.0, kHeight / 2.0, 0.0);
    const Image whole = ImageOf(RenderFrame(32));
    const int64_t coloured = Coloured(whole);
    ASSERT_GT(coloured, 1000);

    // The default 500 wires in batches of 60: nine batches sharing the
    // frame cache's buffers.
    const WireBatchPlan plan = PlanWireBatches(kWireLength, 10.0f, 7, 500, int64_t{1} << 40);
    SetWireBatchBudgetOverride(plan.bytesPerWire * 60);
    const Image batched = ImageOf(RenderFrame(32));
    SetWireBatchBudgetOverride(0);
    // The tubes are drawn in the order of their wires however they are
    // batched, so where two meet at the same depth the same one stays.
    const auto [batchCoverage, batchColour] = Differences(whole, batched, 1e-6f);
    EXPECT_EQ(batchCoverage, 0);
    EXPECT_EQ(batchColour, 0);

    std::vector<Image> images(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < images.size(); ++i) {
        threads.emplace_back([&, i] { images[i] = ImageOf(RenderFrame(32)); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const auto [coverage, colour] = Differences(whole, images[i], 1e-6f);
        EXPECT_EQ(coverage, 0) << "thread " << i;
        EXPECT_EQ(colour, 0) << "thread " << i;
    }
}

TEST_F(FirstFrameTest, TheDefaultSourceWithoutASourceLayerGivesAClearedFrame) {
    // Extrude Source Contours with no source layer: no contour, no mesh,
    // nothing to draw; the output is transparent black.
    const nq::host::SmartRenderResult result = RenderFrame(8);
    ASSERT_TRUE(result.outputCheckedOut);
    int64_t nonZero = 0;
    for (A_long y = 0; y < result.outputHeight; ++y) {
        for (A_long x = 0; x < result.outputWidth; ++x) {
            const PF_PixelFloat p = result.OutputPixel(x, y);
            nonZero += (p.alpha != 0.0f || p.red != 0.0f || p.green != 0.0f || p.blue != 0.0f) ? 1 : 0;
        }
    }
    EXPECT_EQ(nonZero, 0);
}

// The source layer is traced in every bit depth. Where its outlines make no
// mesh (a transparent layer, or alpha all at the threshold) the frame is
// cleared; where they make one, wires are seeded on it and drawn.
TEST_F(FirstFrameTest, TheSourceLayerIsTracedAndItsMeshSeedsWires) {
    for (const A_short bitdepth : {A_short(8), A_short(16), A_short(32)}) {
        nq::host::LayerPixels clear;
        clear.width = kWidth;
        clear.height = kHeight;
        clear.pixels.assign(size_t(kWidth) * size_t(kHeight), PF_PixelFloat{0.0f, 1.0f, 1.0f, 1.0f});
        mRender.SetLayer(0, std::move(clear));
        const nq::host::SmartRenderResult cleared = RenderFrame(bitdepth);
        ASSERT_TRUE(cleared.outputCheckedOut);
        int64_t nonZero = 0;
        for (A_long y = 0; y < cleared.outputHeight; ++y) {
            for (A_long x = 0; x < cleared.outputWidth; ++x) {
                const PF_PixelFloat p = cleared.OutputPixel(x, y);
                nonZero += (p.alpha != 0.0f || p.red != 0.0f || p.green != 0.0f || p.blue != 0.0f) ? 1 : 0;
            }
        }
        EXPECT_EQ(nonZero, 0) << bitdepth << " bits";

        // Two opaque squares: two outlines.
        nq::host::LayerPixels shapes;
        shapes.width = kWidth;
        shapes.height = kHeight;
        shapes.pixels.assign(size_t(kWidth) * size_t(kHeight), PF_PixelFloat{0.0f, 0.0f, 0.0f, 0.0f});
        for (A_long y = 4; y < 20; ++y) {
            for (A_long x = 4; x < 20; ++x) {
                shapes.pixels[size_t(y) * size_t(kWidth) + size_t(x)] = {1.0f, 1.0f, 1.0f, 1.0f};
                shapes.pixels[size_t(y + 30) * size_t(kWidth) + size_t(x + 30)] = {1.0f, 1.0f, 1.0f, 1.0f};
            }
        }
        mRender.SetLayer(0, std::move(shapes));
        nq::host::SmartRenderRequest request;
        request.rect = {0, 0, kWidth, kHeight};
        request.bitdepth = bitdepth;
        const auto result = mRender.Render(request);
        EXPECT_EQ(result.render.err, PF_Err_NONE) << bitdepth << " bits: " << result.render.message;
        ASSERT_TRUE(result.outputCheckedOut);
        EXPECT_GT(Coloured(ImageOf(result)), 0) << bitdepth << " bits";
    }
}


// The smallest distance from the sphere's centre to the camera rays through
// the samples of output pixel (x, y). Anti-aliasing (on by default) draws the
// frame at twice the size and averages each 2 x 2 block, so an output pixel
// is coloured when a tube covers any of its four samples, at a quarter and
// three quarters of the pixel in each direction.
double NearestSampleRayDistance(A_long x, A_long y) {
    const glm::dvec3 centre{0.0, 0.0, static_cast<double>(kWidth)};
    double nearest = std::numeric_limits<double>::max();
    for (double sx : {0.25, 0.75}) {
        for (double sy : {0.25, 0.75}) {
            const glm::dvec3 ray{(x + sx - kWidth / 2.0) / kWidth, (y + sy - kHeight / 2.0) / kWidth, 1.0};
            nearest = std::min(nearest, glm::length(glm::cross(centre, ray)) / glm::length(ray));
        }
    }
    return nearest;
}

// Held on the surface: with every flow force off and the attraction to the
// surface at full strength for the whole wire, each step lands on the sphere,
// so every dot lies on it and a tube reaches at most its radius beyond it.
// Seen from the camera, coloured pixels then lie only inside the sphere's
// disc widened by the tube's radius, and enough wires cover the disc.
TEST_F(FirstFrameTest, WiresHeldOnTheSurfaceStayInsideTheSpheresDiscAndCoverIt) {
    constexpr A_long kWires = 2000;
    const auto setRamp = [&](int32_t position, const char* json) {
        mStore.Arbitrary(HostIndex(position)).PasteText(json);
    };
    const auto setInt = [&](int32_t position, A_long number) {
        PF_ParamDefUnion value{};
        value.sd.value = number;
        mStore.SetValue(HostIndex(position), value);
    };
    const char* const zero = R"({"interpolation":1,"keys":[[0,0],[1,0]],"type":0})";
    const char* const one = R"({"interpolation":1,"keys":[[0,1],[1,1]],"type":0})";
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::Sphere));
    SetFloat(ParamInd::WiresSource_diameter, kDiameter);
    SetPoint3(ParamInd::Transform_translation, kWidth / 2.0, kHeight / 2.0, 0.0);
    setInt(ParamInd::WiresCount, kWires);
    for (int32_t flow : {ParamInd::FlowNoise_factorRamp, ParamInd::FlowVector_factorRamp,
                         ParamInd::FlowNormalsFactorRamp, ParamInd::SphereAttractorFactorRamp,
                         ParamInd::Distortion_factorRamp}) {
        setRamp(flow, zero);
    }
    setRamp(ParamInd::AttractionFactorRamp, one);
    setRamp(ParamInd::DistanceAttractionRamp, one);
    setRamp(ParamInd::Wire_widthRamp, one);

    const double radius = kDiameter / 2.0;
    // The tube's radius; 0.01 pixel for the float error of the projection.
    const double disc = radius + kWireDiameter / 2.0 + 0.01;
    // Pixels whose centre lies 2 units inside the sphere's outline must be
    // covered: the tubes on the near and far side together leave few gaps.
    const double covered = radius - 2.0;

    std::vector<Image> images;
    for (A_short bitdepth : {32, 16, 8}) {
        SCOPED_TRACE(bitdepth);
        const nq::host::SmartRenderResult result = RenderFrame(bitdepth);
        ASSERT_TRUE(result.outputCheckedOut);
        ASSERT_EQ(result.outputWidth, kWidth);
        ASSERT_EQ(result.outputHeight, kHeight);
        images.push_back(ImageOf(result));
        SaveFrame(images.back(), "held-on-surface-" + std::to_string(bitdepth));
        int64_t coloured = 0;
        int64_t outside = 0;
        int64_t inner = 0;
        int64_t innerColoured = 0;
        double farthest = 0.0;
        for (A_long y = 0; y < kHeight; ++y) {
            for (A_long x = 0; x < kWidth; ++x) {
                const double distance = NearestSampleRayDistance(x, y);
                const bool isColoured = images.back().At(x, y)[3] > 0.0f;
                if (RayDistanceFromCentre(x, y) <= covered) {
                    ++inner;
                    innerColoured += isColoured ? 1 : 0;
                }
                if (isColoured) {
                    ++coloured;
                    outside += distance > disc ? 1 : 0;
                    farthest = std::max(farthest, distance);
                }
            }
        }
        EXPECT_EQ(outside, 0) << "of " << coloured << ", the farthest " << farthest << " from the centre, limit "
                              << disc;
        ASSERT_GT(inner, 40000);
        EXPECT_GE(static_cast<double>(innerColoured), 0.97 * static_cast<double>(inner))
            << innerColoured << " of " << inner;
    }
    // 16 and 8 bits are the 32-bit frame within their conversions' rounding
    // (see ASphereOfWiresStaysWithinItsReachInEveryBitDepth). All tubes lie
    // on one surface here, so many meet at the same depth, where the tube of
    // the lower wire index stays in every frame; a handful of pixels land a
    // hair beyond the 16-bit tolerance, as there.
    const int64_t coloured32 = Coloured(images[0]);
    const float tolerance[] = {0.0f, 2.0f / 32768.0f, 1.5f / 255.0f};
    for (size_t i = 1; i < images.size(); ++i) {
        const auto [coverage, colour] = Differences(images[0], images[i], tolerance[i]);
        EXPECT_EQ(coverage, 0) << "image " << i;
        EXPECT_LE(colour, coloured32 / 1000) << "image " << i;
    }
}

// Depth of field through EffectMain, in the render formats of every bit
// depth. Without a composition camera the lens has no focus plane and the
// frame is the one without depth of field. A camera placed where the
// default view is (focal length W at (W/2, H/2, -W)), focused at W/2 with a
// lens scale of 8 (aperture 160 x 0.1, blur level 100 %, halved), blurs the
// sphere, whose depth lies around W: pixels of partial cover appear, and the
// 16- and 8-bit frames are the 32-bit one within their rounding.
TEST_F(FirstFrameTest, DepthOfFieldDrawsInEveryBitDepth) {
    SetPopup(ParamInd::WiresSource_sourceType, static_cast<A_long>(SourceType::Sphere));
    SetFloat(ParamInd::WiresSource_diameter, kDiameter);
    SetFloat(ParamInd::WireLength, kWireLength);
    SetPoint3(ParamInd::Transform_translation, kWidth / 2.0, kHeight / 2.0, 0.0);
    const Image plain = ImageOf(RenderFrame(32));
    const int64_t coloured = Coloured(plain);
    ASSERT_GT(coloured, 1000);

    SetCheckbox(ParamInd::RenderSettings_dOFEnabled, true);
    SetValue(ParamInd::RenderSettings_dOFIterations, [](PF_ParamDefUnion& u) { u.sd.value = 4; });
    SetPopup(ParamInd::RenderSettings_dOFShiftType, static_cast<A_long>(DOFShiftType::Circle));
    {
        const Image image = ImageOf(RenderFrame(32));
        const auto [coverage, colour] = Differences(plain, image, 1e-6f);
        EXPECT_EQ(coverage, 0);
        EXPECT_LE(colour, coloured / 1000);
    }

    nq::host::ProjectLayer& camera = mModel.AddCamera(*mComp, "Camera 1", AEGP_CameraType_PERSPECTIVE);
    const auto one = [](double v) {
        AEGP_StreamVal2 value{};
        value.one_d = v;
        return value;
    };
    AEGP_StreamVal2 position{};
    position.three_d = {kWidth / 2.0, kHeight / 2.0, -static_cast<double>(kWidth)};
    camera.streams[AEGP_LayerStream_POSITION] = position;
    camera.streams[AEGP_LayerStream_ZOOM] = one(kWidth);
    camera.streams[AEGP_LayerStream_DEPTH_OF_FIELD] = one(1.0);
    camera.streams[AEGP_LayerStream_FOCUS_DISTANCE] = one(kWidth / 2.0);
    camera.streams[AEGP_LayerStream_APERTURE] = one(160.0);
    camera.streams[AEGP_LayerStream_BLUR_LEVEL] = one(100.0);

    std::vector<Image> images;
    for (A_short bitdepth : {32, 16, 8}) {
        SCOPED_TRACE(bitdepth);
        images.push_back(ImageOf(RenderFrame(bitdepth)));
        SaveFrame(images.back(), "depth-of-field-" + std::to_string(bitdepth));
        int64_t partial = 0;
        int64_t notFinite = 0;
        for (size_t t = 0; t < images.back().texels.size(); t += 4) {
            const float alpha = images.back().texels[t + 3];
            partial += alpha > 0.01f && alpha < 0.99f ? 1 : 0;
            for (size_t c = 0; c < 4; ++c) {
                notFinite += std::isfinite(images.back().texels[t + c]) ? 0 : 1;
            }
        }
        EXPECT_EQ(notFinite, 0);
        EXPECT_GT(partial, coloured / 4);
    }
    // Each view is drawn into the bit depth's render target and averaged
    // from there, then the mean is rounded again on its way out. Colours are
    // compared premultiplied: where little of a pixel is covered, its
    // un-premultiplied colour magnifies the rounding.
    const float tolerance[] = {0.0f, 4.0f / 32768.0f, 2.5f / 255.0f};
    for (size_t i = 1; i < images.size(); ++i) {
        int64_t far = 0;
        for (size_t t = 0; t < images[0].texels.size(); t += 4) {
            const float a0 = images[0].texels[t + 3];
            const float ai = images[i].texels[t + 3];
            bool near = std::abs(a0 - ai) <= tolerance[i];
            for (size_t c = 0; c < 3; ++c) {
                near = near && std::abs(images[0].texels[t + c] * a0 - images[i].texels[t + c] * ai) <= tolerance[i];
            }
            far += near ? 0 : 1;
        }
        EXPECT_EQ(far, 0) << "image " << i;
    }
}

}  // namespace
}  // namespace frametest
