/*
 * Turns a time-varying value source into a current-value getter by fixing one time. Every Do* hook
 * forwards to the temporal getter together with mTime, while the base class still does the
 * description lookup and the spatial scaling. One constructor takes ownership of the temporal
 * getter and the other borrows it; both throw when it is null.
 */
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>

#include <PluginBase/Exception.h>

namespace nq {

// mTemporal is initialized from mOwned after the move, which relies on mOwned being declared
// before mTemporal. The owned getter then lives exactly as long as this object.
ParameterCurrentValueGetterFromTemporal::ParameterCurrentValueGetterFromTemporal(
    const ParametersManagerBase& manager, const SpatialValues& spatialValues, ParameterTemporalValueGetterPtr owned,
    const Time& time)
    : ParameterCurrentValueGetter(manager, spatialValues), mOwned(std::move(owned)), mTemporal(mOwned.get()),
      mTime(time) {
    if (!mTemporal) {
        NQ_THROW("A current getter needs a temporal getter");
    }
}

// Borrowed form: mOwned stays empty, and the caller must keep the temporal getter alive for as
// long as this object is used.
ParameterCurrentValueGetterFromTemporal::ParameterCurrentValueGetterFromTemporal(
    const ParametersManagerBase& manager, const SpatialValues& spatialValues, ParameterTemporalValueGetter* borrowed,
    const Time& time)
    : ParameterCurrentValueGetter(manager, spatialValues), mTemporal(borrowed), mTime(time) {
    if (!mTemporal) {
        NQ_THROW("A current getter needs a temporal getter");
    }
}

ParameterCurrentValueGetterFromTemporal::~ParameterCurrentValueGetterFromTemporal() = default;

// Each hook forwards to the matching temporal hook at mTime, the time given at construction, so
// one time is shared by all reads through this object.
VectorPath2DQueryPtr ParameterCurrentValueGetterFromTemporal::DoGetVectorPath2DQuery() {
    return mTemporal->DoGetVectorPath2DQuery(mTime);
}

int ParameterCurrentValueGetterFromTemporal::DoGetInt(const ParameterDescription& description) {
    return mTemporal->DoGetInt(description, mTime);
}

double ParameterCurrentValueGetterFromTemporal::DoGetDouble(const ParameterDescription& description) {
    return mTemporal->DoGetDouble(description, mTime);
}

glm::vec2 ParameterCurrentValueGetterFromTemporal::DoGetVec2(const ParameterDescription& description) {
    return mTemporal->DoGetVec2(description, mTime);
}

glm::vec3 ParameterCurrentValueGetterFromTemporal::DoGetVec3(const ParameterDescription& description) {
    return mTemporal->DoGetVec3(description, mTime);
}

bool ParameterCurrentValueGetterFromTemporal::DoGetBool(const ParameterDescription& description) {
    return mTemporal->DoGetBool(description, mTime);
}

std::u16string ParameterCurrentValueGetterFromTemporal::DoGetFilePath(const ParameterDescription& description,
                                                                      bool report) {
    return mTemporal->DoGetFilePath(description, mTime, report);
}

// Forwarded rather than left to the base default, so the temporal getter decides how many paths
// there are instead of the one-path wrapper.
std::vector<std::u16string> ParameterCurrentValueGetterFromTemporal::DoGetFilePaths(
    const ParameterDescription& description, bool report) {
    return mTemporal->DoGetFilePaths(description, mTime, report);
}

std::u16string ParameterCurrentValueGetterFromTemporal::DoGetClipPath(const ParameterDescription& description) {
    return mTemporal->DoGetClipPath(description, mTime);
}

bool ParameterCurrentValueGetterFromTemporal::DoHasClip(const ParameterDescription& description) {
    return mTemporal->DoHasClip(description, mTime);
}

int ParameterCurrentValueGetterFromTemporal::DoGetPopup(const ParameterDescription& description) {
    return mTemporal->DoGetPopup(description, mTime);
}

std::string ParameterCurrentValueGetterFromTemporal::DoGetCustom(const ParameterDescription& description) {
    return mTemporal->DoGetCustom(description, mTime);
}

}  // namespace nq
