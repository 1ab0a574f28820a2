// The composition camera and lights as render records.

#include "ProjectFixture.h"

#include <PluginBase/AE/SceneAE.h>
#include <PluginBase/Exception.h>

#include <gmock/gmock.h>

#include <glm/geometric.hpp>

namespace {

using ::testing::HasSubstr;

// Only one_d is set, and every other field of the value is zero.
AEGP_StreamVal2 One(double v) {
    AEGP_StreamVal2 value{};
    value.one_d = v;
    return value;
}

// Only three_d is set, and every other field of the value is zero.
AEGP_StreamVal2 Three(double x, double y, double z) {
    AEGP_StreamVal2 value{};
    value.three_d = {x, y, z};
    return value;
}

// Each component is compared within 1e-4, so float rounding passes, and the failing component
// index is reported.
void ExpectNear(const glm::vec4& actual, const glm::vec4& expected) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "component " << i;
    }
}

using SceneTest = ProjectTest;

// With no camera, the focal length equals the composition width, 1920. The view moves the frame
// centre (960, 540) to the origin and sets the eye 1920 away. Near and far pass straight through,
// and the third argument true gives mIsMSAA 1.
TEST_F(SceneTest, WithoutACameraTheLayerIsViewedFromItsWidthAway) {
    Call call(*this);
    const nq::CameraInfo camera = nq::ReadCompCameraAE(1.0f, 10000.0f, true);
    EXPECT_EQ(camera.mFocalLength, 1920.0f);
    EXPECT_EQ(camera.mCameraType, nq::CameraType::Unknown);
    ExpectNear(camera.mView[0], {1, 0, 0, 0});
    ExpectNear(camera.mView[1], {0, 1, 0, 0});
    ExpectNear(camera.mView[2], {0, 0, 1, 0});
    ExpectNear(camera.mView[3], {-960, -540, 1920, 1});
    EXPECT_EQ(camera.mNear, 1.0f);
    EXPECT_EQ(camera.mFar, 10000.0f);
    EXPECT_EQ(camera.mIsMSAA, 1u);
    EXPECT_EQ(camera.mZoom, 1.0f);
    EXPECT_EQ(camera.mDOFEnabled, 0u);
    EXPECT_EQ(camera.mDOFAperture, 0.0f);
    EXPECT_EQ(camera.mUseAperture, 0u);
}

// Zoom reads the expression value, 2400, not the stream value, 2000. Aperture 25 becomes 2.5 and
// blur level 150 becomes 1.5, and a depth-of-field value of 1 turns it on.
TEST_F(SceneTest, CompositionCameraAfterExpressions) {
    nq::host::ProjectLayer& cameraLayer = mModel.AddCamera(*mComp, "Camera 1", AEGP_CameraType_PERSPECTIVE);
    cameraLayer.streams[AEGP_LayerStream_POSITION] = Three(100.0, 200.0, -1500.0);
    cameraLayer.streams[AEGP_LayerStream_ZOOM] = One(2000.0);
    cameraLayer.expressionValues[AEGP_LayerStream_ZOOM] = One(2400.0);
    cameraLayer.streams[AEGP_LayerStream_DEPTH_OF_FIELD] = One(1.0);
    cameraLayer.streams[AEGP_LayerStream_FOCUS_DISTANCE] = One(800.0);
    cameraLayer.streams[AEGP_LayerStream_APERTURE] = One(25.0);
    cameraLayer.streams[AEGP_LayerStream_BLUR_LEVEL] = One(150.0);
    Call call(*this);
    const nq::CameraInfo camera = nq::ReadCompCameraAE(2.0f, 5000.0f, false);
    EXPECT_EQ(camera.mFocalLength, 2400.0f);
    EXPECT_EQ(camera.mDOFEnabled, 1u);
    EXPECT_EQ(camera.mDOFFocusDistance, 800.0f);
    EXPECT_FLOAT_EQ(camera.mDOFAperture, 2.5f);
    EXPECT_FLOAT_EQ(camera.mDOFBlurLevel, 1.5f);
    EXPECT_EQ(camera.mCameraType, nq::CameraType::Perspective);
    EXPECT_EQ(camera.mIsMSAA, 0u);
    // The view takes the camera's position to the origin.
    ExpectNear(camera.mView * glm::vec4(100.0f, 200.0f, -1500.0f, 1.0f), {0, 0, 0, 1});
    ExpectNear(camera.mView * glm::vec4(101.0f, 200.0f, -1500.0f, 1.0f), {1, 0, 0, 1});
}

