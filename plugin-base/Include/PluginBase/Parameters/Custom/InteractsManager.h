#pragma once

// An ordered list of interacts acting as one: the interacts of a composition
// or layer window (the overlay factories' interacts and the overlay
// parameters' editors). Later interacts are drawn on top and get clicks,
// cursor and mouse-exit events first; a handled answer stops an event there.
// needsRedraw answers are merged and stay inside the system.
//
// Made by the window's first event and kept until its context closes
// (InteractEventsAE); used on the host's user-interface thread only.

#include <PluginBase/Parameters/Custom/Interact.h>

#include <cstdint>
#include <vector>

namespace nq {

class ParametersManagerBase;

class InteractsManager : public InteractBase {
public:
    InteractsManager() = default;
    ~InteractsManager() override;

    // Appends, in order, one interact from each overlay factory of the
    // manager (registration order), then, when withParameterOverlays, the
    // editor of every description whose interact info has the overlay flag
    // (position order). A description whose info has no factory fails with
    // std::bad_function_call.
    void CollectInteracts(const ParametersManagerBase& manager, bool withParameterOverlays);

    void Add(InteractPtr interact);
    int32_t GetCount() const { return static_cast<int32_t>(mInteracts.size()); }
    InteractBase& GetInteract(int32_t position) const { return *mInteracts.at(static_cast<size_t>(position)); }
    // The list position of the interact that captured the mouse; -1 before
    // any capturing click.
    int32_t GetCapturedIndex() const { return mCapturedIndex; }

    bool IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) override { return true; }
    bool Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) override;
    InteractClickResult OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                const InteractEvent& event, int clickCount) override;
    InteractEventResult OnAdjustCursor(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                       const InteractEvent& event) override;
    InteractEventResult OnMouseExited(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                      const InteractEvent& event) override;
    InteractEventResult OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                               const InteractEvent& event) override;
    // The interacts' lists concatenated in list order, duplicates kept.
    std::vector<int32_t> GetWatchedParameters() override;

    // One view or event per interact (entry i for interact i); here a copy
    // of the base for each. Derived managers lay out views of their own.
    virtual std::vector<InteractView> GetViews(ParameterCurrentValueGetter& getter, const InteractView& base);
    virtual std::vector<InteractEvent> GetEvents(ParameterCurrentValueGetter& getter, const InteractEvent& base);

protected:
    // The dispatch routines over explicit views or events (entry i for
    // interact i); only visible interacts (IsVisible with the entry's area)
    // take part.
    // Every visible interact draws in list order; true when any drew.
    bool DrawInteracts(ParameterCurrentValueGetter& getter, const std::vector<InteractView>& views,
                       ui::Graphics& graphics);
    // From the last to the first until one handles the click; reportChange
    // and its index are taken from each that sets it (the last tried wins),
    // needsRedraw is merged, and a capturing interact becomes the captured
    // one.
    InteractClickResult ClickInteracts(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                       const std::vector<InteractEvent>& events, int clickCount);
    enum class HoverEvent { AdjustCursor, MouseExited };
    // From the last to the first until one handles it; needsRedraw merged.
    InteractEventResult HoverInteracts(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                       const std::vector<InteractEvent>& events, HoverEvent kind);
    // The captured interact's drag, when there is one and it is visible;
    // otherwise not handled.
    InteractEventResult DragCaptured(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                     const std::vector<InteractEvent>& events);

    std::vector<InteractPtr> mInteracts;
    int32_t mCapturedIndex = -1;
};

}  // namespace nq
