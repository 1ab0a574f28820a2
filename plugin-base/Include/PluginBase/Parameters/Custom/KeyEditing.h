#pragma once

// What the editors of keyed values (the ramp's curve, the gradients' bar)
// share: how a click in the control is sorted, where a dragged key may land
// and the range the mouse may put a key in. Keys are held in position order
// (a std::map from position to key), and the editors address them by their
// index in that order.

#include <PluginBase/Parameters/Custom/Interact.h>

#include <cstdint>
#include <iterator>

namespace nq::keyedit {

// How far a dragged key moves off a position another key holds.
inline constexpr float kFreeStep = 0.001f;

// A position the mouse gave, kept within [0, 1] (NaN as 0).
float ClampToUnit(float position);

// The first free position from `position` toward the middle of [0, 1], in
// steps of kFreeStep: where a dragged key lands when another key already sits
// at the mouse. `keys` holds the other keys.
template <class Keys>
float FreePosition(const Keys& keys, float position) {
    const float step = position < 0.5f ? kFreeStep : -kFreeStep;
    float free = position;
    while (keys.count(free) != 0) {
        free += step;
    }
    return free;
}

// The index in position order of the key at `position`, which must exist.
template <class Keys>
int32_t IndexOf(const Keys& keys, float position) {
    return static_cast<int32_t>(std::distance(keys.begin(), keys.find(position)));
}

// What a click in a key editor asks for.
enum class Click {
    NotOurs,   // outside the control's view or in another area: not handled
    Unusable,  // handled, but the view has no room to map the mouse into
    Cycle,     // Control click: the next interpolation type
    Double,    // add a key, or act on the key under the mouse
    Single,    // grab the key under the mouse
};

// Sorts a click of the effect control's editor in `event`'s view; `usable`
// says whether the editor's area (curve, bar) has a size.
Click SortClick(const InteractEvent& event, int clickCount, bool usable);

}  // namespace nq::keyedit
