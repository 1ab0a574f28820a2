/*
 * Holds a list of interacts and forwards drawing and mouse events to them as one composite
 * interact. Each entry point first builds one view or event per interact through GetViews or
 * GetEvents, which here copy the incoming one unchanged (OverlayComponentsManager supplies its
 * own), then hands that list to the shared dispatch loops. Drawing runs over visible interacts
 * from first to last. Clicks and hovers run from last to first and stop at the first one that
 * handles them. A click that asks to capture drag records its index, and later drags go only to
 * that interact.
 */
#include <PluginBase/Parameters/Custom/InteractsManager.h>

#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <algorithm>
#include <functional>

namespace nq {

InteractsManager::~InteractsManager() = default;

// Overlay factories are added first, so they sit earlier in the list and are offered clicks after
// the parameter overlays. Parameter overlays are added afterwards, only when requested, and only
// for descriptions whose interact info is marked as overlay.
void InteractsManager::CollectInteracts(const ParametersManagerBase& manager, bool withParameterOverlays) {
    for (const ParametersManagerBase::OverlayInteractFactory& factory : manager.GetOverlayInteractFactories()) {
        Add(factory());
    }
    if (!withParameterOverlays) {
        return;
    }
    for (const ParameterDescription& description : manager.GetDescriptions()) {
        if (description.mInteractInfo && description.mInteractInfo->mOverlay) {
            Add(description.mInteractInfo->mFactory(description.mIndex));
        }
    }
}

void InteractsManager::Add(InteractPtr interact) {
    mInteracts.push_back(std::move(interact));
}

// Every interact gets the same view, and the vector length matches mInteracts so the loops below
// can pair them by index.
std::vector<InteractView> InteractsManager::GetViews(ParameterCurrentValueGetter&, const InteractView& base) {
    return std::vector<InteractView>(mInteracts.size(), base);
}

std::vector<InteractEvent> InteractsManager::GetEvents(ParameterCurrentValueGetter&, const InteractEvent& base) {
    return std::vector<InteractEvent>(mInteracts.size(), base);
}

bool InteractsManager::Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) {
    return DrawInteracts(getter, GetViews(getter, view), graphics);
}

InteractClickResult InteractsManager::OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                              const InteractEvent& event, int clickCount) {
    return ClickInteracts(getter, setter, GetEvents(getter, event), clickCount);
}

InteractEventResult InteractsManager::OnAdjustCursor(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                     const InteractEvent& event) {
    return HoverInteracts(getter, setter, GetEvents(getter, event), HoverEvent::AdjustCursor);
}

InteractEventResult InteractsManager::OnMouseExited(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                    const InteractEvent& event) {
    return HoverInteracts(getter, setter, GetEvents(getter, event), HoverEvent::MouseExited);
}

InteractEventResult InteractsManager::OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                             const InteractEvent& event) {
    return DragCaptured(getter, setter, GetEvents(getter, event));
}

// Concatenates each interact's list in order, and duplicates are kept.
std::vector<int32_t> InteractsManager::GetWatchedParameters() {
    std::vector<int32_t> watched;
    for (const InteractPtr& interact : mInteracts) {
        const std::vector<int32_t> own = interact->GetWatchedParameters();
        watched.insert(watched.end(), own.begin(), own.end());
    }
    return watched;
}

bool InteractsManager::DrawInteracts(ParameterCurrentValueGetter& getter, const std::vector<InteractView>& views,
                                     ui::Graphics& graphics) {
    bool drew = false;
    // Stops at the shorter of the two lists. Draw is evaluated before the ||, so an earlier true
    // result never skips drawing later interacts, and the return is true if any visible interact
    // drew.
    for (size_t i = 0; i < mInteracts.size() && i < views.size(); ++i) {
        if (mInteracts[i]->IsVisible(views[i].area, getter)) {
            drew = mInteracts[i]->Draw(getter, views[i], graphics) || drew;
        }
    }
    return drew;
}

InteractClickResult InteractsManager::ClickInteracts(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                     const std::vector<InteractEvent>& events, int clickCount) {
    InteractClickResult result;
    // Counts down from the last index: i-- > 0 tests and then decrements, so with 3 entries it
    // visits 2, 1, 0, and with none the body never runs. Later-added interacts are therefore
    // treated as lying on top.
    for (size_t i = std::min(mInteracts.size(), events.size()); i-- > 0;) {
        InteractBase& interact = *mInteracts[i];
        if (!interact.IsVisible(events[i].area, getter)) {
            continue;
        }
        const InteractClickResult own = interact.OnClick(getter, setter, events[i], clickCount);
        // A report met later in the loop overwrites an earlier one, so the lowest-index reporter
        // reached before stopping sets parameterIndex.
        if (own.reportChange) {
            result.reportChange = true;
            result.parameterIndex = own.parameterIndex;
        }
        result.needsRedraw = result.needsRedraw || own.needsRedraw;
        // mCapturedIndex is not reset by this loop, so an earlier capture stays recorded when no
        // interact captures this click.
        if (own.captureDrag) {
            result.captureDrag = true;
            mCapturedIndex = static_cast<int32_t>(i);
        }
        if (own.handled) {
            result.handled = true;
            break;
        }
    }
    return result;
}

InteractEventResult InteractsManager::HoverInteracts(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                     const std::vector<InteractEvent>& events, HoverEvent kind) {
    InteractEventResult result;
    for (size_t i = std::min(mInteracts.size(), events.size()); i-- > 0;) {
        InteractBase& interact = *mInteracts[i];
        if (!interact.IsVisible(events[i].area, getter)) {
            continue;
        }
        // Interacts that do not handle the event still receive it and may request a redraw, until
        // one of them handles it.
        const InteractEventResult own = kind == HoverEvent::AdjustCursor
                                            ? interact.OnAdjustCursor(getter, setter, events[i])
                                            : interact.OnMouseExited(getter, setter, events[i]);
        result.needsRedraw = result.needsRedraw || own.needsRedraw;
        if (own.handled) {
            result.handled = true;
            break;
        }
    }
    return result;
}

InteractEventResult InteractsManager::DragCaptured(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                   const std::vector<InteractEvent>& events) {
    // Nothing is dispatched, and an empty result is returned, when no capture was recorded or when
    // the stored index no longer fits the current lists.
    if (mCapturedIndex < 0 || static_cast<size_t>(mCapturedIndex) >= mInteracts.size() ||
        static_cast<size_t>(mCapturedIndex) >= events.size()) {
        return {};
    }
    const InteractEvent& event = events[static_cast<size_t>(mCapturedIndex)];
    InteractBase& interact = *mInteracts[static_cast<size_t>(mCapturedIndex)];
    // A captured interact that has been hidden since the click gets no drag.
    if (!interact.IsVisible(event.area, getter)) {
        return {};
    }
    return interact.OnDrag(getter, setter, event);
}

}  // namespace nq
