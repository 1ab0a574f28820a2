/*
 * Writes new parameter values into the host's parameter record array for the current call. Each
 * setter accepts only certain control types and throws on any other. Accepted values are converted
 * with a HostValuesAE helper into the matching member of the record's value union. The record is
 * then flagged CHANGED_VALUE so the host takes up the new value. File-path changes act on the
 * effect's layer stream at once, without touching the record, and clip paths are not written at
 * all.
 */
#include <PluginBase/Parameters/AE/ParameterValueSetterAE.h>

#include "HostValuesAE.h"

#include <PluginBase/AE/RunningPluginAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/LayerParameterAE.h>

namespace nq {

using namespace detail;

ParameterValueSetterAE::ParameterValueSetterAE(const ParametersManagerBase& manager,
                                               const SpatialValues& spatialValues, PF_ParamDef** params)
    : ParameterValueSetter(manager, spatialValues), mParams(params) {}

ParameterValueSetterAE::~ParameterValueSetterAE() = default;

// The offset selects a record after the description's own host slot; Angle3D uses offsets 0, 1 and
// 2.
PF_ParamDef& ParameterValueSetterAE::Param(const ParameterDescription& description, int offset) {
    return HostParamAE(mParams, description, offset);
}

namespace {

// This assigns rather than ORs, so any other change flags already set in the record are
// overwritten.
void MarkChanged(PF_ParamDef& def) { def.uu.change_flags = PF_ChangeFlag_CHANGED_VALUE; }

}  // namespace

void ParameterValueSetterAE::DoSetInt(const ParameterDescription& description, int value) {
    if (description.mControl != ParameterControlType::IntSlider) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    PF_ParamDef& def = Param(description);
    // The int is stored as given; nothing in this method clamps it to the slider's range.
    def.u.sd.value = value;
    MarkChanged(def);
}

void ParameterValueSetterAE::DoSetDouble(const ParameterDescription& description, double value) {
    switch (description.mControl) {
    case ParameterControlType::FloatSlider: {
        PF_ParamDef& def = Param(description);
        // The DisplayPercent flag is passed through so the helper can convert between the shown
        // and stored value.
        FloatSliderToHostAE(def.u.fs_d, value, description.HasFlag(ParameterFlag::DisplayPercent));
        MarkChanged(def);
        break;
    }
    case ParameterControlType::Angle: {
        PF_ParamDef& def = Param(description);
        AngleToHostAE(def.u.ad, value);
        MarkChanged(def);
        break;
    }
    default: NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
}

void ParameterValueSetterAE::DoSetVec2(const ParameterDescription& description, const glm::vec2& value) {
    if (description.mControl != ParameterControlType::Point2) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    PF_ParamDef& def = Param(description);
    // The point is written using the scale factor returned by AEGetDVecParamInvScale.
    PointToHostAE(def.u.td, value, AEGetDVecParamInvScale());
    MarkChanged(def);
}

void ParameterValueSetterAE::DoSetVec3(const ParameterDescription& description, const glm::vec3& value) {
    switch (description.mControl) {
    case ParameterControlType::Angle3D: {
        // Every record and value is checked first, so a failure writes none.
        PF_ParamDef* defs[3] = {&Param(description, 0), &Param(description, 1), &Param(description, 2)};
        PF_AngleDef angles[3] = {};
        for (int i = 0; i < 3; ++i) {
            AngleComponentToHostAE(angles[i], value[i]);
        }
        for (int i = 0; i < 3; ++i) {
            // Only the converted value field is copied from each temporary, so the rest of each
            // host angle record is left as it was.
            defs[i]->u.ad.value = angles[i].value;
            MarkChanged(*defs[i]);
        }
        break;
    }
    case ParameterControlType::Color: {
        PF_ParamDef& def = Param(description);
        ColorToHostAE(def.u.cd, value);
        MarkChanged(def);
        break;
    }
    case ParameterControlType::Point3: {
        PF_ParamDef& def = Param(description);
        // Point3 is written with the same scale factor as Point2.
        Point3ToHostAE(def.u.point3d_d, value, AEGetDVecParamInvScale());
        MarkChanged(def);
        break;
    }
    default: NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
}

void ParameterValueSetterAE::DoSetBool(const ParameterDescription& description, bool value) {
    if (description.mControl != ParameterControlType::Checkbox) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    PF_ParamDef& def = Param(description);
    CheckboxToHostAE(def.u.bd, value);
    MarkChanged(def);
}

void ParameterValueSetterAE::DoSetFilePath(const ParameterDescription& description, const std::u16string& path) {
    RequireHostIndexAE(description);
    if (description.mControl != ParameterControlType::FilePath) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    // The layer is chosen through the effect's stream at once; the parameter
    // record of this call is not touched.
    SetLayerParameterFromPathAE(description.mHostIndex, path, RunningPluginImportFolderNameAE());
}

// There is no control-type check here, so any description is accepted and ignored.
void ParameterValueSetterAE::DoSetClipPath(const ParameterDescription&, const std::u16string&) {
    // Clips are chosen by the user in the host; nothing to write.
}

void ParameterValueSetterAE::DoResetFilePath(const ParameterDescription& description) {
    RequireHostIndexAE(description);
    if (description.mControl != ParameterControlType::FilePath) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    // This clears the layer that the FilePath parameter points at, again through the layer helpers
    // rather than the record.
    ClearLayerParameterAE(description.mHostIndex);
}

void ParameterValueSetterAE::DoSetPopup(const ParameterDescription& description, int choice) {
    if (description.mControl != ParameterControlType::Popup) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    PF_ParamDef& def = Param(description);
    // PopupToHostAE converts the choice into the popup record.
    PopupToHostAE(def.u.pd, choice);
    MarkChanged(def);
}

// The first string argument is unnamed and unused; only the JSON is handed to CustomToHostAE.
void ParameterValueSetterAE::DoSetCustom(const ParameterDescription& description, const std::string&,
                                         const std::string& json) {
    if (description.mControl != ParameterControlType::Custom) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    PF_ParamDef& def = Param(description);
    CustomToHostAE(description, def, json);
    MarkChanged(def);
}

}  // namespace nq
