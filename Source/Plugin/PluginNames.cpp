// The effect's names and embedded text files, which the framework asks for by
// name. Kept apart from the plug-in factory so that test programs with a
// plug-in object of their own still present the effect's identity.

#include "ParametersManager.h"

#include <PluginBase/Misc/TextFileLoader.h>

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
