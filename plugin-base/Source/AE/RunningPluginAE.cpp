#include <PluginBase/AE/RunningPluginAE.h>

#include <PluginBase/Exception.h>

#include <atomic>

namespace nq {

namespace {

std::atomic<const RunningPluginHooksAE*> gHooks{nullptr};

const RunningPluginHooksAE& Hooks(const char* what) {
    const RunningPluginHooksAE* hooks = gHooks.load();
    if (hooks == nullptr) {
        NQ_THROW("Failed to get the running plug-in's {}: no host bridge is linked into this program", what);
    }
    return *hooks;
}

}  // namespace

void SetRunningPluginHooksAE(const RunningPluginHooksAE& hooks) noexcept {
    // The hooks are function pointers installed once; a copy that lives as
    // long as the program keeps readers on other threads safe.
    static RunningPluginHooksAE installed;
    installed = hooks;
    gHooks.store(&installed);
}

AEGP_PluginID RunningPluginIdAE() {
    return Hooks("AEGP ID").pluginId();
}

void SetRunningPluginReturnMessageAE(const std::string& text) {
    Hooks("return message").setReturnMessage(text);
}

std::string RunningPluginImportFolderNameAE() {
    return Hooks("import folder name").importFolderName();
}

}  // namespace nq
