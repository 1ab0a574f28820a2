// The frame's projection against a pinhole model worked out separately: a
// camera-space point (x, y, z) lands on the frame pixel
//   X = (f x / z + shift x) / aperture x + W / 2,  Y = (f y / z + shift y) / aperture y + H / 2
// (x / aperture and y / aperture for the orthographic camera), and on the
// tile pixel (X * scale x - pivot x, Y * scale y - pivot y), row 0 at the top
// of the host's output.

#include "CameraProjection.h"

#include <PluginBase/Exception.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace {

using nq::CameraInfo;
using nq::CameraType;
using nq::NativeOrigin;
using nq::OutputInfo;

struct Pixel {
    double u;      // tile column, 0 at the tile's left edge
    double v;      // tile row, 0 at the top of the host's output
    double depth;  // clip-space depth after the divide
};

OutputInfo FullFrame(int32_t width, int32_t height) {
    OutputInfo output;
    output.mFullWidth = width;
    output.mFullHeight = height;
    output.mOutputWidth = width;
    output.mOutputHeight = height;
    output.mNativeOrigin = NativeOrigin::Native;
    return output;
}

CameraInfo Camera(CameraType type, float focalLength, float nearPlane, float farPlane) {
    CameraInfo camera;
    camera.mCameraType = type;
    camera.mFocalLength = focalLength;
    camera.mNear = nearPlane;
    camera.mFar = farPlane;
    return camera;
}

// Where the matrix puts the point: clip space to tile pixels, clip y = +1 on
// the first row.
Pixel Project(const glm::mat4& m, const glm::vec4& point, const OutputInfo& output) {
    const glm::vec4 clip = m * point;
    const double x = clip.x / clip.w;
    const double y = clip.y / clip.w;
    return {(x + 1.0) * 0.5 * output.mOutputWidth, (1.0 - y) * 0.5 * output.mOutputHeight, clip.z / clip.w};
}

// The pinhole model, in double precision.
Pixel Expected(const CameraInfo& camera, const OutputInfo& output, const glm::vec4& point, bool lensShift,
               glm::vec2 lensOffset) {
    const bool ortho = camera.mCameraType == CameraType::Orthographic;
    const double f = camera.mFocalLength;
    double px = ortho ? point.x : f * point.x / point.z;
    double py = ortho ? point.y : f * point.y / point.z;
    if (lensShift) {
        px += f * lensOffset.x / camera.mDOFFocusDistance;
        py += f * lensOffset.y / camera.mDOFFocusDistance;
    }
    double ax = 1.0;
    double ay = 1.0;
    if (camera.mUseAperture) {
        ax = camera.mAperture.mHorizontal / output.mFullWidth;
        ay = camera.mAperture.mVertical / output.mFullHeight;
    }
    const double frameX = px / ax + output.mFullWidth / 2.0;
    const double frameY = py / ay + output.mFullHeight / 2.0;
    Pixel pixel{frameX * output.mScaleX - output.mPivotX, frameY * output.mScaleY - output.mPivotY, 0.0};
    if (output.mNativeOrigin == NativeOrigin::Flipped) {
        pixel.v = output.mOutputHeight - pixel.v;
    }
    const double n = camera.mNear;
    const double far = camera.mFar;
    pixel.depth = ortho ? (far - point.z) / (far - n) : far * (point.z - n) / ((far - n) * point.z);
    return pixel;
}

