#include <PluginBase/AE/PluginBaseAE.h>

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/AE/VersionAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/Custom/AE/InteractEventsAE.h>
#include <PluginBase/PluginBase.h>

namespace nq {

namespace {

// A damaged settings file is kept out of the settings and left as it was;
// the user is told which one, so that it can be mended or removed.
void ReportUnreadableSettings(const PersistentJsonData& settings) {
    for (const PersistentJsonData::UnreadableFile& file : settings.GetUnreadableFiles()) {
        ReportErrorAE(fmt::format("The settings file {} could not be read and was left unchanged: {}",
                                  file.mPath.string(), file.mError));
    }
}

}  // namespace

void PluginBaseAE::Init() {
    InitCommon([](const std::string& text) { ReportErrorAE(text); });

    if (InData()->appl_id != PF_APPL_ID_PREMIERE) {
        const A_Err err = nq::AEGPSuites().UtilitySuite3()->AEGP_RegisterWithAEGP(nullptr, GetPluginName(), &mPluginAEID);
        if (err != A_Err_NONE) {
            NQ_THROW_CODE(err, "Failed to call nq::AEGPSuites().UtilitySuite3()->AEGP_RegisterWithAEGP( nullptr, "
                               "GetPluginName(), &mPluginAEID)");
        }
    }

    PF_OutData* out = OutData();
    out->my_version = kHostVersion;
    out->out_flags = GetOutFlags();
    out->out_flags2 = GetOutFlags2();

    // Last, so that the output flags set above keep the report's
    // display-message flag.
    ReportUnreadableSettings(*mPersistentJsonData);
}

void PluginBaseAE::Event(PF_ParamDef* params[], PF_EventExtra* extra) {
    if (ParametersManagerBase* manager = GetParametersManager()) {
        ProcessInteractEventAE(*manager, params, extra);
    }
}

void PluginBaseAE::ArbitraryCallback(PF_ArbParamsExtra* extra) {
    if (extra == nullptr) {
        NQ_THROW("The arbitrary-data callback arrived without its record");
    }
    ArbHandlerBaseAE::HandleArbitraryCallback(*extra);
}

}  // namespace nq
