/*
 * Implements the plug-in object the framework drives: its render settings and formats, the clip
 * layers a render needs, the Transform group as a model matrix, and the JSON passed between the
 * pre-draw and draw stages. MakePreDrawData writes the flags that GetClipRequests later reads
 * back, so the two must agree on key names; a missing or non-boolean flag makes the request fail.
 * The colour space enum converts to and from JSON through one name table. The sequence calls
 * forward to global functions of the same names.
 */
#include "Plugin.h"
#include "CacheableObj.h"

#include "ParametersManager.h"
#include "SequenceData.h"

#include <PackedParameters.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/UtfText.h>
#include <PluginBase/Misc/EulerRotation.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterTypes.h>
#include <PluginBase/Render/Render.h>

#include <array>
#include <string>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

namespace nq {

namespace {

// The first entry is the fallback for both directions of the JSON conversion.
constexpr std::array<std::pair<ColorSpace, const char*>, 2> kColorSpaceNames = {{
    {ColorSpace::RGB, "RGB"},
    {ColorSpace::sRGB, "sRGB"},
}};

}  // namespace

// A value missing from the table writes the first entry's name instead of failing.
void to_json(nlohmann::json& j, const ColorSpace& space) {
    for (const auto& [value, name] : kColorSpaceNames) {
        if (value == space) {
            j = name;
            return;
        }
    }
    j = kColorSpaceNames[0].second;
}

// Starts at the fallback, so a non-string or unknown name leaves RGB and never throws.
void from_json(const nlohmann::json& j, ColorSpace& space) {
    space = kColorSpaceNames[0].first;
    if (!j.is_string()) {
        return;
    }
    for (const auto& [value, name] : kColorSpaceNames) {
        if (j.get_ref<const std::string&>() == name) {
            space = value;
            return;
        }
    }
}

}  // namespace nq

namespace {

// Throws an nq::Exception naming the key when the data is not an object, lacks the key, or holds a
// non-boolean there.
bool ReadBool(const nlohmann::json& preDraw, const char* key) {
    if (!preDraw.is_object() || !preDraw.contains(key) || !preDraw.at(key).is_boolean()) {
        NQ_THROW("The pre-draw data lacks the flag \"{}\"", key);
    }
    return preDraw.at(key).get<bool>();
}

}  // namespace

Plugin::Plugin() {
    mRenderMode = 0;
    mSecondRenderType = 0;
}

// Everything the base holds is released by the base's destructor.
Plugin::~Plugin() = default;

// The render mode is reset before the base initialisation. The compute cache is created afterwards
// and registers one cacheable kind, CacheableObj.
void Plugin::Init() {
    mRenderMode = 0;
    nq::PluginBase::Init();
    mComputeCache = nq::CreateComputeCache();
    mComputeCache->RegisterCacheable(std::make_unique<nq::CacheableCreator<CacheableObj>>());
}

nq::HostEditor Plugin::GetHostEditor() const {
    return nq::HostEditor::AE;
}

nq::Owner<nq::ParametersManagerBase> Plugin::CreateParametersManager() {
    // The deleter matches the new above, so the manager is freed with delete when the owner ends.
    return nq::Owner<nq::ParametersManagerBase>(new ParametersManager(),
                                                 [](nq::ParametersManagerBase* manager) { delete manager; });
}

nq::RenderSettings Plugin::GetRenderSettings() const {
    // The folders serve a render that compiles shaders from source, which
    // this build never does; only the heap sizes take effect.
    nq::RenderSettings settings;
    settings.mShaderDescriptionFile = "Shaders.yaml";
    settings.mEffectShaderFolder = "Shaders/";
    settings.mShaderFolders = {"plugin-base/Shaders/", "plugin-base/Include/", "Source/Wires/", "Source/Frame/"};
    settings.mDescriptorHeapSizes = {1024, 32, 32, 128};
    return settings;
}

