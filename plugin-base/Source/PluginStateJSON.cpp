/*
 * Converts a plugin state into one JSON object: the header's camera, common data and lights, then
 * packed parameters, pre-draw and draw data, and the draw binary. Each optional section appears
 * only when its header flag is nonzero. Packed parameters are decoded only when a packer is given.
 */
#include <PluginBase/PluginState.h>

#include <PluginBase/Misc/GlmJson.h>
#include <PluginBase/Parameters/ParameterPacker.h>

#include <nlohmann/json.hpp>

namespace nq {

namespace {

nlohmann::json CameraToJSON(const CameraInfo& camera) {
    nlohmann::json view = nlohmann::json::array();
    // The 16 matrix values are written in memory order, starting at mView[0][0].
    const float* values = &camera.mView[0][0];
    for (int i = 0; i < 16; ++i) {
        view.push_back(values[i]);
    }
    nlohmann::json j = {{"View", view},
                        {"CameraType", camera.mCameraType},
                        {"FocalLength", camera.mFocalLength},
                        {"Near", camera.mNear},
                        {"Far", camera.mFar},
                        {"Zoom", camera.mZoom},
                        {"UseAperture", camera.mUseAperture}};
    // Aperture sizes are written only when UseAperture is nonzero, so a reader must treat
    // Horizontal and Vertical as optional.
    if (camera.mUseAperture != 0) {
        j["Horizontal"] = camera.mAperture.mHorizontal;
        j["Vertical"] = camera.mAperture.mVertical;
    }
    return j;
}

}  // namespace

nlohmann::json PluginStateView::ToJSON(const ParameterPacker* packer) const {
    const PluginStateHeader header = GetHeader();
    nlohmann::json j = nlohmann::json::object();
    j["NeedCamera"] = header.mNeedCamera != 0;
    if (header.mNeedCamera != 0) {
        j["Camera"] = CameraToJSON(header.mCamera);
    }
    j["CommonData"] = {{"GlobalTransform", header.mGlobalTransform}, {"MSAA", header.mMSAA != 0}};
    j["NeedLights"] = header.mNeedLights != 0;
    if (header.mNeedLights != 0) {
        nlohmann::json lights = nlohmann::json::array();
        for (const LightInfo& light : GetLights()) {
            lights.push_back(light);
        }
        j["Lights"] = lights;
    }
    const PluginStatePart packed = GetPart(PluginStatePartType::PackedParameters);
    // Without a packer, or with an empty part, the key is still written but holds null.
    if (packer != nullptr && packed.mSize != 0) {
        j["PackedParameters"] = packer->PackedToJSON(PackedParametersView(packed));
    } else {
        j["PackedParameters"] = nullptr;
    }
    j["PreDraw"] = GetPreDrawData();
    j["Draw"] = GetDrawData();
    const PluginStatePart binary = GetPart(PluginStatePartType::DrawBinary);
    const auto* bytes = reinterpret_cast<const uint8_t*>(binary.mData);
    // The binary part is always written; a part of size zero gives an empty binary value.
    j["DrawBinary"] = nlohmann::json::binary(std::vector<uint8_t>(bytes, bytes + binary.mSize));
    return j;
}

}  // namespace nq
