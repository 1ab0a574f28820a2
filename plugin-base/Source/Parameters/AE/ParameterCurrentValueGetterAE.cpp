/*
 * Reads the current value of each parameter for the running effect on this host. Most getters take
 * the description's entry from the params array given at construction and pass it to a converter.
 * When the converter cannot read that control type it returns nothing, and the getter then throws,
 * naming the control type. File paths, clip paths and the clip test skip the array and read the
 * layer parameter's AEGP stream, resolving its layer and footage. Vector paths come from the masks
 * at the current time.
 */
#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>

#include "HostValuesAE.h"

#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/CurrentTimeAE.h>
#include <PluginBase/Parameters/AE/LayerParameterAE.h>
#include <PluginBase/Parameters/VectorPath2D.h>

namespace nq {

using namespace detail;

// The params pointer is stored as given, so that array must stay valid for as long as the getters
// are called.
ParameterCurrentValueGetterAE::ParameterCurrentValueGetterAE(const ParametersManagerBase& manager,
                                                             const SpatialValues& spatialValues, PF_ParamDef** params)
    : ParameterCurrentValueGetter(manager, spatialValues), mParams(params) {}

ParameterCurrentValueGetterAE::~ParameterCurrentValueGetterAE() = default;

VectorPath2DQueryPtr ParameterCurrentValueGetterAE::DoGetVectorPath2DQuery() {
    // Mask paths are queried at the host's current time through the getter's suites.
    return MaskPathsAE(mSuites, GetCurrentTimeAE());
}

int ParameterCurrentValueGetterAE::DoGetInt(const ParameterDescription& description) {
    if (const auto value = IntFromHostAE(description, HostParamAE(mParams, description))) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

double ParameterCurrentValueGetterAE::DoGetDouble(const ParameterDescription& description) {
    if (const auto value = DoubleFromHostAE(description, HostParamAE(mParams, description))) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

glm::vec2 ParameterCurrentValueGetterAE::DoGetVec2(const ParameterDescription& description) {
    if (const auto value = Vec2FromHostAE(description, HostParamAE(mParams, description))) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

glm::vec3 ParameterCurrentValueGetterAE::DoGetVec3(const ParameterDescription& description) {
    RequireHostIndexAE(description);
    // A vec3 can span several host parameters. The lambda reads the one at an offset from the
    // description's host index, so the converter can gather the components one by one.
    const auto fetch = [&](int offset) -> const PF_ParamDef& { return HostParamAE(mParams, description, offset); };
    if (const auto value = Vec3FromHostAE(description, fetch)) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

bool ParameterCurrentValueGetterAE::DoGetBool(const ParameterDescription& description) {
    if (const auto value = BoolFromHostAE(description, HostParamAE(mParams, description))) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

std::u16string ParameterCurrentValueGetterAE::DoGetFilePath(const ParameterDescription& description, bool report) {
    RequireHostIndexAE(description);
    if (description.mControl != ParameterControlType::FilePath) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    // The path is read through the layer parameter's stream, not from mParams; report decides
    // whether a failure sets the return message.
    return GetLayerParameterFootagePathAE(description.mHostIndex, report);
}

std::vector<std::u16string> ParameterCurrentValueGetterAE::DoGetFilePaths(const ParameterDescription& description,
                                                                          bool report) {
    RequireHostIndexAE(description);
    if (description.mControl != ParameterControlType::FilePath) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    return GetLayerParameterFootagePathsAE(description.mHostIndex, report);
}

std::u16string ParameterCurrentValueGetterAE::DoGetClipPath(const ParameterDescription& description) {
    RequireHostIndexAE(description);
    if (description.mControl != ParameterControlType::Clip && description.mControl != ParameterControlType::SourceClip) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    // Clip paths always report failures, since report is fixed to true here.
    return GetLayerParameterFootagePathAE(description.mHostIndex, true);
}

bool ParameterCurrentValueGetterAE::DoHasClip(const ParameterDescription& description) {
    RequireHostIndexAE(description);
    // Any layer control type is accepted. The answer is whether a layer is set, and host index 0,
    // the effect's own layer, always counts as set.
    if (!IsLayerControlAE(description)) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    return IsLayerParameterSetAE(description.mHostIndex);
}

int ParameterCurrentValueGetterAE::DoGetPopup(const ParameterDescription& description) {
    if (const auto value = PopupFromHostAE(description, HostParamAE(mParams, description))) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

std::string ParameterCurrentValueGetterAE::DoGetCustom(const ParameterDescription& description) {
    // The control type is checked here because the converter returns a plain string rather than an
    // optional.
    if (description.mControl != ParameterControlType::Custom) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    return CustomFromHostAE(description, HostParamAE(mParams, description));
}

}  // namespace nq
