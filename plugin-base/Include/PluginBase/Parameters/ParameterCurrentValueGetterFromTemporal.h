#pragma once

// A current getter over a temporal getter at one fixed time. It either owns
// the temporal getter or borrows it; a borrowing adapter must not outlive it.

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>

#include <functional>
#include <memory>

namespace nq {

using ParameterTemporalValueGetterPtr =
    std::unique_ptr<ParameterTemporalValueGetter, std::function<void(ParameterTemporalValueGetter*)>>;

class ParameterCurrentValueGetterFromTemporal : public ParameterCurrentValueGetter {
public:
    // The time is the given one; the host form below fixes it to the time of
    // the current host call.
    ParameterCurrentValueGetterFromTemporal(const ParametersManagerBase& manager, const SpatialValues& spatialValues,
                                            ParameterTemporalValueGetterPtr owned, const Time& time);
    ParameterCurrentValueGetterFromTemporal(const ParametersManagerBase& manager, const SpatialValues& spatialValues,
                                            ParameterTemporalValueGetter* borrowed, const Time& time);
    // At the time of the running host call.
    ParameterCurrentValueGetterFromTemporal(const ParametersManagerBase& manager, const SpatialValues& spatialValues,
                                            ParameterTemporalValueGetterPtr owned);
    ParameterCurrentValueGetterFromTemporal(const ParametersManagerBase& manager, const SpatialValues& spatialValues,
                                            ParameterTemporalValueGetter* borrowed);
    ~ParameterCurrentValueGetterFromTemporal() override;

    const Time& GetTime() const { return mTime; }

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
    ParameterTemporalValueGetterPtr mOwned;
    ParameterTemporalValueGetter* mTemporal;
    Time mTime;
};

}  // namespace nq
