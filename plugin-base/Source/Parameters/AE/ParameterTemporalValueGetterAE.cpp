/*
 * Reads parameter values at a requested time rather than at the current call's time. Most getters
 * follow the same path. They check the description's host index and check out the host parameter
 * at that time through a DefLock. A HostValuesAE helper then turns the checked-out record into the
 * value. When the helper returns nothing for the control type, the getter throws. DefLock pairs
 * each checkout with a check-in when it goes out of scope. The file, clip and layer queries ignore
 * the time and ask the layer-parameter helpers instead.
 */
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>

#include "HostValuesAE.h"

#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Parameters/AE/LayerParameterAE.h>
#include <PluginBase/Parameters/VectorPath2D.h>
#include <PluginBase/Exception.h>

#include <AE_EffectCB.h>

#include <cstring>
#include <deque>

namespace nq {

using namespace detail;

// If the checkout fails, the constructor throws, so the object never exists and its destructor
// never checks in a record that was not checked out.
ParameterTemporalValueGetterAE::DefLock::DefLock(PF_ParamIndex index, const Time& time) {
    // The record is zeroed so it starts from a defined state before the host fills it.
    std::memset(&mDef, 0, sizeof(mDef));
    const PF_Err err = PF_CHECKOUT_PARAM(nq::InData(), index, time.mTime, time.mTimeStep, time.mTimeScale, &mDef);
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err,
                      "Failed to call PF_CHECKOUT_PARAM(nq::InData(), index, time.mTime, time.mTimeStep, "
                      "time.mTimeScale, &mDef)");
    }
}

// Destructors are implicitly noexcept, so the catch stops an exception from the check-in from
// ending the program during unwinding.
ParameterTemporalValueGetterAE::DefLock::~DefLock() {
    // The check-in result is of no use to anyone here.
    try {
        (void)PF_CHECKIN_PARAM(nq::InData(), &mDef);
    } catch (...) {
    }
}

ParameterTemporalValueGetterAE::ParameterTemporalValueGetterAE(const ParametersManagerBase& manager,
                                                               const SpatialValues& spatialValues)
    : ParameterTemporalValueGetter(manager, spatialValues) {}

ParameterTemporalValueGetterAE::~ParameterTemporalValueGetterAE() = default;

VectorPath2DQueryPtr ParameterTemporalValueGetterAE::DoGetVectorPath2DQuery(const Time& time) {
    // The mask-path query is built for the requested time from this getter's suites.
    return MaskPathsAE(mSuites, time);
}

int ParameterTemporalValueGetterAE::DoGetInt(const ParameterDescription& description, const Time& time) {
    RequireHostIndexAE(description);
    // The lock lives until the function returns, so the record stays checked out while the helper
    // reads it.
    const DefLock lock(description.mHostIndex, time);
    // An empty result means the helper does not handle this control type, which leads to the throw
    // below.
    if (const auto value = IntFromHostAE(description, lock.Get())) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

double ParameterTemporalValueGetterAE::DoGetDouble(const ParameterDescription& description, const Time& time) {
    RequireHostIndexAE(description);
    const DefLock lock(description.mHostIndex, time);
    if (const auto value = DoubleFromHostAE(description, lock.Get())) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

glm::vec2 ParameterTemporalValueGetterAE::DoGetVec2(const ParameterDescription& description, const Time& time) {
    RequireHostIndexAE(description);
    const DefLock lock(description.mHostIndex, time);
    if (const auto value = Vec2FromHostAE(description, lock.Get())) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

glm::vec3 ParameterTemporalValueGetterAE::DoGetVec3(const ParameterDescription& description, const Time& time) {
    RequireHostIndexAE(description);
    // Angle3D checks out its three host parameters one after another; each
    // stays checked out until the value is read.
    std::deque<DefLock> locks;
    // Each call checks out the record at mHostIndex + offset. A deque is used because emplace_back
    // on a deque never invalidates references to existing elements. With a vector, a later fetch
    // could reallocate storage and leave an earlier returned reference dangling.
    const auto fetch = [&](int offset) -> const PF_ParamDef& {
        return locks.emplace_back(description.mHostIndex + offset, time).Get();
    };
    // Every record fetched stays checked out until locks is destroyed when the function returns.
    if (const auto value = Vec3FromHostAE(description, fetch)) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

bool ParameterTemporalValueGetterAE::DoGetBool(const ParameterDescription& description, const Time& time) {
    RequireHostIndexAE(description);
    const DefLock lock(description.mHostIndex, time);
    if (const auto value = BoolFromHostAE(description, lock.Get())) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

// The layer a layer parameter points at does not change over time: these
// are the current getter's layer queries.

std::u16string ParameterTemporalValueGetterAE::DoGetFilePath(const ParameterDescription& description, const Time&,
                                                             bool report) {
    RequireHostIndexAE(description);
    // Only FilePath controls are accepted. The time argument is unnamed and never used.
    if (description.mControl != ParameterControlType::FilePath) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    return GetLayerParameterFootagePathAE(description.mHostIndex, report);
}

std::vector<std::u16string> ParameterTemporalValueGetterAE::DoGetFilePaths(const ParameterDescription& description,
                                                                           const Time&, bool report) {
    RequireHostIndexAE(description);
    if (description.mControl != ParameterControlType::FilePath) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    return GetLayerParameterFootagePathsAE(description.mHostIndex, report);
}

std::u16string ParameterTemporalValueGetterAE::DoGetClipPath(const ParameterDescription& description, const Time&) {
    RequireHostIndexAE(description);
    // Both Clip and SourceClip controls are accepted, and report is always passed as true.
    if (description.mControl != ParameterControlType::Clip && description.mControl != ParameterControlType::SourceClip) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    return GetLayerParameterFootagePathAE(description.mHostIndex, true);
}

bool ParameterTemporalValueGetterAE::DoHasClip(const ParameterDescription& description, const Time&) {
    RequireHostIndexAE(description);
    // Whether a control counts as a layer control is decided by IsLayerControlAE.
    if (!IsLayerControlAE(description)) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    // This reports only whether a layer is set, and does so without checking out the parameter.
    return IsLayerParameterSetAE(description.mHostIndex);
}

int ParameterTemporalValueGetterAE::DoGetPopup(const ParameterDescription& description, const Time& time) {
    RequireHostIndexAE(description);
    const DefLock lock(description.mHostIndex, time);
    if (const auto value = PopupFromHostAE(description, lock.Get())) {
        return *value;
    }
    NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
}

std::string ParameterTemporalValueGetterAE::DoGetCustom(const ParameterDescription& description, const Time& time) {
    // Unlike the other getters, the control type is checked before the host index, so a wrong
    // control type throws first.
    if (description.mControl != ParameterControlType::Custom) {
        NQ_THROW("Unsupported control type {}", static_cast<int32_t>(description.mControl));
    }
    RequireHostIndexAE(description);
    const DefLock lock(description.mHostIndex, time);
    // The helper returns a string directly, so this getter has no "unsupported" fallback after the
    // checkout.
    return CustomFromHostAE(description, lock.Get());
}

}  // namespace nq