struct Case {
    std::string what;
    CameraInfo camera;
    OutputInfo output;
    bool lensShift = false;
    glm::vec2 lensOffset{0.0f, 0.0f};
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const CameraInfo perspective = Camera(CameraType::Perspective, 1920.0f, 100.0f, 100000.0f);
    cases.push_back({"full frame", perspective, FullFrame(1920, 1080)});
    {
        Case c{"unknown camera type projects as perspective", perspective, FullFrame(1920, 1080)};
        c.camera.mCameraType = CameraType::Unknown;
        cases.push_back(c);
    }
    {
        Case c{"half-resolution tile off the corner", perspective, FullFrame(1920, 1080)};
        c.output.mScaleX = 0.5f;
        c.output.mScaleY = 0.5f;
        c.output.mPivotX = 200;
        c.output.mPivotY = 120;
        c.output.mOutputWidth = 300;
        c.output.mOutputHeight = 170;
        cases.push_back(c);
    }
    {
        Case c{"unequal scales and the rows flipped", perspective, FullFrame(960, 540)};
        c.output.mScaleX = 0.25f;
        c.output.mScaleY = 0.5f;
        c.output.mOutputWidth = 240;
        c.output.mOutputHeight = 270;
        c.output.mNativeOrigin = NativeOrigin::Flipped;
        cases.push_back(c);
    }
    {
        Case c{"aperture", perspective, FullFrame(1920, 1080)};
        c.camera.mUseAperture = 1;
        c.camera.mAperture = {1440.0f, 1215.0f};
        cases.push_back(c);
    }
    {
        Case c{"lens shift", perspective, FullFrame(1000, 800)};
        c.camera.mDOFFocusDistance = 1500.0f;
        c.lensShift = true;
        c.lensOffset = {12.0f, -7.5f};
        c.output.mPivotX = 100;
        c.output.mOutputWidth = 400;
        cases.push_back(c);
    }
    {
        Case c{"orthographic", Camera(CameraType::Orthographic, 1920.0f, 50.0f, 5000.0f), FullFrame(640, 480)};
        c.output.mPivotY = 100;
        c.output.mOutputHeight = 200;
        cases.push_back(c);
    }
    return cases;
}

TEST(CameraProjection, PointsLandWhereThePinholeModelPutsThem) {
    const std::vector<glm::vec4> points = {
        {0.0f, 0.0f, 1920.0f, 1.0f},    {-300.0f, -200.0f, 1920.0f, 1.0f}, {450.0f, 120.0f, 2500.0f, 1.0f},
        {-80.0f, 333.0f, 900.0f, 1.0f}, {10.0f, -5.0f, 150.0f, 1.0f},      {700.0f, -650.0f, 4000.0f, 1.0f},
    };
    for (const Case& test : Cases()) {
        SCOPED_TRACE(test.what);
        const glm::mat4 m = GetProjectionMatrix(test.output, test.camera, test.lensShift, test.lensOffset);
        for (const glm::vec4& point : points) {
            const Pixel actual = Project(m, point, test.output);
            const Pixel expected = Expected(test.camera, test.output, point, test.lensShift, test.lensOffset);
            const std::string where = "point (" + std::to_string(point.x) + ", " + std::to_string(point.y) + ", " +
                                      std::to_string(point.z) + ")";
            EXPECT_NEAR(actual.u, expected.u, 1e-3 * (1.0 + std::abs(expected.u))) << where;
            EXPECT_NEAR(actual.v, expected.v, 1e-3 * (1.0 + std::abs(expected.v))) << where;
            EXPECT_NEAR(actual.depth, expected.depth, 1e-4) << where;
        }
    }
}

