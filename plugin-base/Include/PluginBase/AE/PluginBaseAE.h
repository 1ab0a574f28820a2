#pragma once

// The host side of the plug-in base: the operations EffectMain dispatches the
// host's commands to. Each is called inside a host call (the call's thread
// context is in place); failures are thrown and become the command's result.

#include <PluginBase/PluginBaseCommon.h>

#include <AE_Effect.h>
#include <AE_EffectUI.h>

namespace nq {

class PluginBaseAE : public PluginBaseCommon {
public:
    // GLOBAL_SETUP, after the global data holding this object was made.
    virtual void GlobalSetup() {}
    // GLOBAL_SETDOWN; the object is destroyed right after.
    virtual void GlobalSetdown() {}
    virtual void ParamsSetup() {}
    virtual void SequenceSetup() {}
    virtual void SequenceResetup() {}
    virtual void SequenceFlatten() {}
    virtual void SequenceSetdown() {}
    virtual void GetFlattenedSequenceData() {}
    virtual void UserChangedParam(PF_ParamDef* params[], const PF_UserChangedParamExtra* extra) {}
    virtual void UpdateParamsUI(PF_ParamDef* params[]) {}
    virtual void Event(PF_ParamDef* params[], PF_EventExtra* extra) {}
    virtual void ArbitraryCallback(PF_ArbParamsExtra* extra) {}
    virtual void PreRender(PF_PreRenderExtra* extra) {}
    virtual void SmartRender(PF_SmartRenderExtra* extra) {}

    // Host output flags reported at global setup and stored in the PiPL.
    virtual A_long GetOutFlags() const { return 0; }
    virtual A_long GetOutFlags2() const { return 0; }
};

}  // namespace nq
