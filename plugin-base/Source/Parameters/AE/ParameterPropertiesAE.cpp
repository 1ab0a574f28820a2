#include <PluginBase/Parameters/AE/ParameterPropertiesAE.h>

#include "HostValuesAE.h"

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

namespace nq {

using namespace detail;

namespace {

[[noreturn]] void ThrowStreamsUnavailable(const ParameterDescription& description) {
    NQ_THROW("The stream of parameter \"{}\" cannot be reached: the project-object wrappers are not built in",
             description.mFullName);
}

}  // namespace

ParameterPropertiesAE::ParameterPropertiesAE(const ParametersManagerBase& manager, PF_ParamDef** params)
    : ParameterProperties(manager), mParams(params) {}

ParameterPropertiesAE::~ParameterPropertiesAE() = default;

bool ParameterPropertiesAE::DoIsVisible(const ParameterDescription& description) {
    ThrowStreamsUnavailable(description);
}

void ParameterPropertiesAE::DoShow(const ParameterDescription& description, bool) {
    ThrowStreamsUnavailable(description);
}

bool ParameterPropertiesAE::DoIsEnabled(const ParameterDescription& description) {
    return (HostParamAE(mParams, description).ui_flags & PF_PUI_DISABLED) == 0;
}

void ParameterPropertiesAE::DoEnable(const ParameterDescription& description, bool enabled) {
    const PF_ParamDef& current = HostParamAE(mParams, description);
    if (((current.ui_flags & PF_PUI_DISABLED) == 0) == enabled) {
        return;
    }
    PF_ParamDef def = current;
    if (enabled) {
        def.ui_flags &= ~PF_PUI_DISABLED;
    } else {
        def.ui_flags |= PF_PUI_DISABLED;
    }
    def.flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
    const PF_ParamIndex parameterIndex = description.mHostIndex;
    const PF_Err err = AEGPSuites().ParamUtilsSuite3()->PF_UpdateParamUI(InData()->effect_ref, parameterIndex, &def);
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err,
                      "Failed to call AEGPSuites().ParamUtilsSuite3()->PF_UpdateParamUI( InData()->effect_ref, "
                      "parameterIndex, &def)");
    }
    mChanged = true;
}

std::string ParameterPropertiesAE::DoGetLabel(const ParameterDescription& description) {
    ThrowStreamsUnavailable(description);
}

void ParameterPropertiesAE::DoSetLabel(const ParameterDescription& description, const std::string&) {
    ThrowStreamsUnavailable(description);
}

}  // namespace nq
