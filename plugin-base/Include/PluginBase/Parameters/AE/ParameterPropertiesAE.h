#pragma once

// The properties of a host call. Enabled state goes through the host's
// parameter-utility suite, visibility and labels through the effect's
// parameter streams (changed at once, not undoable); every change sets the
// changed mark, which the host bridge turns into a UI refresh.

#include <PluginBase/Parameters/ParameterProperties.h>

#include <AE_Effect.h>

namespace nq {

class ParameterPropertiesAE : public ParameterProperties {
public:
    ParameterPropertiesAE(const ParametersManagerBase& manager, PF_ParamDef** params);
    ~ParameterPropertiesAE() override;

    bool IsChanged() const { return mChanged; }

protected:
    bool DoIsVisible(const ParameterDescription& description) override;
    void DoShow(const ParameterDescription& description, bool visible) override;
    bool DoIsEnabled(const ParameterDescription& description) override;
    void DoEnable(const ParameterDescription& description, bool enabled) override;
    std::string DoGetLabel(const ParameterDescription& description) override;
    void DoSetLabel(const ParameterDescription& description, const std::string& label) override;

private:
    PF_ParamDef** mParams;
    bool mChanged = false;
};

}  // namespace nq
