#pragma once

// The setter of a host call: writes into the parameter records the host
// handed to this call and flags each written record as changed, so the host
// takes the value when the call returns.

#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <AE_Effect.h>

namespace nq {

class ParameterValueSetterAE : public ParameterValueSetter {
public:
    ParameterValueSetterAE(const ParametersManagerBase& manager, const SpatialValues& spatialValues,
                           PF_ParamDef** params);
    ~ParameterValueSetterAE() override;

protected:
    void DoSetInt(const ParameterDescription& description, int value) override;
    void DoSetDouble(const ParameterDescription& description, double value) override;
    void DoSetVec2(const ParameterDescription& description, const glm::vec2& value) override;
    void DoSetVec3(const ParameterDescription& description, const glm::vec3& value) override;
    void DoSetBool(const ParameterDescription& description, bool value) override;
    void DoSetFilePath(const ParameterDescription& description, const std::u16string& path) override;
    void DoSetClipPath(const ParameterDescription& description, const std::u16string& path) override;
    void DoResetFilePath(const ParameterDescription& description) override;
    void DoSetPopup(const ParameterDescription& description, int choice) override;
    void DoSetCustom(const ParameterDescription& description, const std::string& typeName,
                     const std::string& json) override;

private:
    // The record at the description's host index (plus offset).
    PF_ParamDef& Param(const ParameterDescription& description, int offset = 0);

    PF_ParamDef** mParams;
};

}  // namespace nq