TEST_F(SceneTest, OrthographicCameraType) {
    mModel.AddCamera(*mComp, "Camera 1", AEGP_CameraType_ORTHOGRAPHIC);
    Call call(*this);
    EXPECT_EQ(nq::ReadCompCameraAE(1.0f, 2.0f, false).mCameraType, nq::CameraType::Orthographic);
}

// At time 25 of scale 25, "Hidden" is off because VIDEO_ACTIVE is cleared, "Later" has not
// started, and "Ended" stops at the current time. That leaves "Kept" and "Last frame", in the
// order they were added.
TEST_F(SceneTest, LightsPresentAndSwitchedOnAtTheCurrentTime) {
    auto& kept = mModel.AddLight(*mComp, "Kept", AEGP_LightType_POINT);
    auto& hidden = mModel.AddLight(*mComp, "Hidden", AEGP_LightType_POINT);
    hidden.flags &= ~AEGP_LayerFlag_VIDEO_ACTIVE;
    auto& later = mModel.AddLight(*mComp, "Later", AEGP_LightType_POINT);
    later.inPoint = {26, 25};
    auto& lastFrame = mModel.AddLight(*mComp, "Last frame", AEGP_LightType_POINT);
    lastFrame.duration = {26, 25};  // ends one frame after the current time
    auto& ended = mModel.AddLight(*mComp, "Ended", AEGP_LightType_POINT);
    ended.duration = {25, 25};  // its last frame was the one before
    kept.streams[AEGP_LayerStream_INTENSITY] = One(150.0);
    lastFrame.streams[AEGP_LayerStream_INTENSITY] = One(50.0);
    Call call(*this);
    // The time is written into the running call's in-data after Call is built, which is where the
    // lights are read.
    call.In().current_time = 25;
    const std::vector<nq::LightInfo> lights = nq::ReadCompLightsAE();
    ASSERT_EQ(lights.size(), 2u);
    // Intensity 150 becomes 1.5 and 50 becomes 0.5.
    EXPECT_FLOAT_EQ(lights[0].mIntensity, 1.5f);
    EXPECT_FLOAT_EQ(lights[1].mIntensity, 0.5f);
}

TEST_F(SceneTest, SpotLightRecord) {
    auto& spot = mModel.AddLight(*mComp, "Spot", AEGP_LightType_SPOT);
    spot.streams[AEGP_LayerStream_POSITION] = Three(100.0, 0.0, 0.0);
    spot.streams[AEGP_LayerStream_ANCHORPOINT] = Three(100.0, 0.0, 50.0);
    spot.streams[AEGP_LayerStream_ROTATION] = One(0.0);
    AEGP_StreamVal2 color{};
    color.color = {0.5, 1.0, 0.25, 0.125};  // alpha, red, green, blue
    spot.streams[AEGP_LayerStream_COLOR] = color;
    spot.streams[AEGP_LayerStream_CONE_ANGLE] = One(45.0);
    spot.streams[AEGP_LayerStream_CONE_FEATHER] = One(30.0);
    spot.streams[AEGP_LayerStream_LIGHT_FALLOFF_TYPE] = One(3.0);
    spot.streams[AEGP_LayerStream_LIGHT_FALLOFF_START] = One(10.0);
    spot.streams[AEGP_LayerStream_LIGHT_FALLOFF_DISTANCE] = One(700.0);
    Call call(*this);
    const std::vector<nq::LightInfo> lights = nq::ReadCompLightsAE();
    ASSERT_EQ(lights.size(), 1u);
    const nq::LightInfo& light = lights[0];
    EXPECT_EQ(light.mType, nq::LightType::Spot);
    // The colour stream is alpha, red, green, blue, while mColor is red, green, blue, alpha.
    ExpectNear(light.mColor, {1.0f, 0.25f, 0.125f, 0.5f});
    EXPECT_EQ(light.mConeAngle, 45.0f);
    EXPECT_EQ(light.mConeFeather, 30.0f);
    // A falloff stream value of 3 maps to InverseSquareClamped.
    EXPECT_EQ(light.mFalloffType, nq::LightFalloffType::InverseSquareClamped);
    EXPECT_EQ(light.mFalloffStart, 10.0f);
    EXPECT_EQ(light.mFalloffDistance, 700.0f);
    EXPECT_EQ(light.mConstantAttenuation, 0.0f);
    // Layer-to-world of a layer anchored at its own anchor point: the
    // translation is position - anchor.
    ExpectNear(light.mPosition, {0.0f, 0.0f, -50.0f, 1.0f});
    // The direction points from the light to its anchor. The anchor (100, 0, 50) minus the
    // position (0, 0, -50) gives (100, 0, 100), normalized.
    ExpectNear(light.mDirection, glm::vec4(glm::normalize(glm::vec3(100.0f, 0.0f, 100.0f)), 0.0f));
}

