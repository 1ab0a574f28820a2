#include <PluginBase/AE/EffectMainAE.h>

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/HandleAE.h>
#include <PluginBase/AE/RunningPluginAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/ErrorReport.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/Custom/ColorPicker.h>
#include <PluginBase/Parameters/Custom/FrameworkEditorsUI.h>
#include <PluginBase/PluginBase.h>

#include <cstring>
#include <new>
#include <optional>

namespace nq {

namespace {

// The record in the global-data handle.
PluginOwner* GlobalRecord(PF_Handle globalData) {
    return globalData != nullptr && *globalData != nullptr ? static_cast<PluginOwner*>(*globalData) : nullptr;
}

// Destroys the plug-in object and the record, then disposes of the handle.
void DestroyGlobalData(PF_Handle globalData) {
    if (globalData == nullptr) {
        return;
    }
    auto* record = static_cast<PluginOwner*>(handle::Lock(globalData));
    record->reset();
    record->~PluginOwner();
    handle::Unlock(globalData);
    handle::Dispose(globalData);
}

// Global setup step one: the handle holding the new plug-in object. A failure
// leaves nothing behind.
PF_Handle CreateGlobalData() {
    PF_Handle globalData = handle::New(sizeof(PluginOwner));
    try {
        void* block = handle::Lock(globalData);
        std::memset(block, 0, sizeof(PluginOwner));
        auto* record = new (block) PluginOwner();
        try {
            *record = CreatePlugin();
        } catch (...) {
            record->~PluginOwner();
            handle::Unlock(globalData);
            throw;
        }
        handle::Unlock(globalData);
    } catch (...) {
        handle::Dispose(globalData);
        throw;
    }
    return globalData;
}

PluginBase& PluginFor(PF_Cmd cmd) {
    const PF_InData* in = InData();
    const PluginOwner* record = GlobalRecord(in->global_data);
    if (record == nullptr || !*record) {
        NQ_THROW("Command {} arrived without a plug-in object: global setup has not run or has failed", cmd);
    }
    return **record;
}

void GlobalSetup(PF_InData* in_data, PF_OutData* out_data) {
    // What the layers below the host bridge report (the render's release
    // steps and queue callbacks) goes into the running host call's message.
    SetErrorReporter(&ReportErrorAE);
    PF_Handle globalData = CreateGlobalData();
    out_data->global_data = globalData;
    in_data->global_data = globalData;
    try {
        PluginFor(PF_Cmd_GLOBAL_SETUP).GlobalSetup();
    } catch (...) {
        // The host gets no global data from a failed setup: nothing of the
        // half-built plug-in may stay behind.
        in_data->global_data = nullptr;
        out_data->global_data = nullptr;
        try {
            DestroyGlobalData(globalData);
        } catch (...) {
        }
        throw;
    }
    in_data->global_data = nullptr;
}

void GlobalSetdown(PF_InData* in_data, PF_OutData* out_data) {
    PluginBase& plugin = PluginFor(PF_Cmd_GLOBAL_SETDOWN);
    PF_Handle globalData = in_data->global_data;
    // The object and the handle go even when the plug-in's setdown fails:
    // the host calls nothing after global setdown.
    try {
        plugin.GlobalSetdown();
    } catch (...) {
        try {
            DestroyGlobalData(globalData);
        } catch (...) {
        }
        throw;
    }
    DestroyGlobalData(globalData);
}

void Dispatch(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], void* extra) {
    switch (cmd) {
    case PF_Cmd_GLOBAL_SETUP: GlobalSetup(in_data, out_data); break;
    case PF_Cmd_GLOBAL_SETDOWN: GlobalSetdown(in_data, out_data); break;
    case PF_Cmd_PARAMS_SETUP: PluginFor(cmd).ParamsSetup(); break;
    case PF_Cmd_SEQUENCE_SETUP: PluginFor(cmd).SequenceSetup(); break;
    case PF_Cmd_SEQUENCE_RESETUP: PluginFor(cmd).SequenceResetup(); break;
    case PF_Cmd_SEQUENCE_FLATTEN: PluginFor(cmd).SequenceFlatten(); break;
    case PF_Cmd_SEQUENCE_SETDOWN: PluginFor(cmd).SequenceSetdown(); break;
    case PF_Cmd_USER_CHANGED_PARAM:
        PluginFor(cmd).UserChangedParam(params, static_cast<const PF_UserChangedParamExtra*>(extra));
        break;
    case PF_Cmd_UPDATE_PARAMS_UI: PluginFor(cmd).UpdateParamsUI(params); break;
    case PF_Cmd_EVENT: PluginFor(cmd).Event(params, static_cast<PF_EventExtra*>(extra)); break;
    case PF_Cmd_ARBITRARY_CALLBACK: PluginFor(cmd).ArbitraryCallback(static_cast<PF_ArbParamsExtra*>(extra)); break;
    case PF_Cmd_SMART_PRE_RENDER: PluginFor(cmd).PreRender(static_cast<PF_PreRenderExtra*>(extra)); break;
    case PF_Cmd_SMART_RENDER:
        SetSmartRenderExtraAE(static_cast<PF_SmartRenderExtra*>(extra));
        PluginFor(cmd).SmartRender(static_cast<PF_SmartRenderExtra*>(extra));
        break;
    case PF_Cmd_GET_FLATTENED_SEQUENCE_DATA: PluginFor(cmd).GetFlattenedSequenceData(); break;
    default: break;  // every other command needs nothing of the plug-in
    }
}

}  // namespace

PluginBase* GetPlugin() {
    const PF_InData* in = InData();
    const PluginOwner* record = GlobalRecord(in->global_data);
    if (record == nullptr || !*record) {
        NQ_THROW("No plug-in object in the global data: global setup has not run or has failed");
    }
    return record->get();
}

namespace {

// The running plug-in for the host objects and parameters below the bridge;
// installed when this file is linked in, as every program that has a plug-in
// object does (GetPlugin lives here).
[[maybe_unused]] const bool kRunningPluginHooksInstalled = [] {
    RunningPluginHooksAE hooks;
    hooks.pluginId = [] { return GetPlugin()->GetPluginAEID(); };
    hooks.setReturnMessage = [](const std::string& text) { GetPlugin()->SetReturnMessage(text); };
    hooks.importFolderName = [] { return GetPlugin()->GetImportFolderName(); };
    SetRunningPluginHooksAE(hooks);
    return true;
}();

// The framework's editors, for the parameters that ask for them, and the
// host's colour picker they open.
[[maybe_unused]] const bool kFrameworkEditorsRegistered = [] {
    RegisterFrameworkEditors();
    SetInteractColorPicker(
        [](const glm::vec4& color, const std::string& title) { return GetPlugin()->ColorPickerDialog(color, title); });
    return true;
}();

}  // namespace

}  // namespace nq

PF_Err EffectMain(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[], PF_LayerDef* output,
                  void* extra) {
    if (in_data == nullptr || out_data == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    std::optional<nq::ThreadContextAE> context;
    try {
        context.emplace(cmd, in_data, out_data, params, extra);
    } catch (...) {
        return PF_Err_OUT_OF_MEMORY;
    }
    return nq::GuardAE([&] { nq::Dispatch(cmd, in_data, out_data, params, extra); });
}
