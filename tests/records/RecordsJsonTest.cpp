/*
 * Checks the JSON that nlohmann's conversions produce for the camera, light and output records and
 * for their enums, and checks the maps from host numbers to camera and falloff types. Each test
 * builds a record, converts it with json's implicit constructor, and compares single fields or the
 * whole object. A change to a field's name, kind or default therefore shows up here. Enums are
 * written as text, while the camera flags and the output's native origin stay numbers.
 */
#include <PluginBase/CameraInfo.h>
#include <PluginBase/LightInfo.h>
#include <PluginBase/OutputInfo.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// A default camera is all zeros: sixteen view entries and both aperture sides. The exceptions are
// zoom, which is 1, and the type text, which is "Unknown".
TEST(CameraInfo, DefaultIsZeroExceptZoom) {
    const json j = nq::CameraInfo{};
    EXPECT_EQ(j["mView"], json(std::vector<double>(16, 0.0)));
    EXPECT_EQ(j["mZoom"], 1.0);
    EXPECT_EQ(j["mCameraType"], "Unknown");
    EXPECT_EQ(j["mAperture"], json({{"mHorizontal", 0.0}, {"mVertical", 0.0}}));
    // nlohmann's default object keeps its keys sorted, so this alphabetical list checks the exact
    // set of fields, not their declaration order. Any added or dropped field fails the comparison.
    const std::vector<std::string> keys = {"mAperture",     "mCameraType", "mDOFAperture", "mDOFBlurLevel",
                                           "mDOFEnabled",   "mDOFFocusDistance", "mFar",   "mFocalLength",
                                           "mIsMSAA",       "mNear",       "mUseAperture", "mView",
                                           "mZoom"};
    std::vector<std::string> actual;
    for (const auto& [key, value] : j.items()) {
        actual.push_back(key);
    }
    EXPECT_EQ(actual, keys);
}

// Each flag is set to 1 and must come back as an unsigned number equal to 1u. A field serialized
// as a bool would give true and fail is_number_unsigned.
TEST(CameraInfo, FlagsAreUnsignedNumbersNotBooleans) {
    nq::CameraInfo camera;
    camera.mIsMSAA = 1;
    camera.mDOFEnabled = 1;
    camera.mUseAperture = 1;
    camera.mCameraType = nq::CameraType::Orthographic;
    // The aperture is written as a nested object with mHorizontal and mVertical. The values 36 and
    // 24 are exact in both float and double, so the comparisons can be exact.
    camera.mAperture = {36.0f, 24.0f};
    const json j = camera;
    for (const char* key : {"mIsMSAA", "mDOFEnabled", "mUseAperture"}) {
        EXPECT_TRUE(j[key].is_number_unsigned()) << key;
        EXPECT_EQ(j[key], 1u) << key;
    }
    EXPECT_EQ(j["mCameraType"], "Orthographic");
    EXPECT_EQ(j["mAperture"]["mHorizontal"], 36.0);
    EXPECT_EQ(j["mAperture"]["mVertical"], 24.0);
}

// Each enum is written as its text. Values past the end of the table and negative values must fall
// back to "Unknown", the first text, rather than failing.
TEST(EnumTexts, ValuesOutsideTheTablesAreTheFirstText) {
    const std::pair<nq::CameraType, json> cameras[] = {
        {nq::CameraType::Unknown, "Unknown"},
        {nq::CameraType::Perspective, "Perspective"},
        {nq::CameraType::Orthographic, "Orthographic"},
        {nq::CameraType(3), "Unknown"},
        {nq::CameraType(-1), "Unknown"},
    };
    for (const auto& [value, text] : cameras) {
        // The value is cast to int for the failure message, because the enum itself would not
        // print as a number.
        EXPECT_EQ(json(value), text) << int(value);
    }
    const std::pair<nq::LightType, json> lights[] = {
        {nq::LightType::Unknown, "Unknown"}, {nq::LightType::Parallel, "Parallel"}, {nq::LightType::Spot, "Spot"},
        {nq::LightType::Point, "Point"},     {nq::LightType::Ambient, "Ambient"},   {nq::LightType(4), nullptr},
        {nq::LightType(7), "Unknown"},       {nq::LightType(-2), "Unknown"},
    };
    for (const auto& [value, text] : lights) {
        EXPECT_EQ(json(value), text) << int(value);
    }
    const std::pair<nq::LightFalloffType, json> falloffs[] = {
        {nq::LightFalloffType::Unknown, "Unknown"},
        {nq::LightFalloffType::Smooth, "Smooth"},
        {nq::LightFalloffType::InverseSquareClamped, "InverseSquareClamped"},
        {nq::LightFalloffType(9), "Unknown"},
    };
    for (const auto& [value, text] : falloffs) {
        EXPECT_EQ(json(value), text) << int(value);
    }
}

