#pragma once

// An interact for tests of the custom-UI plumbing: it records every
// operation it receives (with the view or event and click count) into a
// shared log, answers as the test says, paints its view (or a given window
// rectangle) in its colour when drawn, and runs the test's hooks, so a test
// can write values from a click or draw through the graphics object.

#include <PluginBase/Parameters/Custom/Interact.h>
#include <PluginBase/Parameters/Custom/UIGraphics.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nq::test {

struct InteractCall {
    std::string interact;  // the interact's name
    std::string op;        // "Draw", "OnClick", "OnAdjustCursor", "OnMouseExited", "OnDrag", "IsVisible"
    InteractEvent event;   // the view (for Draw and IsVisible: area only) with the mouse fields
    int clickCount = 0;
};

struct RecordingInteractSetup {
    std::string name;
    // Areas the interact is visible in (IsVisible); all when empty.
    std::vector<InteractArea> visibleIn;
    // The usual rule instead (IsVisibleWithShowControl), where not -1.
    int32_t showControlIndex = -1;
    bool drawAnswer = true;
    InteractClickResult clickAnswer;
    InteractEventResult cursorAnswer;
    InteractEventResult exitAnswer;
    InteractEventResult dragAnswer;
    std::vector<int32_t> watched;
    // Painted when drawn: the view's rectangle, or this window rectangle.
    std::optional<ui::Color> paint;
    std::optional<ui::Rect> paintRect;
    // Answers clicks instead of clickAnswer, where set.
    std::function<InteractClickResult(const InteractEvent&)> clickBy;
    // Run on a click or a draw before the answer is given.
    std::function<void(ParameterCurrentValueGetter&, ParameterValueSetter&, const InteractEvent&)> onClick;
    std::function<void(ParameterCurrentValueGetter&, const InteractView&, ui::Graphics&)> onDraw;
};

class RecordingInteract : public InteractBase {
public:
    RecordingInteract(RecordingInteractSetup setup, std::shared_ptr<std::vector<InteractCall>> log)
        : mSetup(std::move(setup)), mLog(std::move(log)) {}

    bool IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) override {
        if (mSetup.showControlIndex != -1) {
            return IsVisibleWithShowControl(area, getter, mSetup.showControlIndex);
        }
        if (mSetup.visibleIn.empty()) {
            return true;
        }
        for (InteractArea visible : mSetup.visibleIn) {
            if (visible == area) {
                return true;
            }
        }
        return false;
    }

    bool Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) override {
        InteractEvent event;
        static_cast<InteractView&>(event) = view;
        Record("Draw", event, 0);
        if (mSetup.onDraw) {
            mSetup.onDraw(getter, view, graphics);
        }
        if (mSetup.paint) {
            const ui::Rect rect = mSetup.paintRect ? *mSetup.paintRect : ui::Rect{view.x, view.y, view.width, view.height};
            graphics.FillRect(rect, *graphics.MakeBrush(*mSetup.paint));
        }
        return mSetup.drawAnswer;
    }

    InteractClickResult OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                const InteractEvent& event, int clickCount) override {
        Record("OnClick", event, clickCount);
        if (mSetup.onClick) {
            mSetup.onClick(getter, setter, event);
        }
        return mSetup.clickBy ? mSetup.clickBy(event) : mSetup.clickAnswer;
    }

    InteractEventResult OnAdjustCursor(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                       const InteractEvent& event) override {
        Record("OnAdjustCursor", event, 0);
        return mSetup.cursorAnswer;
    }

    InteractEventResult OnMouseExited(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                      const InteractEvent& event) override {
        Record("OnMouseExited", event, 0);
        return mSetup.exitAnswer;
    }

    InteractEventResult OnDrag(ParameterCurrentValueGetter&, ParameterValueSetter&, const InteractEvent& event) override {
        Record("OnDrag", event, 0);
        return mSetup.dragAnswer;
    }

    std::vector<int32_t> GetWatchedParameters() override { return mSetup.watched; }

private:
    void Record(const char* op, const InteractEvent& event, int clickCount) {
        mLog->push_back({mSetup.name, op, event, clickCount});
    }

    RecordingInteractSetup mSetup;
    std::shared_ptr<std::vector<InteractCall>> mLog;
};

}  // namespace nq::test
