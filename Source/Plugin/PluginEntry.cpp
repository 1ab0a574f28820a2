// The factory of the effect's plug-in object, which the framework asks for by
// name; the effect's names are in PluginNames.cpp.

#include "Plugin.h"

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new Plugin(), [](nq::PluginBase* plugin) { delete static_cast<Plugin*>(plugin); });
}