TEST(CameraProjection, TheHostRowOrderPutsTheUpperHalfOfTheLayerOnTop) {
    // Without a composition camera the view is the translation by
    // (-W/2, -H/2, W) and the focal length is W: a layer pixel maps onto the
    // same output pixel. The layer's upper-left quarter must stay upper left.
    const OutputInfo output = FullFrame(960, 540);
    const CameraInfo camera = Camera(CameraType::Unknown, 960.0f, 100.0f, 100000.0f);
    const glm::mat4 m = GetProjectionMatrix(output, camera, false, {0.0f, 0.0f});
    const struct {
        float x, y;
    } layerPixels[] = {{100.0f, 50.0f}, {900.0f, 30.0f}, {20.0f, 500.0f}, {480.0f, 270.0f}};
    for (const auto& pixel : layerPixels) {
        const glm::vec4 camera_space{pixel.x - 480.0f, pixel.y - 270.0f, 960.0f, 1.0f};
        const Pixel actual = Project(m, camera_space, output);
        EXPECT_NEAR(actual.u, pixel.x, 1e-3) << "layer pixel " << pixel.x << ", " << pixel.y;
        EXPECT_NEAR(actual.v, pixel.y, 1e-3) << "layer pixel " << pixel.x << ", " << pixel.y;
    }
    // The other row order is the vertical mirror.
    OutputInfo flipped = output;
    flipped.mNativeOrigin = NativeOrigin::Flipped;
    const glm::mat4 mirrored = GetProjectionMatrix(flipped, camera, false, {0.0f, 0.0f});
    EXPECT_FLOAT_EQ(mirrored[1][1], -m[1][1]);
    EXPECT_FLOAT_EQ(mirrored[2][1], -m[2][1]);
    EXPECT_FLOAT_EQ(mirrored[0][0], m[0][0]);
}

TEST(CameraProjection, SideBySideTilesMeetOnTheirSeam) {
    const CameraInfo camera = Camera(CameraType::Perspective, 1200.0f, 10.0f, 10000.0f);
    OutputInfo left = FullFrame(1000, 600);
    left.mOutputWidth = 600;
    OutputInfo right = left;
    right.mPivotX = 600;
    right.mOutputWidth = 400;
    // The seam is frame column 600: x / z = (600 - 500) / 1200.
    const glm::vec4 seam{100.0f, 37.0f, 1200.0f, 1.0f};
    const glm::vec4 l = GetProjectionMatrix(left, camera, false, {0, 0}) * seam;
    const glm::vec4 r = GetProjectionMatrix(right, camera, false, {0, 0}) * seam;
    EXPECT_NEAR(l.x / l.w, 1.0, 1e-5);
    EXPECT_NEAR(r.x / r.w, -1.0, 1e-5);
    EXPECT_NEAR(l.y / l.w, r.y / r.w, 1e-6);
}

TEST(CameraProjection, ALensOffsetLeavesTheFocusPlaneInPlace) {
    // The renderer moves the camera by -offset and shifts the frustum back:
    // points at the focus distance stay where they were, others move.
    const OutputInfo output = FullFrame(800, 600);
    CameraInfo camera = Camera(CameraType::Perspective, 800.0f, 10.0f, 10000.0f);
    camera.mDOFFocusDistance = 2000.0f;
    const glm::vec2 offset{25.0f, -40.0f};
    const glm::mat4 still = GetProjectionMatrix(output, camera, false, {0, 0});
    const glm::mat4 shifted = GetProjectionMatrix(output, camera, true, offset);
    auto moved = [&](glm::vec4 point) {
        point.x -= offset.x;
        point.y -= offset.y;
        return point;
    };
    const glm::vec4 inFocus{130.0f, -75.0f, 2000.0f, 1.0f};
    const Pixel a = Project(still, inFocus, output);
    const Pixel b = Project(shifted, moved(inFocus), output);
    EXPECT_NEAR(a.u, b.u, 1e-3);
    EXPECT_NEAR(a.v, b.v, 1e-3);
    const glm::vec4 nearer{130.0f, -75.0f, 500.0f, 1.0f};
    EXPECT_GT(std::abs(Project(still, nearer, output).u - Project(shifted, moved(nearer), output).u), 10.0);
    // A zero offset is the matrix without shift.
    EXPECT_EQ(GetProjectionMatrix(output, camera, true, {0, 0}), still);
}

