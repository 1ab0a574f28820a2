/*
 * Builds the projection matrix for one output tile, with an optional lens shift, and checks that a
 * matrix is usable. GetProjectionMatrix turns the tile's place in the full frame into frustum
 * edges at the image plane, optionally shifts them, and fills a perspective or orthographic
 * matrix. GivesPicture reports whether every element came out finite.
 */
#include "CameraProjection.h"

#include <PluginBase/Exception.h>

#include <cmath>
#include <utility>

glm::mat4 GetProjectionMatrix(const nq::OutputInfo& output, const nq::CameraInfo& camera, bool lensShift,
                              glm::vec2 lensOffset) {
    constexpr const char* kFunction = "GetProjectionMatrix";
    if (output.mNativeOrigin == nq::NativeOrigin::Center) {
        NQ_THROW_IN(kFunction, nq::kErrInternalStructDamaged, "Unsupported native origin NativeOrigin::Center.");
    }
    const int32_t type = static_cast<int32_t>(camera.mCameraType);
    // Only camera types 0 to 2 are accepted.
    if (type < 0 || type > 2) {
        NQ_THROW_IN(kFunction, nq::kErrInternalStructDamaged, "Unknown camera type of {}", type);
    }
    // Edges are measured in full-size pixels from the frame's centre. The pivot and tile size are
    // divided by the downsampling scale. With full width 1920, pivot 960, tile width 960 and scale
    // 1: x0 = 960 - 960 = 0 and x1 = 960 - 1920 = -960.
    const float hw = static_cast<float>(static_cast<double>(output.mFullWidth) * 0.5);
    const float hh = static_cast<float>(static_cast<double>(output.mFullHeight) * 0.5);
    float ax = 1.0f;
    float ay = 1.0f;
    if (camera.mUseAperture != 0) {
        // With the camera's aperture in use, the edges are rescaled by the ratio of aperture size
        // to full frame size.
        ax = camera.mAperture.mHorizontal / static_cast<float>(output.mFullWidth);
        ay = camera.mAperture.mVertical / static_cast<float>(output.mFullHeight);
    }
    const float px = static_cast<float>(output.mPivotX);
    const float py = static_cast<float>(output.mPivotY);
    const float ow = static_cast<float>(output.mOutputWidth);
    const float oh = static_cast<float>(output.mOutputHeight);
    float x0 = (hw - px / output.mScaleX) * ax;
    float x1 = (hw - (px + ow) / output.mScaleX) * ax;
    float y0 = (hh - py / output.mScaleY) * ay;
    float y1 = (hh - (py + oh) / output.mScaleY) * ay;
    if (output.mNativeOrigin == nq::NativeOrigin::Native) {
        std::swap(y0, y1);
    }
    if (lensShift) {
        const float f = camera.mFocalLength;
        // Both edges move by focal length x offset / focus distance: f = 1000, offset 10 and focus
        // 500 shift them by 20.
        const float sxl = f * lensOffset.x / camera.mDOFFocusDistance;
        const float syl = f * lensOffset.y / camera.mDOFFocusDistance;
        x0 += sxl;
        x1 += sxl;
        y0 += syl;
        y1 += syl;
    }

    const float n = camera.mNear;
    const float far = camera.mFar;
    const float k = 1.0f / (far - n);
    glm::mat4 m(0.0f);
    if (camera.mCameraType == nq::CameraType::Orthographic) {
        m[0][0] = 2.0f / (x0 - x1);
        m[1][1] = 2.0f / (y0 - y1);
        m[2][2] = -k;
        m[3][0] = (x0 + x1) / (x0 - x1);
        m[3][1] = (y0 + y1) / (y0 - y1);
        // Orthographic depth is (far - z) / (far - near), so it is 1 at the near plane and 0 at
        // the far plane.
        m[3][2] = far * k;
        m[3][3] = 1.0f;
    } else {
        const float f = camera.mFocalLength;
        m[0][0] = 2.0f * f / (x0 - x1);
        m[1][1] = 2.0f * f / (y0 - y1);
        m[2][0] = (x0 + x1) / (x0 - x1);
        m[2][1] = (y0 + y1) / (y0 - y1);
        m[2][2] = far * k;
        m[2][3] = 1.0f;
        // Perspective depth is far * (z - near) / ((far - near) * z) after the divide by w = z: 0
        // at z = near and 1 at z = far.
        m[3][2] = -far * n * k;
    }
    return m;
}

// All 16 elements are checked; one NaN or infinity is enough to return false.
bool GivesPicture(const glm::mat4& projection) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(projection[c][r])) {
                return false;
            }
        }
    }
    return true;
}
