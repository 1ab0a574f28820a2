/*
 * Converts between host parameter records and framework values for one parameter description.
 * HostParamAE resolves the description's host index plus an offset into the call's params array
 * and checks it against num_params. The typed readers check the control type and return nothing
 * when it does not match, leaving the error to the caller. Custom values are read and written as
 * JSON through the CustomBase at the start of the locked value handle, and MaskPathsAE makes the
 * AEGP suites object on its first use.
 */
#include "HostValuesAE.h"

#include <PluginBase/AE/HandleAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Parameters/AE/VectorPath2DQueryAE.h>
#include <PluginBase/Parameters/CustomBase.h>
#include <PluginBase/Exception.h>

namespace nq::detail {

void RequireHostIndexAE(const ParameterDescription& description) {
    if (description.mHostIndex < 0) {
        NQ_THROW("Parameter \"{}\" has no host parameter on this host", description.mFullName);
    }
}

PF_ParamDef& HostParamAE(PF_ParamDef** params, const ParameterDescription& description, int offset) {
    RequireHostIndexAE(description);
    // The offset reaches the later records of a control that spans several records: Angle3D, for
    // example, reads mHostIndex + 0, 1 and 2.
    const int32_t index = description.mHostIndex + offset;
    const A_long count = InData()->num_params;
    // A null array, an index at or past num_params, or a null record all throw.
    if (!params || index >= count || !params[index]) {
        NQ_THROW("Host parameter {} of \"{}\" is not among the {} parameters of this call", index,
                 description.mFullName, count);
    }
    return *params[index];
}

std::optional<int> IntFromHostAE(const ParameterDescription& description, const PF_ParamDef& def) {
    if (description.mControl != ParameterControlType::IntSlider) {
        return std::nullopt;
    }
    return def.u.sd.value;
}

std::optional<double> DoubleFromHostAE(const ParameterDescription& description, const PF_ParamDef& def) {
    switch (description.mControl) {
    case ParameterControlType::FloatSlider:
        // The DisplayPercent flag is handed to the slider conversion.
        return FloatSliderFromHostAE(def.u.fs_d, description.HasFlag(ParameterFlag::DisplayPercent));
    case ParameterControlType::Angle: return AngleFromHostAE(def.u.ad);
    default: return std::nullopt;
    }
}

std::optional<glm::vec2> Vec2FromHostAE(const ParameterDescription& description, const PF_ParamDef& def) {
    if (description.mControl != ParameterControlType::Point2) {
        return std::nullopt;
    }
    // The point is converted with the host's inverse point scale.
    return PointFromHostAE(def.u.td, AEGetDVecParamInvScale());
}

std::optional<glm::vec3> Vec3FromHostAE(const ParameterDescription& description, const ParamFetchAE& fetch) {
    switch (description.mControl) {
    case ParameterControlType::Angle3D:
        // Each angle comes from its own record and is narrowed to float.
        return glm::vec3(static_cast<float>(AngleFromHostAE(fetch(0).u.ad)),
                         static_cast<float>(AngleFromHostAE(fetch(1).u.ad)),
                         static_cast<float>(AngleFromHostAE(fetch(2).u.ad)));
    case ParameterControlType::Color: return ColorFromHostAE(fetch(0).u.cd);
    case ParameterControlType::Point3: return Point3FromHostAE(fetch(0).u.point3d_d, AEGetDVecParamInvScale());
    default: return std::nullopt;
    }
}

std::optional<bool> BoolFromHostAE(const ParameterDescription& description, const PF_ParamDef& def) {
    if (description.mControl != ParameterControlType::Checkbox) {
        return std::nullopt;
    }
    return CheckboxFromHostAE(def.u.bd);
}

std::optional<int> PopupFromHostAE(const ParameterDescription& description, const PF_ParamDef& def) {
    if (description.mControl != ParameterControlType::Popup) {
        return std::nullopt;
    }
    return nq::PopupFromHostAE(def.u.pd);
}

bool IsLayerControlAE(const ParameterDescription& description) {
    switch (description.mControl) {
    case ParameterControlType::FilePath:
    case ParameterControlType::Clip:
    case ParameterControlType::SourceClip: return true;
    default: return false;
    }
}

VectorPath2DQueryPtr MaskPathsAE(std::unique_ptr<AEGP::Suites>& suites, const Time& time) {
    // The suites object is made once and kept by the caller, and the query refers to it, so it
    // must outlive the query.
    if (!suites) {
        suites = std::make_unique<AEGP::Suites>();
    }
    return VectorPath2DQueryPtr(new VectorPath2DQueryAE(*suites, time), [](VectorPath2DQuery* query) { delete query; });
}

namespace {

// The handle holds the value object itself; it is locked while the object is
// used and unlocked on every way out.
class LockedCustomValue {
public:
    LockedCustomValue(const ParameterDescription& description, PF_Handle handle) : mHandle(handle) {
        void* memory = handle::Lock(handle);
        if (!memory) {
            NQ_THROW("Parameter \"{}\" has no value handle", description.mFullName);
        }
        // The handle memory starts with the CustomBase, which MakeHandle in the arbitrary-data
        // handler checks when it creates a value.
        mValue = static_cast<CustomBase*>(memory);
    }
    ~LockedCustomValue() { handle::Unlock(mHandle); }
    LockedCustomValue(const LockedCustomValue&) = delete;
    LockedCustomValue& operator=(const LockedCustomValue&) = delete;

    CustomBase& Get() { return *mValue; }

private:
    PF_Handle mHandle;
    CustomBase* mValue = nullptr;
};

}  // namespace

std::string CustomFromHostAE(const ParameterDescription& description, const PF_ParamDef& def) {
    LockedCustomValue value(description, def.u.arb_d.value);
    return value.Get().ToJSON();
}

void CustomToHostAE(const ParameterDescription& description, PF_ParamDef& def, const std::string& json) {
    LockedCustomValue value(description, def.u.arb_d.value);
    // FromJSON replaces the value in place inside the handle.
    value.Get().FromJSON(json);
}

}  // namespace nq::detail
