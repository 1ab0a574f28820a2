/*
 * Reads and changes three display properties of a host parameter: whether it is hidden, whether it
 * is disabled, and its label. Visibility and label go through the parameter's effect stream. That
 * stream is looked up again on every call through a new set of AEGP suites. The enabled state is
 * read from the parameter record array given at construction and written back with
 * PF_UpdateParamUI. Each setter first compares the requested state with the current one and
 * returns without a host call when they match. Only an actual change sets mChanged.
 */
#include <PluginBase/Parameters/AE/ParameterPropertiesAE.h>

#include "HostValuesAE.h"

#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/AE/AEGPStreams.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

namespace nq {

using namespace detail;

namespace {

// The effect stream of a description's host parameter, through a fresh
// AEGP context of the running call.
template <typename F>
auto WithStream(const ParameterDescription& description, F&& f) {
    // Runs before any suite or stream is acquired, so a description that fails this check reaches
    // no host call.
    RequireHostIndexAE(description);
    AEGP::Suites suites;
    AEGP::Effect effect = suites.GetEffect();
    // The stream is a local, so it exists only while f runs and the caller never holds it.
    AEGP::Stream stream = effect.GetNewEffectStreamByIndex(description.mHostIndex);
    return f(stream);
}

// Hidden means the HIDDEN bit is set in the stream's dynamic flags.
bool IsHidden(const AEGP::Stream& stream) { return (stream.GetDynamicStreamFlags() & AEGP_DynStreamFlag_HIDDEN) != 0; }

}  // namespace

ParameterPropertiesAE::ParameterPropertiesAE(const ParametersManagerBase& manager, PF_ParamDef** params)
    : ParameterProperties(manager), mParams(params) {}

ParameterPropertiesAE::~ParameterPropertiesAE() = default;

bool ParameterPropertiesAE::DoIsVisible(const ParameterDescription& description) {
    return WithStream(description, [](AEGP::Stream& stream) { return !IsHidden(stream); });
}

void ParameterPropertiesAE::DoShow(const ParameterDescription& description, bool visible) {
    WithStream(description, [&](AEGP::Stream& stream) {
        // This compares the requested state with the current one. For example, visible=true on a
        // stream that is not hidden gives false == false, so the method returns without writing
        // and mChanged stays unchanged.
        if (IsHidden(stream) == !visible) {
            return;
        }
        // The HIDDEN bit is written as the opposite of the requested visibility.
        stream.SetDynamicStreamFlag(AEGP_DynStreamFlag_HIDDEN, false, !visible);
        mChanged = true;
    });
}

bool ParameterPropertiesAE::DoIsEnabled(const ParameterDescription& description) {
    return (HostParamAE(mParams, description).ui_flags & PF_PUI_DISABLED) == 0;
}

void ParameterPropertiesAE::DoEnable(const ParameterDescription& description, bool enabled) {
    const PF_ParamDef& current = HostParamAE(mParams, description);
    // This uses the same no-op test as DoShow: enabled is true exactly when the DISABLED bit is
    // clear.
    if (((current.ui_flags & PF_PUI_DISABLED) == 0) == enabled) {
        return;
    }
    // The host's record is bound as const, so the change is made on a local copy and handed to
    // PF_UpdateParamUI.
    PF_ParamDef def = current;
    if (enabled) {
        def.ui_flags &= ~PF_PUI_DISABLED;
    } else {
        def.ui_flags |= PF_PUI_DISABLED;
    }
    def.flags |= PF_ParamFlag_COLLAPSE_TWIRLY;
    const PF_ParamIndex parameterIndex = description.mHostIndex;
    const PF_Err err = AEGPSuites().ParamUtilsSuite3()->PF_UpdateParamUI(InData()->effect_ref, parameterIndex, &def);
    // On failure this throws before mChanged is set, so a failed update is never counted as a
    // change.
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err,
                      "Failed to call AEGPSuites().ParamUtilsSuite3()->PF_UpdateParamUI( InData()->effect_ref, "
                      "parameterIndex, &def)");
    }
    mChanged = true;
}

std::string ParameterPropertiesAE::DoGetLabel(const ParameterDescription& description) {
    return WithStream(description, [](AEGP::Stream& stream) { return stream.GetStreamName(); });
}

void ParameterPropertiesAE::DoSetLabel(const ParameterDescription& description, const std::string& label) {
    WithStream(description, [&](AEGP::Stream& stream) {
        // When the name already matches, the method returns without renaming the stream or setting
        // mChanged.
        if (stream.GetStreamName() == label) {
            return;
        }
        stream.SetStreamName(label);
        mChanged = true;
    });
}

}  // namespace nq
