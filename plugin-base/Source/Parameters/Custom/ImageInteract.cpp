/*
 * Draws a parameter's image into the effect-control area over a filled background, and turns
 * clicks inside that area into a change report for the parameter. To draw, it asks the graphics'
 * content provider for the image and picks a variant by whether the background is dark. Without a
 * provider, only the background is filled. Visibility defers to the shared show-control check. The
 * watched list starts with the drawn parameter, followed by the extra indices passed in.
 */
#include <PluginBase/Parameters/Custom/ImageInteract.h>

#include <PluginBase/Parameters/Custom/UIGraphics.h>

namespace nq {

namespace {

bool IsInControl(const InteractEvent& event) {
    return event.area == InteractArea::EffectControl && event.Contains(event.mouseX, event.mouseY);
}

}  // namespace

ImageInteract::ImageInteract(int32_t parameterIndex, int32_t showControlIndex, std::vector<int32_t> watchedParameters)
    : mParameterIndex(parameterIndex),
      mShowControlIndex(showControlIndex),
      mWatchedParameters(std::move(watchedParameters)) {}

// Weights the channels by the Rec. 709 luma coefficients, which sum to 1. For example, black (0,
// 0, 0) gives 0 and counts as dark, while white (1, 1, 1) gives 1 and counts as light.
bool ImageInteract::IsDarkBackground(float red, float green, float blue) {
    return 0.2126f * red + 0.7152f * green + 0.0722f * blue < 0.5f;
}

bool ImageInteract::IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) {
    return IsVisibleWithShowControl(area, getter, mShowControlIndex);
}

bool ImageInteract::Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) {
    if (view.area != InteractArea::EffectControl) {
        return false;
    }
    const ui::Color background = graphics.GetStandardColor(ui::kStandardColorBackground);
    graphics.FillRect({view.x, view.y, view.width, view.height}, *graphics.MakeBrush(background));
    if (ui::ContentProvider* provider = graphics.GetContentProvider()) {
        const bool dark = IsDarkBackground(background.red, background.green, background.blue);
        graphics.DrawImage({view.x, view.y}, provider->GetImage(getter, mParameterIndex, dark));
    }
    return true;
}

InteractClickResult ImageInteract::OnClick(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                           const InteractEvent& event, int) {
    InteractClickResult result;
    // The click is reported as a change of mParameterIndex without writing any value through the
    // setter. The other result fields stay at their defaults, so no drag is captured and no redraw
    // is requested.
    if (IsInControl(event)) {
        result.handled = true;
        result.reportChange = true;
        result.parameterIndex = mParameterIndex;
    }
    return result;
}

InteractEventResult ImageInteract::OnAdjustCursor(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                                  const InteractEvent& event) {
    // Handled only while the pointer is inside the control rectangle, and never asks for a redraw.
    return {IsInControl(event), false};
}

InteractEventResult ImageInteract::OnMouseExited(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                                 const InteractEvent& event) {
    return HandledInEffectControl(event);
}

InteractEventResult ImageInteract::OnDrag(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                          const InteractEvent& event) {
    return HandledInEffectControl(event);
}

std::vector<int32_t> ImageInteract::GetWatchedParameters() {
    std::vector<int32_t> watched{mParameterIndex};
    watched.insert(watched.end(), mWatchedParameters.begin(), mWatchedParameters.end());
    return watched;
}

}  // namespace nq
