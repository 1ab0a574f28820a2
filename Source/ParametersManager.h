#pragma once

// The effect's parameters manager: the framework's manager over the effect's
// embedded parameter description. The effect's parameter events and
// visibility rules extend it.

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <string>

namespace nq {
class TextFileLoader;
}

class ParametersManager : public nq::ParametersManagerBase {
public:
    // The embedded description (Source/Parameters/Description.json).
    std::string GetParametersJSON() override;
};

// Enters the effect's embedded text files (the packing script) into a
// registry.
void RegisterEffectTextFiles(nq::TextFileLoader& loader);
