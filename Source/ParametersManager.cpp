/*
 * Serves the embedded parameter description as a string and registers the embedded packing script
 * under its fixed script name.
 */
#include "ParametersManager.h"

#include "Parameters/ParametersEmbedded.h"

#include <PluginBase/Misc/TextFileLoader.h>

std::string ParametersManager::GetParametersJSON() {
    return std::string(GetParametersDescriptionText());
}

void RegisterEffectTextFiles(nq::TextFileLoader& loader) {
    loader.RegisterFile(kPackedParametersScriptName, kPackedParametersScriptText, kPackedParametersScriptTextLength);
}
