#pragma once

// The effect-panel editor of a Custom parameter whose value is an nq::Ramp:
// the curve over a 6-pixel margin with a square handle per key and a frame.
// A drag moves a key (clamped to the curve area), a double click adds a key
// at the mouse or removes the key under it, a Control click switches the
// interpolation through the ramp type's cycle, and the key under the mouse
// is outlined thicker. It acts in the EffectControl area only.
//
// Every edit reads the value through the event's getter, changes a copy and
// writes the whole value back through the event's setter, once per event;
// the editor keeps only the dragged and hovered key indexes and the grab
// offset between events.

#include <PluginBase/Parameters/Custom/Interact.h>

#include <cstdint>

namespace nq {

class Ramp;

class RampInteract : public InteractBase {
public:
    // showControlIndex: the Checkbox that shows the control, -1 = always shown.
    RampInteract(int32_t parameterIndex, int32_t showControlIndex);

    bool IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) override;
    bool Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) override;
    InteractClickResult OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                const InteractEvent& event, int clickCount) override;
    InteractEventResult OnAdjustCursor(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                       const InteractEvent& event) override;
    InteractEventResult OnMouseExited(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                      const InteractEvent& event) override;
    InteractEventResult OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                               const InteractEvent& event) override;
    // The ramp parameter itself.
    std::vector<int32_t> GetWatchedParameters() override { return {mParameterIndex}; }

    // The key being dragged and the key under the mouse (index in x order),
    // -1 for none.
    int32_t GetDraggedIndex() const { return mDraggedIndex; }
    int32_t GetHoverIndex() const { return mHoverIndex; }

    // The interpolation a Control click switches a ramp of `type` to from
    // `interpolation`: type 0 cycles eased, Bezier, linear, constant; type 1
    // linear, constant; other types keep theirs. An interpolation outside
    // the type's cycle starts it again (eased for type 0, linear for type 1).
    static int32_t NextInterpolation(int32_t type, int32_t interpolation);

private:
    struct Hit {
        int32_t index = -1;  // the key hit, -1 for none
        float x = 0.0f;      // the key's position, or the mouse in curve units
        float y = 0.0f;      // (screen orientation when nothing is hit)
    };

    Hit HitTest(const Ramp& ramp, const InteractEvent& event) const;

    int32_t mParameterIndex;
    int32_t mShowControlIndex;
    int32_t mDraggedIndex = -1;
    float mDragOffsetX = 0.0f;  // key on screen minus mouse at the grab, pixels
    float mDragOffsetY = 0.0f;
    int32_t mHoverIndex = -1;
};

// A new ramp editor as the parameter's interact factory returns it.
InteractPtr MakeRampInteract(int32_t parameterIndex, int32_t showControlIndex);

}  // namespace nq
