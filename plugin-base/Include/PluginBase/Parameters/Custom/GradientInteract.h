#pragma once

// The effect-panel editors of gradient values: a colour bar with one tab per
// key below it. Keys are dragged along the bar, dragged off the control
// (past its edge away from the bar) to remove them, added by a double click
// between keys, recoloured by a double click on a key (the host's colour
// picker) and given the next interpolation type by a Control click.
//
// - nq::GradientInteract edits an nq::Gradient.
// - nq::GradientColorSpaceInteract edits an nq::GradientColorSpace, whose
//   colours are mixed in the colour space and hue mode of two Popup
//   parameters; every edit of its keys bakes a value in interpolation mode
//   into plain keys first.
//
// Without the colour picker (editWithColorPicker false, hosts other than AE)
// a click selects a key instead: the selection is stored in the value and
// the key's colour is copied into the linked Color parameter.
//
// Each edit reads the value, changes a copy and writes it back whole. Key
// positions made by the mouse stay within the gradient's range [0, 1], also
// where the mouse is beyond the bar's ends. One instance per host context:
// the grabbed key lives in it between drag events, which is what brings a
// key dragged off the control back when the mouse returns. Used on the
// host's user-interface thread only.

#include <PluginBase/Parameters/Custom/Interact.h>
#include <PluginBase/Parameters/Custom/UIGraphics.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

namespace nq {

// Geometry of a gradient editor in a view (window coordinates).
struct GradientEditorLayout {
    static constexpr float kBarMargin = 6.0f;       // bar inset left and right
    static constexpr float kTabRowHeight = 17.0f;   // below the bar (above it with yUp)
    static constexpr float kTabWidth = 10.0f;
    static constexpr float kTabHeight = 15.0f;
    static constexpr float kHitPixels = 8.0f;       // a key is hit within this many pixels in x

    explicit GradientEditorLayout(const InteractView& view);

    ui::Rect bar;      // the colour bar
    int columns = 0;   // one colour per column: int(bar.width)
    float tabTop = 0;  // top of the key tabs

    // The x of a key's tab centre for a position.
    float TabCenter(float position) const;
    // Position on the bar under a window x (not limited to [0, 1]).
    float PositionAt(float x) const { return (x - bar.x) / bar.width; }
};

// What the two editors share: the linked parameters, the drag in progress
// and the event logic. The value itself is reached through a per-event
// session that each editor makes.
class GradientEditorBase : public InteractBase {
public:
    bool IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) override;
    bool Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) override;
    InteractClickResult OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                const InteractEvent& event, int clickCount) override;
    InteractEventResult OnAdjustCursor(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                       const InteractEvent& event) override {
        return HandledInEffectControl(event);
    }
    InteractEventResult OnMouseExited(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                      const InteractEvent& event) override {
        return HandledInEffectControl(event);
    }
    InteractEventResult OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                               const InteractEvent& event) override;

    // The key being dragged (position order), -1 for none.
    int32_t GetDragKeyIndex() const { return mDragKeyIndex; }

    // The title of the colour picker a double click on a key opens.
    static constexpr const char* kColorPickerTitle = "Gradient Color";

    // One event's copy of the value as the editor sees and edits it; each
    // editor's Open makes its own kind (GradientInteract.cpp).
    class Session;

protected:
    GradientEditorBase(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                       bool editWithColorPicker);

    virtual std::unique_ptr<Session> Open(ParameterCurrentValueGetter& getter) const = 0;

    int32_t mParameterIndex;
    int32_t mColorIndex;
    int32_t mShowControlIndex;
    bool mEditWithColorPicker;
    int32_t mDragKeyIndex = -1;
    float mDragOffset = 0.0f;  // key x on screen minus mouse x at the grab
    int32_t mDragKeyType = 0;
    glm::vec3 mDragKeyColor{0.0f};
};

class GradientInteract final : public GradientEditorBase {
public:
    GradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex, bool editWithColorPicker);

    std::vector<int32_t> GetWatchedParameters() override { return {mColorIndex, mShowControlIndex}; }

protected:
    std::unique_ptr<Session> Open(ParameterCurrentValueGetter& getter) const override;
};

class GradientColorSpaceInteract final : public GradientEditorBase {
public:
    GradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                               int32_t colorSpaceIndex, int32_t hueInterpolationIndex, bool editWithColorPicker);

    std::vector<int32_t> GetWatchedParameters() override {
        return {mColorIndex, mShowControlIndex, mColorSpaceIndex, mHueInterpolationIndex};
    }

    // The colour space and hue mode passed on for Popup choices: colour space
    // 0 and 2 as chosen, any other 1 (Oklab); hue modes 1 to 3 as chosen, any
    // other 0.
    static int ColorSpaceOfChoice(int choice);
    static int HueModeOfChoice(int choice);

protected:
    std::unique_ptr<Session> Open(ParameterCurrentValueGetter& getter) const override;

private:
    int32_t mColorSpaceIndex;
    int32_t mHueInterpolationIndex;
};

InteractPtr MakeGradientInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                 bool editWithColorPicker);
InteractPtr MakeGradientColorSpaceInteract(int32_t parameterIndex, int32_t colorIndex, int32_t showControlIndex,
                                           int32_t colorSpaceIndex, int32_t hueInterpolationIndex,
                                           bool editWithColorPicker);

}  // namespace nq
