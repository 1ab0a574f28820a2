#pragma once

// Interacts: the custom-drawn parameter controls of the effect panel and the
// overlays of the composition and layer windows. The host's custom-UI
// events reach them through nq::ProcessInteractEventAE (InteractEventsAE.h)
// as host-neutral views and events; an interact draws through
// nq::ui::Graphics and reads and writes values through the event's getter
// and setter, which live for that one event.
//
// An interact never keeps a parameter's value: it reads it, edits a copy and
// writes the whole value back. Events arrive one at a time on the host's
// user-interface thread; interacts take no locks.

#include <PluginBase/Parameters/ParameterDescription.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace nq {

class ParameterCurrentValueGetter;
class ParameterValueSetter;

namespace ui {
class Graphics;
}

enum class InteractArea : int32_t {
    EffectControl = 0,  // the parameter's control rectangle in the effect panel
    EffectTitle = 1,    // its title row
    Window = 2,         // a composition or layer window
};

// Bit set of the keys held during an event.
enum InteractModifiers : uint32_t {
    kInteractModifierNone = 0,
    kInteractModifierShift = 1,
    kInteractModifierControl = 2,  // Command on macOS
    kInteractModifierAlt = 4,      // Option on macOS
};

struct InteractView {
    InteractArea area = InteractArea::EffectControl;
    // View pixels per layer pixel of the window (1 in the effect panel).
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // The view's rectangle in the host's window coordinates.
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    // 0: y grows downwards (always, in this host); 1: editors flip their
    // vertical axis.
    int32_t yUp = 0;
};

struct InteractEvent : InteractView {
    float mouseX = 0.0f;  // the host's mouse point, window coordinates
    float mouseY = 0.0f;
    uint32_t modifiers = kInteractModifierNone;  // InteractModifiers bits
};

struct InteractEventResult {
    bool handled = false;      // the host is told; managers stop passing the event on
    bool needsRedraw = false;  // merged by the managers, never forwarded to the host
};

struct InteractClickResult {
    bool handled = false;
    bool needsRedraw = false;
    bool captureDrag = false;   // the following drag events go to this interact
    bool reportChange = false;  // run the manager's change handler of parameterIndex
    int32_t parameterIndex = -1;  // description index; -1 = none
};

// The interface every interact implements. `getter` and `setter` belong to
// the event being handled and must not be kept.
class InteractBase {
public:
    virtual ~InteractBase() = default;

    virtual bool IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) = 0;
    // Returns whether anything was drawn.
    virtual bool Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) = 0;
    // clickCount 2 is a double click.
    virtual InteractClickResult OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                        const InteractEvent& event, int clickCount) = 0;
    // The mouse moved over the window.
    virtual InteractEventResult OnAdjustCursor(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                               const InteractEvent& event) = 0;
    virtual InteractEventResult OnMouseExited(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                              const InteractEvent& event) = 0;
    virtual InteractEventResult OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                       const InteractEvent& event) = 0;
    // Description indexes whose values the interact's look depends on.
    virtual std::vector<int32_t> GetWatchedParameters() = 0;
};

// A new interact of type T as the owner factories return.
template <typename T, typename... Args>
InteractPtr MakeInteract(Args&&... args) {
    return InteractPtr(new T(std::forward<Args>(args)...), [](InteractBase* interact) { delete interact; });
}

// The usual visibility: in the effect panel (control and title), an
// interact with a show-control Checkbox (showControlIndex != -1) is visible
// exactly when that Checkbox is on; otherwise, and in windows, it is. A
// show-control without a host parameter on this host counts as on.
bool IsVisibleWithShowControl(InteractArea area, ParameterCurrentValueGetter& getter, int32_t showControlIndex);

// Handled exactly in the EffectControl area, without redraw: the answer of
// controls that own their rectangle but do nothing with the event.
InteractEventResult HandledInEffectControl(const InteractEvent& event);
// Not handled, without redraw.
InteractEventResult NotHandled();

}  // namespace nq