TEST_F(SceneTest, ParallelLightDirectionIsRotated) {
    auto& parallel = mModel.AddLight(*mComp, "Parallel", AEGP_LightType_PARALLEL);
    parallel.streams[AEGP_LayerStream_ANCHORPOINT] = Three(1.0, 0.0, 0.0);
    parallel.streams[AEGP_LayerStream_POSITION] = Three(1.0, 0.0, 0.0);  // translation 0
    parallel.streams[AEGP_LayerStream_ROTATION] = One(90.0);
    Call call(*this);
    const std::vector<nq::LightInfo> lights = nq::ReadCompLightsAE();
    ASSERT_EQ(lights.size(), 1u);
    // The world position is the rotated anchor offset; the direction rotates
    // (anchor - position) by the layer's rotation.
    const glm::vec3 toAnchor = glm::vec3(1.0f, 0.0f, 0.0f) - glm::vec3(lights[0].mPosition);
    // A 90-degree rotation turns the (x, y) of the offset into (-y, x).
    ExpectNear(lights[0].mDirection, glm::vec4(glm::normalize(glm::vec3(-toAnchor.y, toAnchor.x, 0.0f)), 0.0f));
}

TEST_F(SceneTest, AmbientAndPointLightsPointDownZWithoutReadingRotation) {
    mModel.AddLight(*mComp, "Ambient", AEGP_LightType_AMBIENT);
    Call call(*this);
    const std::vector<nq::LightInfo> lights = nq::ReadCompLightsAE();
    ASSERT_EQ(lights.size(), 1u);
    EXPECT_EQ(lights[0].mType, nq::LightType::Ambient);
    ExpectNear(lights[0].mDirection, {0, 0, -1, 0});
    EXPECT_EQ(lights[0].mFalloffType, nq::LightFalloffType::Unknown);
    // Colour, intensity, cone angle and feather, falloff type, start and distance.
    EXPECT_EQ(mHost.Calls().Count("AEGP_GetLayerStreamValue"), 7);
}

struct BadLightCase {
    AEGP_LightType type;
    double falloff;
    const char* message;
};

TEST_F(SceneTest, UnexpectedHostValuesFail) {
    // The first case sets an unknown light type, 7, and the second an unmapped falloff, 5. Each
    // one throws from GetLights with kErrInternalStructDamaged.
    const BadLightCase cases[] = {
        {7, 1.0, "\"Unexpected light type of 7.\""},
        {AEGP_LightType_POINT, 5.0, "\"Unexpected falloff type of 5.\""},
    };
    for (const BadLightCase& c : cases) {
        auto& light = mModel.AddLight(*mComp, "Odd", AEGP_LightType_POINT);
        light.lightType = c.type;
        light.streams[AEGP_LayerStream_LIGHT_FALLOFF_TYPE] = One(c.falloff);
        Call call(*this);
        EXPECT_TRUE(nq::test::Throws([&] { nq::ReadCompLightsAE(); },
                                     nq::test::ExpectedThrow{"Throw in function nq::PluginBaseAE::GetLights() with message " +
                                          std::string(c.message),
                                      nq::kErrInternalStructDamaged}));
        // Lights pile up in the composition across cases. Clearing the flags turns VIDEO_ACTIVE
        // off, so this light is skipped when the next case reads the lights.
        light.flags = 0;  // out of the way of the next case
    }
}

}  // namespace
