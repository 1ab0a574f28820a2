// What the effect supplies to the framework, for fuzz targets that link the
// plug-in base without an effect: a name (the settings folder is named after
// it) and no plug-in object.

#include <PluginBase/PluginBase.h>

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(nullptr, [](nq::PluginBase* plugin) { delete plugin; });
}

const char* GetPluginName() { return "Mirvo Fuzz"; }
const char* GetPluginMatchName() { return "Mirvo Fuzz"; }
const char* GetPluginCategory() { return "Fuzz"; }