// Only the channel format chooses the result; the pixel channels and the last argument are
// ignored. U8, U16 and F16 map to four-channel formats of the same depth, and any other format
// falls back to four-channel 32-bit float.
nq::render::Format Plugin::GetRenderFormat(nq::PixelChannels, nq::ChannelFormat format, int) {
    switch (format) {
        case nq::ChannelFormat::U8:
            return nq::render::Format::R8G8B8A8Unorm;
        case nq::ChannelFormat::U16:
            return nq::render::Format::R16G16B16A16Unorm;
        case nq::ChannelFormat::F16:
            return nq::render::Format::R16G16B16A16Float;
        default:
            return nq::render::Format::R32G32B32A32Float;
    }
}

nq::OutputRectRequest Plugin::GetOutputRectRequest(const nlohmann::json&, nq::ClipInfoGetter&, const glm::dvec2&) {
    return {1, 0, 0, 0, 0};
}

std::vector<nq::ClipRequest> Plugin::GetClipRequests(const nlohmann::json& preDraw, nq::ClipInfoGetter&,
                                                     const glm::dvec2&) {
    // The colour space key is optional: without it, or when the data is not an object, RGB is
    // used. The other keys are required, through ReadBool.
    const nq::ColorSpace colorSpace =
        preDraw.is_object() && preDraw.contains("ColorSpace") ? preDraw.at("ColorSpace").get<nq::ColorSpace>()
                                                              : nq::ColorSpace::RGB;
    auto request = [colorSpace](int32_t index, bool empty, int32_t resultType) {
        nq::ClipRequest r;
        r.Index = index;
        r.ColorSpace = colorSpace;
        r.Empty = empty;
        r.ResultClipType = resultType;
        return r;
    };
    std::vector<nq::ClipRequest> requests;
    // The Source layer is always requested as a texture, and for the contour source a second time
    // as an image. The environment, gradient and model-texture layers are requested on every call
    // and marked Empty when their flag is off. Example: contours with no other flags gives five
    // requests, three of them Empty.
    requests.push_back(request(ParamInd::Source, false, kClipToTexture));
    if (ReadBool(preDraw, "UseSourceContoursImageInfo")) {
        requests.push_back(request(ParamInd::Source, false, kClipToImage));
    }
    requests.push_back(request(ParamInd::EnvironmentMap_layer, !ReadBool(preDraw, "UseEnvMap"), kClipToTexture));
    requests.push_back(request(ParamInd::GradientImage, !ReadBool(preDraw, "UseGradientTexture"), kClipToTexture));
    requests.push_back(
        request(ParamInd::WiresSource_modelTexture, !ReadBool(preDraw, "UseSeparateModelTexture"), kClipToTexture));
    return requests;
}

glm::vec3 Plugin::GetScaleVector(nq::ParameterCurrentValueGetter& current) {
    // The overall scale applies in both cases. Example: overall 2 with per-axis 1.5, 1 and 1 gives
    // (3, 2, 2) with uniform off and (2, 2, 2) with uniform on.
    const float s = current.GetFloat(ParamInd::Transform_scale);
    if (current.GetBool(ParamInd::Transform_uniformScale)) {
        return glm::vec3(s);
    }
    return glm::vec3(current.GetFloat(ParamInd::Transform_xScale) * s, current.GetFloat(ParamInd::Transform_yScale) * s,
                     current.GetFloat(ParamInd::Transform_zScale) * s);
}

glm::mat4 Plugin::MakeModelMatrix(const glm::vec3& anchor, const glm::vec3& translation, const glm::vec3& rotation,
                                  const glm::vec3& scale) {
    const glm::mat4 identity(1.0f);
    // Read right to left on a point: the anchor is moved to the origin, then scaled, rotated,
    // moved back and translated, so the anchor is the pivot. Example: anchor (100, 0, 0), scale 2
    // and no rotation or translation maps the origin to (-100, 0, 0) and leaves the anchor fixed.
    return glm::translate(identity, translation) * glm::translate(identity, anchor) * nq::MakeRotationXYZ(rotation) *
           glm::scale(identity, scale) * glm::translate(identity, -anchor);
}

