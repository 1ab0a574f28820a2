#pragma once

// The camera of one render, as the effect's draw operation sees it. The
// record is copied byte for byte into the render-state blob, so its layout
// is part of that format.

#include <cstdint>

#include <glm/mat4x4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace nq {

enum class CameraType : int32_t {
    Unknown = 0,
    Perspective = 1,
    Orthographic = 2,
};

// The host's camera type (-1 none, 0 perspective, 1 orthographic); other
// values give Unknown.
CameraType CameraTypeFromHost(int32_t hostType);

struct CameraAperture {
    float mHorizontal = 0.0f;  // pixels
    float mVertical = 0.0f;    // pixels
};

struct CameraInfo {
    glm::mat4 mView{0.0f};  // world to camera, column-major; zero, not identity, by default
    CameraType mCameraType = CameraType::Unknown;
    float mFocalLength = 0.0f;  // pixels
    float mNear = 0.0f;
    float mFar = 0.0f;
    float mZoom = 1.0f;  // extra zoom; the host bridge never changes it
    uint32_t mIsMSAA = 0;
    uint32_t mDOFEnabled = 0;
    float mDOFFocusDistance = 0.0f;  // pixels
    float mDOFAperture = 0.0f;       // host aperture * 0.1
    float mDOFBlurLevel = 0.0f;      // host percentage * 0.01
    uint32_t mUseAperture = 0;       // size the frustum from mAperture
    CameraAperture mAperture;
};

void to_json(nlohmann::json& j, CameraType type);
void to_json(nlohmann::json& j, const CameraInfo& camera);

}  // namespace nq
