// What the framework asks of the effect by name: the factory of its plug-in
// object, its names and its embedded text files.

#include "ParametersManager.h"
#include "Plugin.h"

#include <PluginBase/Misc/TextFileLoader.h>

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new Plugin(), [](nq::PluginBase* plugin) { delete static_cast<Plugin*>(plugin); });
}

const char* GetPluginName() {
    return "Mirvo";
}

const char* GetPluginMatchName() {
    return "quorvane Mirvo";
}

const char* GetPluginCategory() {
    return "quorvane";
}

void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader& loader) {
    RegisterEffectTextFiles(loader);
}
