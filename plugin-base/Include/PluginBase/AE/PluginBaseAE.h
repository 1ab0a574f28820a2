#pragma once

// The host side of the plug-in base: the operations EffectMain dispatches the
// host's commands to. Each is called inside a host call (the call's thread
// context is in place); failures are thrown and become the command's result.

#include <PluginBase/CameraInfo.h>
#include <PluginBase/LightInfo.h>
#include <PluginBase/Parameters/SpatialValues.h>
#include <PluginBase/PluginBaseCommon.h>

#include <AE_Effect.h>
#include <AE_EffectUI.h>
#include <AE_GeneralPlug.h>

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec4.hpp>
#include <nlohmann/json_fwd.hpp>

namespace nq {

class ParameterCurrentValueGetter;
class ParameterTemporalValueGetter;
class ParameterValueSetter;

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
    // PARAMS_SETUP: every parameter of the manager's descriptions is
    // defined with the visibility, enabled state and labels its UI rules
    // give for the defaults. Nothing without a parameters manager.
    virtual void ParamsSetup();
    // USER_CHANGED_PARAM: the change handler of the description behind the
    // host parameter extra->param_index, with a getter and a setter over the
    // call's parameters.
    virtual void UserChangedParam(PF_ParamDef* params[], const PF_UserChangedParamExtra* extra);
    // UPDATE_PARAMS_UI: the manager's UI rules over the call's parameters;
    // out_data gets PF_OutFlag_REFRESH_UI when a rule changed a parameter's
    // visibility, enabled state or label. Nothing without a manager.
    virtual void UpdateParamsUI(PF_ParamDef* params[]);
    // EVENT: the custom-UI event goes to the interacts of the effect panel
    // or of the composition or layer window (nq::ProcessInteractEventAE)
    // with the parameters manager. Without a manager nothing is handled.
    virtual void Event(PF_ParamDef* params[], PF_EventExtra* extra);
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
    // SMART_PRE_RENDER: the output rectangle and the input checkouts of one
    // frame, with the pre-render data the host hands back to SmartRender.
    virtual void PreRender(PF_PreRenderExtra* extra);
    // SMART_RENDER: the render state, the inputs, and the output drawn in
    // tiles on the calling thread's render context.
    virtual void SmartRender(PF_SmartRenderExtra* extra);

    // --- Parameter values (PluginBaseAEParameters.cpp) ------------------------
    // Each needs a running host call and the parameters manager; all use the
    // composition's spatial values (GetCompSpatialValues). Getters and
    // setters over the call's parameters are valid only during the call.

    // {"id", "value"} of each parameter of the group walk from start (-1:
    // every parameter), read from the call's parameters.
    virtual nlohmann::json GetParameterValuesJSON(int32_t start);
    // A reader at any time (parameter checkout).
    virtual Owner<ParameterTemporalValueGetter> CreateTemporalValueGetter();
    // A reader at the call's current time, through a temporal getter.
    virtual Owner<ParameterCurrentValueGetter> CreateCurrentValueGetterAtTime();
    // A writer into the call's parameters.
    virtual Owner<ParameterValueSetter> CreateValueSetter();
    // Writes the defaults of the group walk from start into the call's
    // parameters.
    virtual void ResetParametersToDefaults(int32_t start);
    // Applies an array as GetParameterValuesJSON gives it; unknown ids are
    // passed over.
    virtual void SetParameterValuesFromJSON(const nlohmann::json& values);

    // --- Camera (SceneAE.cpp) -------------------------------------------------

    struct ClipPlanes {
        float mNear = 0.0f;
        float mFar = 0.0f;
    };
    // The composition camera at the call's time (ReadCompCameraAE) with the
    // effect's clip planes and anti-aliasing switch.
    CameraInfo GetCamera(ParameterCurrentValueGetter& getter, ParameterTemporalValueGetter& temporalGetter) override;
    // Hooks: the effect's near and far planes (the base has none to give
    // and fails) and its anti-aliasing switch (off in the base).
    virtual ClipPlanes GetClipPlanes(ParameterCurrentValueGetter& getter,
                                     ParameterTemporalValueGetter& temporalGetter);
    bool IsAntiAliasingEnabled(ParameterCurrentValueGetter& getter,
                               ParameterTemporalValueGetter& temporalGetter) override;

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
    std::vector<LightInfo> GetLights() override;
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

    // The spatial values of the composition that holds the effect's layer:
    // absolute scaling off, relative scales 1 / width, 1 / height and
    // 1 / height (GetCompSize).
    SpatialValues GetCompSpatialValues();

protected:
    // The parameters manager; when there is none, fails in the name of the
    // calling function, naming the operation.
    ParametersManagerBase& GetParametersManagerOrThrow(const char* function, const char* operation) const;

    AEGP_PluginID mPluginAEID = 0;
};

}  // namespace nq
