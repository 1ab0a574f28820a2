#pragma once

// The framework's parameter controls as a panel over a composition or layer
// window: every parameter with an interact info gets a row, stacked from the
// window's top-left corner (x 0, the panel's width, the info's height; a
// hidden component takes no room), and every component also gets each event
// with a view of the whole window (area Window). Drawing paints the
// whole-window pass first, then the rows; clicks, cursor moves and mouse
// exits try the rows first and the whole window only when no row handled
// them (clicks: nor captured); drags follow the view the capture was made
// with.
//
// One window manager entry, made by the overlay factory the plug-in base
// adds when the plug-in asks for it; components, panel width and heights
// are fixed at construction. Used on the host's user-interface thread.

#include <PluginBase/Parameters/Custom/InteractsManager.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <cstdint>
#include <vector>

namespace nq {

class OverlayComponentsManager : public InteractsManager {
public:
    static constexpr int32_t kMinimumPanelWidth = 300;

    // One component per description with an interact info, in position
    // order, made by the info's factory (an info without a factory fails
    // with std::bad_function_call); the panel is as wide as the widest info,
    // at least kMinimumPanelWidth.
    explicit OverlayComponentsManager(const ParametersManagerBase& manager);

    int32_t GetPanelWidth() const { return mPanelWidth; }
    const std::vector<int32_t>& GetHeights() const { return mHeights; }

    bool Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) override;
    InteractClickResult OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                const InteractEvent& event, int clickCount) override;
    InteractEventResult OnAdjustCursor(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                       const InteractEvent& event) override;
    InteractEventResult OnMouseExited(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                      const InteractEvent& event) override;
    InteractEventResult OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                               const InteractEvent& event) override;
    // The stacked rows (area EffectControl).
    std::vector<InteractView> GetViews(ParameterCurrentValueGetter& getter, const InteractView& base) override;
    std::vector<InteractEvent> GetEvents(ParameterCurrentValueGetter& getter, const InteractEvent& base) override;

private:
    template <typename View>
    std::vector<View> Stacked(ParameterCurrentValueGetter& getter, const View& base);
    template <typename View>
    std::vector<View> WholeWindow(const View& base) const;
    InteractEventResult Hover(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                              const InteractEvent& event, HoverEvent kind);

    int32_t mPanelWidth = kMinimumPanelWidth;
    std::vector<int32_t> mHeights;
    bool mWholeWindowCapture = false;
};

// The overlay factory of the panel (ParametersManagerBase::AddOverlayInteractFactory).
ParametersManagerBase::OverlayInteractFactory MakeOverlayComponentsFactory(const ParametersManagerBase& manager);

}  // namespace nq
