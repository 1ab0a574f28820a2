/*
 * Lays out every parameter that has interact info as a vertical stack of rows in a panel, and also
 * offers each interact the whole window. Rows are as wide as the widest declared width and as tall
 * as their own declared height, and hidden rows collapse to zero height. Clicks and hovers try the
 * stacked rows first and fall back to whole-window views only when no row handled them. A
 * whole-window drag capture is remembered so that later drags receive the same kind of views.
 */
#include <PluginBase/Parameters/Custom/OverlayComponentsManager.h>

#include <algorithm>

namespace nq {

// mHeights is filled in step with mInteracts, one height per added interact, which Stacked relies
// on when it indexes both by i.
OverlayComponentsManager::OverlayComponentsManager(const ParametersManagerBase& manager) {
    for (const ParameterDescription& description : manager.GetDescriptions()) {
        if (!description.mInteractInfo) {
            continue;
        }
        const ParameterInteractInfo& info = *description.mInteractInfo;
        mPanelWidth = std::max(mPanelWidth, info.mWidth);
        Add(info.mFactory(description.mIndex));
        mHeights.push_back(info.mHeight);
    }
}

template <typename View>
std::vector<View> OverlayComponentsManager::Stacked(ParameterCurrentValueGetter& getter, const View& base) {
    std::vector<View> views(mInteracts.size(), base);
    // Rows are placed top to bottom. For example, heights 20, 30 and 10 with the middle row hidden
    // give y = 0, 20, 20 and heights 20, 0, 10.
    float y = 0.0f;
    for (size_t i = 0; i < views.size(); ++i) {
        View& view = views[i];
        view.area = InteractArea::EffectControl;
        view.x = 0.0f;
        view.y = y;
        view.width = static_cast<float>(mPanelWidth);
        const bool visible = mInteracts[i]->IsVisible(InteractArea::EffectControl, getter);
        view.height = visible ? static_cast<float>(mHeights[i]) : 0.0f;
        y += view.height;
    }
    return views;
}

template <typename View>
std::vector<View> OverlayComponentsManager::WholeWindow(const View& base) const {
    View view = base;
    view.area = InteractArea::Window;
    return std::vector<View>(mInteracts.size(), view);
}

std::vector<InteractView> OverlayComponentsManager::GetViews(ParameterCurrentValueGetter& getter,
                                                             const InteractView& base) {
    return Stacked(getter, base);
}

std::vector<InteractEvent> OverlayComponentsManager::GetEvents(ParameterCurrentValueGetter& getter,
                                                               const InteractEvent& base) {
    return Stacked(getter, base);
}

bool OverlayComponentsManager::Draw(ParameterCurrentValueGetter& getter, const InteractView& view,
                                    ui::Graphics& graphics) {
    // Both passes always run, with the window views drawn first so the rows are painted over them.
    const bool wholeWindow = DrawInteracts(getter, WholeWindow(view), graphics);
    const bool rows = DrawInteracts(getter, GetViews(getter, view), graphics);
    return wholeWindow || rows;
}

InteractClickResult OverlayComponentsManager::OnClick(ParameterCurrentValueGetter& getter,
                                                      ParameterValueSetter& setter, const InteractEvent& event,
                                                      int clickCount) {
    InteractClickResult result = ClickInteracts(getter, setter, GetEvents(getter, event), clickCount);
    // Cleared before any fallback, so a capture by a row also discards an earlier whole-window
    // capture.
    mWholeWindowCapture = false;
    if (result.handled || result.captureDrag) {
        return result;
    }
    const InteractClickResult window = ClickInteracts(getter, setter, WholeWindow(event), clickCount);
    if (window.reportChange) {
        result.reportChange = true;
        result.parameterIndex = window.parameterIndex;
    }
    // The row pass set neither flag, so the window pass alone decides both.
    result.handled = window.handled;
    result.captureDrag = window.captureDrag;
    result.needsRedraw = result.needsRedraw || window.needsRedraw;
    mWholeWindowCapture = window.captureDrag;
    return result;
}

InteractEventResult OverlayComponentsManager::OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                     const InteractEvent& event) {
    // Uses the same kind of views as the click that captured, so mCapturedIndex points into a
    // matching list.
    return DragCaptured(getter, setter, mWholeWindowCapture ? WholeWindow(event) : GetEvents(getter, event));
}

InteractEventResult OverlayComponentsManager::Hover(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                    const InteractEvent& event, HoverEvent kind) {
    InteractEventResult result = HoverInteracts(getter, setter, GetEvents(getter, event), kind);
    if (result.handled) {
        return result;
    }
    const InteractEventResult window = HoverInteracts(getter, setter, WholeWindow(event), kind);
    result.handled = window.handled;
    result.needsRedraw = result.needsRedraw || window.needsRedraw;
    return result;
}

InteractEventResult OverlayComponentsManager::OnAdjustCursor(ParameterCurrentValueGetter& getter,
                                                             ParameterValueSetter& setter, const InteractEvent& event) {
    return Hover(getter, setter, event, HoverEvent::AdjustCursor);
}

InteractEventResult OverlayComponentsManager::OnMouseExited(ParameterCurrentValueGetter& getter,
                                                            ParameterValueSetter& setter, const InteractEvent& event) {
    return Hover(getter, setter, event, HoverEvent::MouseExited);
}

ParametersManagerBase::OverlayInteractFactory MakeOverlayComponentsFactory(const ParametersManagerBase& manager) {
    // The factory holds a reference to manager, so the manager must outlive it. Each call builds a
    // fresh OverlayComponentsManager from the manager's descriptions at that time.
    return [&manager] { return MakeInteract<OverlayComponentsManager>(manager); };
}

}  // namespace nq
