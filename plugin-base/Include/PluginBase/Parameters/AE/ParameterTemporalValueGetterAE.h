#pragma once

// The temporal getter of a host call: every read checks the parameter out
// at the requested time and checks it back in.

#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>

#include <AE_Effect.h>

#include <memory>

namespace nq {

namespace AEGP {
class Suites;
}

class ParameterTemporalValueGetterAE : public ParameterTemporalValueGetter {
public:
    ParameterTemporalValueGetterAE(const ParametersManagerBase& manager, const SpatialValues& spatialValues);
    ~ParameterTemporalValueGetterAE() override;

    // A parameter checked out at a time for the life of the scope.
    class DefLock {
    public:
        DefLock(PF_ParamIndex index, const Time& time);
        ~DefLock();
        DefLock(const DefLock&) = delete;
        DefLock& operator=(const DefLock&) = delete;

        const PF_ParamDef& Get() const { return mDef; }

    private:
        PF_ParamDef mDef;
    };

    VectorPath2DQueryPtr DoGetVectorPath2DQuery(const Time& time) override;
    int DoGetInt(const ParameterDescription& description, const Time& time) override;
    double DoGetDouble(const ParameterDescription& description, const Time& time) override;
    glm::vec2 DoGetVec2(const ParameterDescription& description, const Time& time) override;
    glm::vec3 DoGetVec3(const ParameterDescription& description, const Time& time) override;
    bool DoGetBool(const ParameterDescription& description, const Time& time) override;
    std::u16string DoGetFilePath(const ParameterDescription& description, const Time& time, bool report) override;
    std::vector<std::u16string> DoGetFilePaths(const ParameterDescription& description, const Time& time,
                                               bool report) override;
    std::u16string DoGetClipPath(const ParameterDescription& description, const Time& time) override;
    bool DoHasClip(const ParameterDescription& description, const Time& time) override;
    int DoGetPopup(const ParameterDescription& description, const Time& time) override;
    std::string DoGetCustom(const ParameterDescription& description, const Time& time) override;

private:
    // Made on the first mask query; the queries it gives must not outlive it.
    std::unique_ptr<AEGP::Suites> mSuites;
};

}  // namespace nq
