#pragma once

// The current getter of a host call: reads the parameter records the host
// handed to this call. Valid only during that call.

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

#include <AE_Effect.h>

#include <memory>

namespace nq {

namespace AEGP {
class Suites;
}

class ParameterCurrentValueGetterAE : public ParameterCurrentValueGetter {
public:
    ParameterCurrentValueGetterAE(const ParametersManagerBase& manager, const SpatialValues& spatialValues,
                                  PF_ParamDef** params);
    ~ParameterCurrentValueGetterAE() override;

protected:
    VectorPath2DQueryPtr DoGetVectorPath2DQuery() override;
    int DoGetInt(const ParameterDescription& description) override;
    double DoGetDouble(const ParameterDescription& description) override;
    glm::vec2 DoGetVec2(const ParameterDescription& description) override;
    glm::vec3 DoGetVec3(const ParameterDescription& description) override;
    bool DoGetBool(const ParameterDescription& description) override;
    std::u16string DoGetFilePath(const ParameterDescription& description, bool report) override;
    std::vector<std::u16string> DoGetFilePaths(const ParameterDescription& description, bool report) override;
    std::u16string DoGetClipPath(const ParameterDescription& description) override;
    bool DoHasClip(const ParameterDescription& description) override;
    int DoGetPopup(const ParameterDescription& description) override;
    std::string DoGetCustom(const ParameterDescription& description) override;

private:
    PF_ParamDef** mParams;
    // Made on the first mask query; the queries it gives must not outlive it.
    std::unique_ptr<AEGP::Suites> mSuites;
};

}  // namespace nq
