/*
 * Small helpers for key-editing interacts: one clamps a position into 0..1, and one sorts a click
 * into one of several kinds.
 */
#include <PluginBase/Parameters/Custom/KeyEditing.h>

#include <algorithm>

namespace nq::keyedit {

float ClampToUnit(float position) {
    // Anything not above zero, including NaN, becomes 0. For example, 1.7 becomes 1 and -0.3
    // becomes 0.
    return position > 0.0f ? std::min(position, 1.0f) : 0.0f;
}

Click SortClick(const InteractEvent& event, int clickCount, bool usable) {
    if (event.area != InteractArea::EffectControl || !event.Contains(event.mouseX, event.mouseY)) {
        return Click::NotOurs;
    }
    if (!usable) {
        return Click::Unusable;
    }
    // Checks run in this order: outside the control, then unusable, then the Control modifier,
    // which wins over the click count. Any count other than 2, such as 3, is treated as Single.
    if ((event.modifiers & kInteractModifierControl) != 0) {
        return Click::Cycle;
    }
    return clickCount == 2 ? Click::Double : Click::Single;
}

}  // namespace nq::keyedit