// Host numbers do not line up with the enum numbering. Camera host 0 and 1 give Perspective and
// Orthographic, and anything else, such as -1 or 2, gives Unknown. Falloff host 2 and 3 give
// Smooth and InverseSquareClamped, while 1 gives Unknown.
TEST(HostTypeMaps, CameraAndFalloffNumbers) {
    EXPECT_EQ(nq::CameraTypeFromHost(-1), nq::CameraType::Unknown);
    EXPECT_EQ(nq::CameraTypeFromHost(0), nq::CameraType::Perspective);
    EXPECT_EQ(nq::CameraTypeFromHost(1), nq::CameraType::Orthographic);
    EXPECT_EQ(nq::CameraTypeFromHost(2), nq::CameraType::Unknown);
    EXPECT_EQ(nq::LightFalloffTypeFromHost(1), nq::LightFalloffType::Unknown);
    EXPECT_EQ(nq::LightFalloffTypeFromHost(2), nq::LightFalloffType::Smooth);
    EXPECT_EQ(nq::LightFalloffTypeFromHost(3), nq::LightFalloffType::InverseSquareClamped);
}

TEST(LightInfo, DefaultAndJsonForm) {
    const nq::LightInfo defaults;
    EXPECT_EQ(defaults.mType, nq::LightType::Unknown);
    EXPECT_EQ(defaults.mColor, glm::vec4(0.0f));

    nq::LightInfo light;
    light.mColor = {1.0f, 0.5f, 0.25f, 1.0f};
    light.mPosition = {10.0f, 20.0f, 30.0f, 1.0f};
    light.mDirection = {0.0f, 0.0f, -1.0f, 0.0f};
    light.mType = nq::LightType::Spot;
    light.mIntensity = 0.75f;
    light.mConeAngle = 90.0f;
    light.mConeFeather = 50.0f;
    light.mFalloffType = nq::LightFalloffType::Smooth;
    light.mFalloffStart = 2.0f;
    light.mFalloffDistance = 500.0f;
    // The expected object lists every field, including the three attenuations that were never set,
    // so those must default to 0. Values such as 0.75 and 0.25 are exact in float, so widening
    // them to double still compares equal.
    const json expected = json::parse(R"({
        "mColor": [1.0, 0.5, 0.25, 1.0], "mPosition": [10.0, 20.0, 30.0, 1.0],
        "mDirection": [0.0, 0.0, -1.0, 0.0], "mType": "Spot", "mIntensity": 0.75,
        "mConeAngle": 90.0, "mConeFeather": 50.0, "mFalloffType": "Smooth",
        "mFalloffStart": 2.0, "mFalloffDistance": 500.0, "mConstantAttenuation": 0.0,
        "mLinearAttenuation": 0.0, "mQuadraticAttenuation": 0.0})");
    EXPECT_EQ(json(light), expected);
}

TEST(OutputInfo, DefaultAndJsonForm) {
    // A default output has both scales at 1 and every other field at 0.
    EXPECT_EQ(json(nq::OutputInfo{}), json::parse(R"({"mFullWidth": 0, "mFullHeight": 0, "mScaleX": 1.0,
        "mScaleY": 1.0, "mPivotX": 0, "mPivotY": 0, "mOutputWidth": 0, "mOutputHeight": 0,
        "mNativeOrigin": 0})"));
    nq::OutputInfo output;
    output.mFullWidth = 1920;
    output.mPivotY = -12;
    output.mScaleX = 0.5f;
    output.mNativeOrigin = nq::NativeOrigin::Native;
    const json j = output;
    EXPECT_EQ(j["mFullWidth"], 1920);
    EXPECT_EQ(j["mPivotY"], -12);
    EXPECT_EQ(j["mScaleX"], 0.5);
    // Unlike the other records' enums, mNativeOrigin is written as an integer: Native must give 1,
    // not text.
    EXPECT_TRUE(j["mNativeOrigin"].is_number_integer());
    EXPECT_EQ(j["mNativeOrigin"], 1);
}

}  // namespace
