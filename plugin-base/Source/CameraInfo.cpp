/*
 * Maps host camera numbers to CameraType and serializes cameras to JSON. The type is written as
 * its enum name, and every CameraInfo field is written under its member name. The aperture is
 * nested as an object with horizontal and vertical values.
 */
#include <PluginBase/CameraInfo.h>

#include <PluginBase/Misc/EnumText.h>
#include <PluginBase/Misc/GlmJson.h>

namespace nq {

// Host value 0 is perspective and 1 is orthographic; any other value, including negatives, is
// Unknown.
CameraType CameraTypeFromHost(int32_t hostType) {
    switch (hostType) {
    case 0: return CameraType::Perspective;
    case 1: return CameraType::Orthographic;
    default: return CameraType::Unknown;
    }
}

void to_json(nlohmann::json& j, CameraType type) {
    static const EnumText<CameraType> kTexts[] = {
        {CameraType::Unknown, "Unknown"},
        {CameraType::Perspective, "Perspective"},
        {CameraType::Orthographic, "Orthographic"},
    };
    // The table pairs each of the three enum values with its name; ToEnumText picks the text for
    // the given value.
    j = ToEnumText<CameraType>(type, kTexts);
}

void to_json(nlohmann::json& j, const CameraInfo& camera) {
    j = nlohmann::json{
        {"mView", camera.mView},
        {"mCameraType", camera.mCameraType},
        {"mFocalLength", camera.mFocalLength},
        {"mNear", camera.mNear},
        {"mFar", camera.mFar},
        {"mZoom", camera.mZoom},
        {"mIsMSAA", camera.mIsMSAA},
        {"mDOFEnabled", camera.mDOFEnabled},
        {"mDOFFocusDistance", camera.mDOFFocusDistance},
        {"mDOFAperture", camera.mDOFAperture},
        {"mDOFBlurLevel", camera.mDOFBlurLevel},
        {"mUseAperture", camera.mUseAperture},
        {"mAperture", {{"mHorizontal", camera.mAperture.mHorizontal}, {"mVertical", camera.mAperture.mVertical}}},
    };
}

}  // namespace nq
