#pragma once

// The effect-panel control of ImagePreview and VersionInfo parameters: the
// panel's background with the parameter's picture from the drawing's
// content provider on it (unscaled, top-left corner at the control's), the
// picture for a dark or a light background as the panel's colour asks. A
// click on the control reports the parameter as changed, so the parameter
// manager's change handler acts on it. It holds nothing but its
// construction values.

#include <PluginBase/Parameters/Custom/Interact.h>

#include <cstdint>
#include <vector>

namespace nq {

class ImageInteract : public InteractBase {
public:
    // showControlIndex: the Checkbox that shows the control, -1 = always
    // shown; watchedParameters: what the picture depends on.
    ImageInteract(int32_t parameterIndex, int32_t showControlIndex, std::vector<int32_t> watchedParameters);

    bool IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) override;
    bool Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) override;
    // Inside the control (edges included): handled, and a change of the
    // parameter reported; never captures the mouse or asks for a redraw.
    InteractClickResult OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                const InteractEvent& event, int clickCount) override;
    // Handled inside the control, nothing else.
    InteractEventResult OnAdjustCursor(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                       const InteractEvent& event) override;
    InteractEventResult OnMouseExited(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                      const InteractEvent& event) override;
    InteractEventResult OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                               const InteractEvent& event) override;
    // The parameter, then the watched parameters.
    std::vector<int32_t> GetWatchedParameters() override;

    // Whether pictures for a dark background suit a panel of this colour:
    // its luminance (0.2126 red + 0.7152 green + 0.0722 blue) is below 0.5.
    static bool IsDarkBackground(float red, float green, float blue);

private:
    int32_t mParameterIndex;
    int32_t mShowControlIndex;
    std::vector<int32_t> mWatchedParameters;
};

}  // namespace nq
