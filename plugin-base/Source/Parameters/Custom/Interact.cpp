/*
 * Shared helpers that interacts use to decide visibility from a show-control parameter and to
 * build default event results.
 */
#include <PluginBase/Parameters/Custom/Interact.h>

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterDescription.h>

namespace nq {

bool IsVisibleWithShowControl(InteractArea area, ParameterCurrentValueGetter& getter, int32_t showControlIndex) {
    // An index of -1 means there is no show-control, and the whole-window area is never hidden by
    // one.
    if (area == InteractArea::Window || showControlIndex == -1) {
        return true;
    }
    // A show-control this host does not define cannot hide anything.
    if (getter.GetDescription(showControlIndex).mHostIndex < 0) {
        return true;
    }
    return getter.GetBool(showControlIndex);
}

InteractEventResult HandledInEffectControl(const InteractEvent& event) {
    return {event.area == InteractArea::EffectControl, false};
}

InteractEventResult NotHandled() {
    return {false, false};
}

}  // namespace nq
