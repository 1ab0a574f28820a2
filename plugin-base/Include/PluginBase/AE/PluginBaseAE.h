#pragma once

// The host side of the plug-in base: the operations EffectMain dispatches the
// host's commands to. Each is called inside a host call (the call's thread
// context is in place); failures are thrown and become the command's result.

#include <PluginBase/LightInfo.h>
#include <PluginBase/PluginBaseCommon.h>

#include <AE_Effect.h>
#include <AE_EffectUI.h>
#include <AE_GeneralPlug.h>

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

namespace nq {

class PluginBaseAE : public PluginBaseCommon {
public:
    // Global setup: the common part (registries, settings, parameter
    // manager, render), then, unless the host is Premiere Pro, registration
    // with the host's AEGP layer (mPluginAEID), then the version and the
    // output flags in out_data. Settings files that could not be read are
    // reported in the host's message.
    void Init() override;

    // Host output flags reported at global setup and stored in the PiPL.
    virtual A_long GetOutFlags() const { return 0; }
    virtual A_long GetOutFlags2() const { return 0; }

    // GLOBAL_SETUP, after the global data holding this object was made: Init.
    virtual void GlobalSetup() { Init(); }
    // PARAMS_SETUP.
    virtual void ParamsSetup() {}
    virtual void UserChangedParam(PF_ParamDef* params[], const PF_UserChangedParamExtra* extra) {}
    virtual void UpdateParamsUI(PF_ParamDef* params[]) {}
    virtual void Event(PF_ParamDef* params[], PF_EventExtra* extra) {}
    // ARBITRARY_CALLBACK: the handler of the custom value type the
    // parameter was defined with (nq::ArbHandlerBaseAE).
    virtual void ArbitraryCallback(PF_ArbParamsExtra* extra);
    // GLOBAL_SETDOWN: Shutdown; the object is destroyed right after.
    virtual void GlobalSetdown() { Shutdown(); }
    virtual void SequenceSetup() {}
    virtual void SequenceSetdown() {}
    virtual void GetFlattenedSequenceData() {}
    virtual void SequenceFlatten() {}
    virtual void SequenceResetup() {}
    virtual void PreRender(PF_PreRenderExtra* extra) {}
    virtual void SmartRender(PF_SmartRenderExtra* extra) {}

    // --- Host services (PluginBaseAEServices.cpp) ----------------------------
    // Each needs a running host call.

    struct CompSize {
        int32_t width = 0;
        int32_t height = 0;
    };
    struct Downsample {
        float x = 1.0f;
        float y = 1.0f;
    };

    // Lights of the effect's composition at the call's time (SceneAE.h).
    virtual std::vector<LightInfo> GetLights();
    // Size of the composition that holds the effect's layer.
    virtual CompSize GetCompSize();
    virtual Downsample GetDownsample();
    // Writes at most 255 characters into the call's host message while it is
    // still empty; unlike an error report it does not ask the host to show
    // it as an error.
    virtual void SetReturnMessage(const std::string& text);
    // Shows the text read-only in a modal script dialog; nothing when the
    // host cannot run scripts now.
    virtual void ShowTextDialog(const std::string& text, const std::string& title);
    virtual void StartUndoGroup(const std::string& name);
    virtual void EndUndoGroup();
    // The host's answer unchanged (517 when the user interrupts).
    virtual int32_t ReportProgress(int32_t count, int32_t total);
    // The host's colour picker on red, green, blue, alpha; the given colour
    // when the user cancels.
    virtual glm::vec4 ColorPickerDialog(const glm::vec4& color, const std::string& title);

    AEGP_PluginID GetPluginAEID() const { return mPluginAEID; }

protected:
    AEGP_PluginID mPluginAEID = 0;
};

}  // namespace nq
