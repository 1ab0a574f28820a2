// The plug-in base's parameter commands and the value getters and setters it
// makes over the running host call.

#include <PluginBase/AE/PluginBaseAE.h>

#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterDefinerAE.h>
#include <PluginBase/Parameters/AE/ParameterPropertiesAE.h>
#include <PluginBase/Parameters/AE/ParameterTemporalValueGetterAE.h>
#include <PluginBase/Parameters/AE/ParameterValueSetterAE.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>
#include <PluginBase/Parameters/ParameterInitialProperties.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <nlohmann/json.hpp>

namespace nq {

namespace {

// Builds an Owner whose deleter casts back to Made before deleting, so the object is destroyed as
// its concrete type even without a virtual destructor in Interface.
template <typename Interface, typename Made, typename... Args>
Owner<Interface> MakeOwned(Args&&... args) {
    return Owner<Interface>(new Made(std::forward<Args>(args)...),
                            [](Interface* object) { delete static_cast<Made*>(object); });
}

// The getters and setters over a call's parameters read and write the
// records in place; a call without them (a render) cannot serve them.
PF_ParamDef** CallParamsOrThrow(PF_ParamDef** params, const char* function, const char* operation) {
    // Returns its argument unchanged, so it can sit inline inside a constructor call.
    if (params == nullptr) {
        NQ_THROW_IN(function, kErrInternalStructDamaged,
                    "{} needs the parameters of the host call, and this call has none", operation);
    }
    return params;
}

}  // namespace

// Gives spatial values sized to the current composition, without the relative factors the render
// path sets on top.
SpatialValues PluginBaseAE::GetCompSpatialValues() {
    const CompSize size = GetCompSize();
    return SpatialValues::ForComposition(size.width, size.height);
}

// Throws kErrInternalStructDamaged naming the function and operation; the commands that cannot run
// without a manager use this, while ParamsSetup and UpdateParamsUI simply return.
ParametersManagerBase& PluginBaseAE::GetParametersManagerOrThrow(const char* function, const char* operation) const {
    ParametersManagerBase* manager = GetParametersManager();
    if (manager == nullptr) {
        NQ_THROW_IN(function, kErrInternalStructDamaged, "{} needs the parameters manager, and this plug-in has none",
                    operation);
    }
    return *manager;
}

// A plug-in without a manager defines no parameters, and the command still succeeds.
void PluginBaseAE::ParamsSetup() {
    ParametersManagerBase* manager = GetParametersManager();
    if (manager == nullptr) {
        return;
    }
    const ParametersManagerBase::InitialPropertiesPtr properties = manager->MakeInitialProperties();
    // The definer's destructor finishes the definition (custom-UI
    // registration) while the properties it reads labels from still exist.
    ParameterDefinerAE definer(*manager, *properties);
    manager->DefineParameters(definer);
}

// The record, the manager and the params are all checked before any getter or setter is built over
// params.
void PluginBaseAE::UserChangedParam(PF_ParamDef* params[], const PF_UserChangedParamExtra* extra) {
    if (extra == nullptr) {
        NQ_THROW("The user-changed-parameter command arrived without its record");
    }
    ParametersManagerBase& manager =
        GetParametersManagerOrThrow("nq::PluginBaseAE::UserChangedParam", "A parameter change");
    // The return value is discarded, because the call only guards params for the getter and setter
    // built below.
    CallParamsOrThrow(params, "nq::PluginBaseAE::UserChangedParam", "A parameter change");
    const SpatialValues spatial = GetCompSpatialValues();
    ParameterCurrentValueGetterAE getter(manager, spatial, params);
    ParameterValueSetterAE setter(manager, spatial, params);
    // The host's parameter index from extra is mapped to the manager's own index before the change
    // handler sees it.
    const ParameterDescription& changed = manager.GetDescriptionByHostIndex(extra->param_index);
    manager.OnParameterChanged(getter, setter, changed.mIndex);
}

// Does nothing without a manager, but with one it still requires the call's params.
void PluginBaseAE::UpdateParamsUI(PF_ParamDef* params[]) {
    ParametersManagerBase* manager = GetParametersManager();
    if (manager == nullptr) {
        return;
    }
    CallParamsOrThrow(params, "nq::PluginBaseAE::UpdateParamsUI", "A parameter UI update");
    const SpatialValues spatial = GetCompSpatialValues();
    ParameterCurrentValueGetterAE getter(*manager, spatial, params);
    ParameterPropertiesAE properties(*manager, params);
    manager->UpdateParamsUI(getter, properties);
    // REFRESH_UI is requested only when the manager altered some property, and the other out_flags
    // bits are kept.
    if (properties.IsChanged()) {
        OutData()->out_flags |= PF_OutFlag_REFRESH_UI;
    }
}

// start is forwarded unchanged to GetValuesJSON, and the values are read from the current call's
// params.
nlohmann::json PluginBaseAE::GetParameterValuesJSON(int32_t start) {
    ParametersManagerBase& manager =
        GetParametersManagerOrThrow("nq::PluginBaseAE::GetParameterValuesJSON", "Reading parameter values");
    ParameterCurrentValueGetterAE getter(
        manager, GetCompSpatialValues(),
        CallParamsOrThrow(GetParamsAE(), "nq::PluginBaseAE::GetParameterValuesJSON", "Reading parameter values"));
    return manager.GetValuesJSON(getter, start);
}

// The temporal getter takes no params, so it can be made in calls that have none, such as a
// render.
Owner<ParameterTemporalValueGetter> PluginBaseAE::CreateTemporalValueGetter() {
    ParametersManagerBase& manager =
        GetParametersManagerOrThrow("nq::PluginBaseAE::CreateTemporalValueGetter", "A temporal value getter");
    return MakeOwned<ParameterTemporalValueGetter, ParameterTemporalValueGetterAE>(manager, GetCompSpatialValues());
}

// Wraps a freshly made temporal getter, which it hands on as an owned object; the composition size
// is fetched here and again inside CreateTemporalValueGetter.
Owner<ParameterCurrentValueGetter> PluginBaseAE::CreateCurrentValueGetterAtTime() {
    ParametersManagerBase& manager =
        GetParametersManagerOrThrow("nq::PluginBaseAE::CreateCurrentValueGetterAtTime", "A current value getter");
    const SpatialValues spatial = GetCompSpatialValues();
    return MakeOwned<ParameterCurrentValueGetter, ParameterCurrentValueGetterFromTemporal>(manager, spatial,
                                                                                           CreateTemporalValueGetter());
}

// The setter is bound to the params of the host call that creates it.
Owner<ParameterValueSetter> PluginBaseAE::CreateValueSetter() {
    ParametersManagerBase& manager =
        GetParametersManagerOrThrow("nq::PluginBaseAE::CreateValueSetter", "A value setter");
    return MakeOwned<ParameterValueSetter, ParameterValueSetterAE>(
        manager, GetCompSpatialValues(),
        CallParamsOrThrow(GetParamsAE(), "nq::PluginBaseAE::CreateValueSetter", "A value setter"));
}

// Throws before any write if either the manager or the call's params are missing.
void PluginBaseAE::ResetParametersToDefaults(int32_t start) {
    ParametersManagerBase& manager =
        GetParametersManagerOrThrow("nq::PluginBaseAE::ResetParametersToDefaults", "Resetting parameters");
    ParameterValueSetterAE setter(
        manager, GetCompSpatialValues(),
        CallParamsOrThrow(GetParamsAE(), "nq::PluginBaseAE::ResetParametersToDefaults", "Resetting parameters"));
    manager.ResetToDefaults(setter, start);
}

// values is handed on to SetValuesFromJSON unchanged.
void PluginBaseAE::SetParameterValuesFromJSON(const nlohmann::json& values) {
    ParametersManagerBase& manager =
        GetParametersManagerOrThrow("nq::PluginBaseAE::SetParameterValuesFromJSON", "Setting parameter values");
    ParameterValueSetterAE setter(
        manager, GetCompSpatialValues(),
        CallParamsOrThrow(GetParamsAE(), "nq::PluginBaseAE::SetParameterValuesFromJSON", "Setting parameter values"));
    manager.SetValuesFromJSON(setter, values);
}

}  // namespace nq