glm::mat4 Plugin::GetGlobalTransform(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter&) {
    // The 3-D angle parameter passes to MakeRotationXYZ as one vector.
    return MakeModelMatrix(current.GetVec3(ParamInd::Transform_anchorPoint),
                           current.GetVec3(ParamInd::Transform_translation),
                           current.GetVec3(ParamInd::Transform_rotation), GetScaleVector(current));
}

Plugin::ClipPlanes Plugin::GetClipPlanes(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter&) {
    return {current.GetFloat(ParamInd::RenderSettings_clipPlaneNear),
            current.GetFloat(ParamInd::RenderSettings_clipPlaneFar)};
}

bool Plugin::IsAntiAliasingEnabled(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter&) {
    return current.GetBool(ParamInd::RenderSettings_anti_Aliasing);
}

nlohmann::json Plugin::GetPreDrawData(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter&) {
    return MakePreDrawData(current);
}

nlohmann::json Plugin::GetDrawData(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter&) {
    return MakeDrawData(current);
}

// GetClipRequests reads these flags back. The separate model texture counts only for source popup
// values from 1 to 3 inclusive, whatever the switch is set to.
nlohmann::json Plugin::MakePreDrawData(nq::ParameterCurrentValueGetter& current) {
    const int sourceType = current.GetPopup(ParamInd::WiresSource_sourceType);
    const bool contours = sourceType == static_cast<int>(SourceType::ExtrudeSourceContours);
    nlohmann::json data = nlohmann::json::object();
    data["UseEnvMap"] = current.GetBool(ParamInd::EnvironmentMap_enabled);
    data["UseGradientTexture"] =
        current.GetPopup(ParamInd::GradientType) == static_cast<int>(GradientType::GradientFromImage);
    data["UseSeparateModelTexture"] =
        current.GetBool(ParamInd::WiresSource_useSeparateModelTexture) && sourceType >= 1 && sourceType <= 3;
    data["UseSourceContoursImageInfo"] = contours;
    // Always the plain RGB space: the Color Space parameter belongs to
    // another editor.
    data["ColorSpace"] = nq::ColorSpace::RGB;
    return data;
}

nlohmann::json Plugin::MakeDrawData(nq::ParameterCurrentValueGetter& current) {
    nlohmann::json data = nlohmann::json::object();
    // The OBJ path is written only for the 3-D model source, converted to UTF-8.
    if (current.GetPopup(ParamInd::WiresSource_sourceType) == static_cast<int>(SourceType::_3DModel)) {
        data["ObjModel"] = nq::ToUtf8(current.GetFilePath(ParamInd::WiresSource_objModel, false));
    }
    return data;
}

// Each expansion defines a Plugin member that calls the global function of the same name with the
// current in and out data. Any host error code becomes an exception carrying that code.
#define MIRVO_SEQUENCE_HOOK(name)                                                                     \
    void Plugin::name() {                                                                             \
        const PF_Err err = ::name(nq::InData(), nq::OutData());                                       \
        if (err != PF_Err_NONE) {                                                                     \
            NQ_THROW_CODE(err, "Failed to call ::" #name "(nq::InData(), nq::OutData())");            \
        }                                                                                             \
    }

MIRVO_SEQUENCE_HOOK(SequenceSetup)
MIRVO_SEQUENCE_HOOK(SequenceSetdown)
MIRVO_SEQUENCE_HOOK(GetFlattenedSequenceData)
MIRVO_SEQUENCE_HOOK(SequenceFlatten)
MIRVO_SEQUENCE_HOOK(SequenceResetup)

#undef MIRVO_SEQUENCE_HOOK
