#pragma once

// The plug-in of the running host call as the code below the host bridge
// (host objects, parameters) needs it, without knowing the plug-in class:
// the host bridge installs the hooks when it is loaded (EffectMainAE.cpp).

#include <AE_GeneralPlug.h>

#include <string>

namespace nq {

struct RunningPluginHooksAE {
    AEGP_PluginID (*pluginId)() = nullptr;
    void (*setReturnMessage)(const std::string& text) = nullptr;
    std::string (*importFolderName)() = nullptr;
};

// Installs the hooks for the whole process (the host bridge does this once).
void SetRunningPluginHooksAE(const RunningPluginHooksAE& hooks) noexcept;

// The running plug-in's AEGP ID, its message for the running call and the
// folder its imported files go to. Each fails when no host bridge installed
// the hooks, or as the plug-in lookup fails (no plug-in object).
AEGP_PluginID RunningPluginIdAE();
void SetRunningPluginReturnMessageAE(const std::string& text);
std::string RunningPluginImportFolderNameAE();

}  // namespace nq
