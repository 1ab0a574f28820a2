#include <PluginBase/Parameters/Custom/Interact.h>

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

namespace nq {

bool IsVisibleWithShowControl(InteractArea area, ParameterCurrentValueGetter& getter, int32_t showControlIndex) {
    if (area == InteractArea::Window || showControlIndex == -1) {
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
