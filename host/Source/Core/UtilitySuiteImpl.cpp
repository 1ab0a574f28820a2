/*
 * AEGP_RegisterWithAEGP runs through SuiteCall. It rejects a null name or id output, notes the
 * name in the call log, and takes the next id from a process-wide atomic counter.
 */
#include "UtilitySuiteImpl.h"

#include "SuiteCall.h"

#include <NqHost/Host.h>

#include <atomic>
#include <string>

namespace nq::host {

namespace {

// Not reset when a new Host is built, so ids keep increasing across hosts in one process.
std::atomic<AEGP_PluginID> gNextPluginId{1};

A_Err RegisterWithAEGP(AEGP_GlobalRefcon globalRefcon, const A_char* pluginName, AEGP_PluginID* pluginId) {
    return detail::SuiteCall("AEGP_RegisterWithAEGP", [&](Host& host) -> A_Err {
        // Checked inside the body, so a null argument still counts as a call.
        if (pluginName == nullptr || pluginId == nullptr) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        host.Calls().Note(std::string("AEGP_RegisterWithAEGP ") + pluginName);
        *pluginId = gNextPluginId++;
        return A_Err_NONE;
    });
}

}  // namespace

AEGP_UtilitySuite3 MakeUtilitySuite() {
    AEGP_UtilitySuite3 suite{};
    suite.AEGP_RegisterWithAEGP = &RegisterWithAEGP;
    return suite;
}

}  // namespace nq::host
