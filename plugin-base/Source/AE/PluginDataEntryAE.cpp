/*
 * Hands the host this effect's registration data in one callback: name, match name, category,
 * entry-point name, kind, version numbers and reserved PiPL info. The strings come from the
 * plug-in's own getters.
 */
#include <PluginBase/AE/EffectMainAE.h>

#include <PluginBase/AE/PiPLAE.h>
#include <PluginBase/PluginBase.h>

PF_Err PluginDataEntryFunction(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr,
                               SPBasicSuite* inSPBasicSuitePtr, const char* inHostName, const char* inHostVersion) {
    // With no callback there is nothing to report to, so the entry fails with a parameter error
    // instead of calling through null.
    if (inPluginDataCallBackPtr == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return inPluginDataCallBackPtr(inPtr, reinterpret_cast<const A_u_char*>(GetPluginName()),
                                   reinterpret_cast<const A_u_char*>(GetPluginMatchName()),
                                   reinterpret_cast<const A_u_char*>(GetPluginCategory()),
                                   reinterpret_cast<const A_u_char*>("EffectMain"), PF_Kind_EFFECT,
                                   PF_PLUG_IN_VERSION, PF_PLUG_IN_SUBVERS, nq::kPiPLReservedInfo);
}
