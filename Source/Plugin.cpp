/*
 * Creates the plug-in object, deleted through its own type, and gives the host the effect's names.
 */
#include "Plugin.h"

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
