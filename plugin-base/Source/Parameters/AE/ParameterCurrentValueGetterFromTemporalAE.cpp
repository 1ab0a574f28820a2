/*
 * Supplies the host's current time to the getter that reads from a temporal getter. Both
 * constructors delegate to the overloads that take an explicit time and pass GetCurrentTimeAE();
 * one takes ownership of the temporal getter and the other only borrows it.
 */
#include <PluginBase/Parameters/AE/CurrentTimeAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>

namespace nq {

ParameterCurrentValueGetterFromTemporal::ParameterCurrentValueGetterFromTemporal(
    const ParametersManagerBase& manager, const SpatialValues& spatialValues, ParameterTemporalValueGetterPtr owned)
    : ParameterCurrentValueGetterFromTemporal(manager, spatialValues, std::move(owned), GetCurrentTimeAE()) {}

ParameterCurrentValueGetterFromTemporal::ParameterCurrentValueGetterFromTemporal(
    const ParametersManagerBase& manager, const SpatialValues& spatialValues, ParameterTemporalValueGetter* borrowed)
    : ParameterCurrentValueGetterFromTemporal(manager, spatialValues, borrowed, GetCurrentTimeAE()) {}

}  // namespace nq
