/*
 * Lets a test drive a plug-in over the real plug-in base through one process-wide State. The
 * manager's Init records its arguments, runs the base Init, publishes the manager and then runs
 * the test's afterInit. The plug-in answers its init flag and host editor from State. The camera
 * hooks read parameters at indexes the test stores in State.hooks.
 */
#include "WiringPlugin.h"

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetterFromTemporal.h>

namespace wiring {

State& Get() {
    static State state;
    return state;
}

void Reset() {
    Get() = State{};
}

void WiringManager::Init(nq::HostEditor host, bool flag, const nq::BinFileLoader* binFiles) {
    // Stored before the base Init, so the arguments are recorded even if that Init throws.
    Get().initArguments = State::InitArguments{host, flag, binFiles};
    ParametersManagerBase::Init(host, flag, binFiles);
    // Published only after the base Init returns, so afterInit and the test see an initialised
    // manager.
    Get().manager = this;
    if (Get().afterInit) {
        Get().afterInit(*this);
    }
}

nq::Owner<nq::ParametersManagerBase> WiringPlugin::CreateParametersManager() {
    return nq::Owner<nq::ParametersManagerBase>(new WiringManager(), [](nq::ParametersManagerBase* manager) {
        // Cleared only if it still names this manager, so deleting an older manager leaves a newer
        // one published.
        if (Get().manager == manager) {
            Get().manager = nullptr;
        }
        delete static_cast<WiringManager*>(manager);
    });
}

WiringPlugin::ClipPlanes WiringPlugin::GetClipPlanes(nq::ParameterCurrentValueGetter& getter,
                                                     nq::ParameterTemporalValueGetter&) {
    // Both values come from the current getter; the hook indexes stay -1 unless the test sets
    // them.
    return {getter.GetFloat(Get().hooks.mNear), getter.GetFloat(Get().hooks.mFar)};
}

bool WiringPlugin::IsAntiAliasingEnabled(nq::ParameterCurrentValueGetter&,
                                         nq::ParameterTemporalValueGetter& temporalGetter) {
    // Wraps the temporal getter's spatial values in a current-value getter, so the switch is read
    // at the call's time.
    nq::ParameterCurrentValueGetterFromTemporal atCallTime(*GetParametersManager(), temporalGetter.GetSpatialValues(),
                                                           &temporalGetter);
    return atCallTime.GetBool(Get().hooks.mAntiAliasing);
}

}  // namespace wiring

nq::PluginOwner CreatePlugin() {
    return nq::PluginOwner(new wiring::WiringPlugin(),
                           [](nq::PluginBase* plugin) { delete static_cast<wiring::WiringPlugin*>(plugin); });
}

const char* GetPluginName() {
    return "WiringPlugin";
}

const char* GetPluginMatchName() {
    return "test WiringPlugin";
}

const char* GetPluginCategory() {
    return "test";
}
