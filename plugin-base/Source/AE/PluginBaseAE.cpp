#include <PluginBase/AE/PluginBaseAE.h>

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/AE/VersionAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/Custom/AE/InteractEventsAE.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/UtfText.h>

namespace nq {

namespace {

// The bytes of a settings file's path a message keeps at least, however
// long the reason after it: with the message's own text they leave 98 bytes
// of the reason in view, enough for where a parser stopped or the sizes of
// a file too large.
constexpr size_t kSettingsPathBytes = 96;

// A damaged settings file is kept out of the settings and left as it was;
// the user is told which one, so that it can be mended or removed. A long
// path is shortened in its middle, so that the reason stays in view.
void ReportUnreadableSettings(const PersistentJsonData& settings) {
    constexpr std::string_view kBefore = "The settings file ";
    constexpr std::string_view kBetween = " could not be read and was left unchanged: ";
    for (const PersistentJsonData::UnreadableFile& file : settings.GetUnreadableFiles()) {
        const std::string path = NameWithinHostMessage(
            PathToUtf8(file.mPath), kBefore.size() + kBetween.size() + file.mError.size(), kSettingsPathBytes);
        ReportErrorAE(fmt::format("{}{}{}{}", kBefore, path, kBetween, file.mError));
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
