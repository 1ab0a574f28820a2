/*
 * Implements the effect-facing interface suite and the utility suite over the shared project
 * model. Each entry hands its work to ProjectCall, so it runs under the model lock and fails when
 * no model is live. Inside that call, each entry checks its output pointers and model lookups
 * before it writes anything. RegisterInterfaceSuites builds static function tables and registers
 * them by suite name and version, and utility versions 5 and 6 share the same undo and script
 * functions. EndUndoGroup fails and records a misuse when the model reports no open group, so
 * callers are expected to pair it with StartUndoGroup.
 */
#include "ProjectSuitesCommon.h"

#include <NqHost/ScriptHost.h>

#include <AE_AppSuite.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// The effect-facing interface suite and the utility suites: undo groups,
// scripts and plug-in registration.

namespace nq::host {

namespace {

using namespace detail;

// --- PF Interface --------------------------------------------------------------

A_Err GetEffectLayer(PF_ProgPtr effect_ref, AEGP_LayerH* layerPH) {
    // The layer lookup runs before the pointer check, so both an effect with no layer and a null
    // output give kBadParam.
    return ProjectCall("AEGP_GetEffectLayer", [&](ProjectModel& model) -> A_Err {
        ProjectLayer* layer = model.FindEffectLayer(effect_ref);
        if (layerPH == nullptr || layer == nullptr) {
            return kBadParam;
        }
        *layerPH = H(layer);
        return A_Err_NONE;
    });
}

A_Err GetNewEffectForEffect(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effectPH) {
    // The plug-in's request is noted before any check, so a call that then fails with kBadParam is
    // still recorded.
    return ProjectCall("AEGP_GetNewEffectForEffect", [&](ProjectModel& model) -> A_Err {
        model.NoteEffectRequest(aegp_plugin_id);
        if (effectPH == nullptr || model.FindEffect(effect_ref) == nullptr) {
            return kBadParam;
        }
        *effectPH = model.NewEffectRef(effect_ref);
        return A_Err_NONE;
    });
}

A_Err ConvertEffectToCompTime(PF_ProgPtr effect_ref, A_long what_timeL, A_u_long time_scaleLu, A_Time* comp_timePT) {
    return ProjectCall("AEGP_ConvertEffectToCompTime", [&](ProjectModel& model) -> A_Err {
        // Only checks that the effect sits on some layer; the time passes through unchanged, so 30
        // at scale 24 comes back as {30, 24}.
        if (comp_timePT == nullptr || model.FindEffectLayer(effect_ref) == nullptr) {
            return kBadParam;
        }
        // Layers start at composition time 0: layer time is composition time.
        *comp_timePT = {what_timeL, time_scaleLu};
        return A_Err_NONE;
    });
}

A_Err GetEffectCamera(PF_ProgPtr effect_ref, const A_Time* comp_timePT, AEGP_LayerH* camera_layerPH) {
    return ProjectCall("AEGP_GetEffectCamera", [&](ProjectModel& model) -> A_Err {
        ProjectLayer* layer = model.FindEffectLayer(effect_ref);
        if (comp_timePT == nullptr || camera_layerPH == nullptr || layer == nullptr) {
            return kBadParam;
        }
        *camera_layerPH = nullptr;
        // The output was cleared first, so a composition with no camera active at t still succeeds
        // with a null handle; otherwise the first active camera in the composition's layer order
        // wins.
        const double t = Seconds(*comp_timePT);
        for (auto& candidate : layer->comp->layers) {
            if (candidate->objectType == AEGP_ObjectType_CAMERA && IsActiveAt(*candidate, t)) {
                *camera_layerPH = H(candidate.get());
                break;
            }
        }
        return A_Err_NONE;
    });
}

// --- Utility ---------------------------------------------------------------------

A_Err StartUndoGroup(const A_char* undo_nameZ) {
    return ProjectCall("AEGP_StartUndoGroup", [&](ProjectModel& model) -> A_Err {
        // A null name fails; any other name goes to the model as given.
        if (undo_nameZ == nullptr) {
            return kBadParam;
        }
        model.StartUndoGroup(undo_nameZ);
        return A_Err_NONE;
    });
}

A_Err EndUndoGroup() {
    return ProjectCall("AEGP_EndUndoGroup", [&](ProjectModel& model) -> A_Err {
        // The model reports whether a group was open; ending without one is recorded as misuse and
        // returns kFailed.
        if (!model.EndUndoGroup()) {
            model.NoteMisuse("AEGP_EndUndoGroup without an open undo group");
            return kFailed;
        }
        return A_Err_NONE;
    });
}

A_Err ExecuteScript(AEGP_PluginID, const A_char* scriptZ, A_Boolean, AEGP_MemHandle* resultPH0,
                    AEGP_MemHandle* error_stringPH0) {
    return ProjectCall("AEGP_ExecuteScript", [&](ProjectModel& model) -> A_Err {
        if (scriptZ == nullptr) {
            return kBadParam;
        }
        // With scripting unavailable the call fails before running anything and leaves both
        // outputs untouched.
        if (!model.Scripts().IsAvailable()) {
            return kFailed;
        }
        // A successful run writes to resultPH0 and a failed one to error_stringPH0; either may be
        // null, in which case nothing is written but the return code still reflects the run.
        const ScriptResult result = model.Scripts().Run(scriptZ);
        const std::string& text = result.ok ? result.value : result.error;
        AEGP_MemHandle* out = result.ok ? resultPH0 : error_stringPH0;
        const auto raw = model.Scripts().TakeRawResult();
        // Raw result bytes are copied as they are only for a successful run; otherwise the text is
        // copied with its terminating NUL, so an error text of "abc" gives a 4-byte handle.
        if (out != nullptr && result.ok && raw) {
            *out = model.NewMemHandle(raw->data(), raw->size());
        } else if (out != nullptr) {
            *out = model.NewMemHandle(text.c_str(), text.size() + 1);
        }
        // A failed script returns kFailed even when its error text was delivered.
        return result.ok ? A_Err_NONE : kFailed;
    });
}

A_Err RegisterWithAEGP(AEGP_GlobalRefcon, const A_char* plugin_nameZ, AEGP_PluginID* plugin_id) {
    // The global refcon is ignored; the model assigns the plug-in ID from the name.
    return ProjectCall("AEGP_RegisterWithAEGP", [&](ProjectModel& model) -> A_Err {
        if (plugin_nameZ == nullptr || plugin_id == nullptr) {
            return kBadParam;
        }
        *plugin_id = model.RegisterPlugin(plugin_nameZ);
        return A_Err_NONE;
    });
}

A_Err IsScriptingAvailable(A_Boolean* outAvailablePB) {
    return ProjectCall("AEGP_IsScriptingAvailable", [&](ProjectModel& model) -> A_Err {
        if (outAvailablePB == nullptr) {
            return kBadParam;
        }
        *outAvailablePB = model.Scripts().IsAvailable() ? TRUE : FALSE;
        return A_Err_NONE;
    });
}

}  // namespace

void RegisterInterfaceSuites(SuiteRegistry& suites) {
    // The tables are static, so the pointers handed to Register stay valid for the rest of the
    // program; utility version 3 carries only registration, and version 6 adds the scripting query
    // to version 5.
    static const AEGP_PFInterfaceSuite1 pfInterface{GetEffectLayer, GetNewEffectForEffect, ConvertEffectToCompTime,
                                                    GetEffectCamera};
    static const AEGP_UtilitySuite3 utility3{RegisterWithAEGP};
    static const AEGP_UtilitySuite5 utility5{StartUndoGroup, EndUndoGroup, ExecuteScript};
    static const AEGP_UtilitySuite6 utility6{StartUndoGroup, EndUndoGroup, ExecuteScript, IsScriptingAvailable};

    suites.Register(kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &pfInterface);
    suites.Register(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3, &utility3);
    suites.Register(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, &utility5);
    suites.Register(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6, &utility6);
}

}  // namespace nq::host