TEST(CameraProjection, RefusesWhatItCannotProject) {
    const CameraInfo camera = Camera(CameraType::Perspective, 1000.0f, 100.0f, 5000.0f);
    const OutputInfo output = FullFrame(1000, 500);
    struct Failure {
        std::string what;
        CameraInfo camera;
        OutputInfo output;
        bool lensShift;
        std::string message;
    };
    std::vector<Failure> failures;
    {
        Failure f{"centre origin", camera, output, false, "Unsupported native origin NativeOrigin::Center."};
        f.output.mNativeOrigin = NativeOrigin::Center;
        failures.push_back(f);
    }
    {
        Failure f{"camera type 3", camera, output, false, "Unknown camera type of 3"};
        f.camera.mCameraType = static_cast<CameraType>(3);
        failures.push_back(f);
    }
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        try {
            GetProjectionMatrix(f.output, f.camera, f.lensShift, {1.0f, 1.0f});
            ADD_FAILURE() << "no exception";
        } catch (const nq::Exception& e) {
            EXPECT_EQ(e.GetCode(), nq::kErrInternalStructDamaged);
            const std::string text = e.what();
            EXPECT_NE(text.find("Throw in function GetProjectionMatrix()"), std::string::npos) << text;
            EXPECT_NE(text.find("\"" + f.message + "\""), std::string::npos) << text;
        }
    }
}

// Values the camera and the host may give are taken as they come. Crossed
// clip planes still give a finite matrix, whose depth runs from 0 at the
// near plane to 1 at the far one, now in front of it; the others divide by
// zero and give a matrix that places nothing.
TEST(CameraProjection, DegenerateValuesGiveTheirArithmetic) {
    const CameraInfo camera = Camera(CameraType::Perspective, 1000.0f, 100.0f, 5000.0f);
    const OutputInfo output = FullFrame(1000, 500);
    struct Case {
        std::string what;
        std::function<void(CameraInfo&, OutputInfo&)> set;
        bool lensShift;
        bool picture;
    };
    const Case cases[] = {
        {"crossed clip planes", [](CameraInfo& c, OutputInfo&) { c.mFar = 50.0f; }, false, true},
        {"crossed orthographic clip planes",
         [](CameraInfo& c, OutputInfo&) {
             c.mCameraType = CameraType::Orthographic;
             c.mFar = 50.0f;
         },
         false, true},
        {"equal clip planes", [](CameraInfo& c, OutputInfo&) { c.mFar = 100.0f; }, false, false},
        {"empty tile", [](CameraInfo&, OutputInfo& o) { o.mOutputWidth = 0; }, false, false},
        {"zero aperture",
         [](CameraInfo& c, OutputInfo&) {
             c.mUseAperture = 1;
             c.mAperture = {0.0f, 300.0f};
         },
         false, false},
        {"zero downsampling scale", [](CameraInfo&, OutputInfo& o) { o.mScaleX = 0.0f; }, false, false},
        {"lens shift without focus distance", [](CameraInfo& c, OutputInfo&) { c.mDOFFocusDistance = 0.0f; }, true,
         false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CameraInfo c = camera;
        OutputInfo o = output;
        test.set(c, o);
        glm::mat4 m(0.0f);
        ASSERT_NO_THROW(m = GetProjectionMatrix(o, c, test.lensShift, {1.0f, 1.0f}));
        EXPECT_EQ(GivesPicture(m), test.picture);
        if (test.picture) {
            // Depth 0 at the near plane (z = 100), 1 at the far one (z = 50);
            // orthographic depth the other way.
            const auto depth = [&m](float z) {
                const glm::vec4 clip = m * glm::vec4(0.0f, 0.0f, z, 1.0f);
                return clip.z / clip.w;
            };
            const bool ortho = c.mCameraType == CameraType::Orthographic;
            EXPECT_NEAR(depth(100.0f), ortho ? 1.0f : 0.0f, 1e-6f);
            EXPECT_NEAR(depth(50.0f), ortho ? 0.0f : 1.0f, 1e-6f);
            EXPECT_NEAR(depth(75.0f), ortho ? 0.5f : 1.0f / 3.0f, 1e-6f);
        }
    }
}

}  // namespace
