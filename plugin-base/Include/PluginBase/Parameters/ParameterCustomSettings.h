#pragma once

// The settings record of a Custom parameter, made by its registered custom
// type: the type's name, the maker of a host handle holding the type's
// default value, and the handler the host calls for the type's data.

#include <PluginBase/Parameters/ParameterDescription.h>

#include <AE_Effect.h>

#include <functional>
#include <string>

namespace nq {

class ArbHandlerBaseAE;

class ParameterCustomSettings : public ParameterSettings {
public:
    std::string mTypeName;
    std::function<PF_Handle()> mMakeDefaultValue;  // a new host handle holding the default value
    ArbHandlerBaseAE* mArbHandler = nullptr;
};

using ParameterCustomSettingsPtr =
    std::unique_ptr<ParameterCustomSettings, std::function<void(ParameterCustomSettings*)>>;

}  // namespace nq
