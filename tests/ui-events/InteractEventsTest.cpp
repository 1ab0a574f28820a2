// Custom-UI events as the host sends them, through EffectMain and the plug-in
// base, to the interacts of the effect panel and of composition and layer
// windows: the views and events they are given, what reaches the host back
// (handled, send_drag), edits reaching the parameter manager and the stored
// value, and events that must be ignored.

#include "ExpectThrow.h"
#include "ParamsTestUtil.h"
#include "UIHostFixture.h"

#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/Custom/AE/InteractEventsAE.h>
#include <PluginBase/Ramp.h>

#include <functional>
#include <map>
#include <string>

namespace {

using nlohmann::json;
using nq::InteractArea;
using nq::test::InteractCall;
using nq::test::RecordingInteract;
using nq::test::RecordingInteractSetup;

// Description positions; host indexes follow them (no skipped entries).
enum Position : int32_t {
    // Positions in the array returned by Descriptions. Tests turn them into host indexes with
    // HostIndex and use them directly as parameter indexes and as keys of mSetups and mMade.
    kSource = 0,
    kShowCurve = 1,  // Checkbox
    kCurve = 2,      // Ramp with an effect-panel editor
    kColors = 3,     // Gradient with an editor that is also a window overlay
    kAmount = 4,     // a slider: no editor
};

// Stored values are compared with these strings as they stand, so the ramp strings must read
// exactly as the stored value serialises.
const char* const kRampDefault = R"({"interpolation":1,"keys":[[0.0,0.0],[1.0,1.0]],"type":1})";
const char* const kGradientDefault =
    R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]]})";
// Differs from the default in type, interpolation and keys, so both the stored value and the
// handler's read show whether the edit arrived.
const char* const kEditedRamp = R"({"interpolation":2,"keys":[[0.0,0.5],[1.0,0.25]],"type":0})";

template <typename T>
nq::ParameterCustomSettingsPtr Settings(const std::string& name) {
    // Builds a custom type's settings from the instance ArbHandlerAE<T>::Get returns, with a
    // default value made by that handler's New. The returned pointer deletes the settings with the
    // deleter given here.
    auto* settings = new nq::ParameterCustomSettings;
    settings->mTypeName = name;
    settings->mMakeDefaultValue = [] { return nq::ArbHandlerAE<T>::Get().New(); };
    settings->mArbHandler = &nq::ArbHandlerAE<T>::Get();
    return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
}

class InteractEventsTest : public nq::test::UIHostTest {
protected:
    json Descriptions() override {
        using nqtest::Entry;
        // The order must match the Position enum, since tests address parameters by those
        // positions.
        return json::array({
            Entry("SourceClip", 1, "Source"),
            Entry("Checkbox", 2, "Show Curve", {{"default", {{"value", true}}}}),
            Entry("Custom", 3, "Curve", {{"valueType", "Ramp"}, {"default", json::parse(kRampDefault)}}),
            Entry("Custom", 4, "Colors", {{"valueType", "Gradient"}, {"default", json::parse(kGradientDefault)}}),
            nqtest::Slider(5, "Amount"),
        });
    }

    // Each custom type's editor is a recording interact set up by the test
    // (mSetups by description index); the Gradient's is also an overlay.
    void RegisterTypes(nq::ParametersManagerBase& manager) override {
        // Only the Gradient's editor is also an overlay, so window tests see it and never the
        // Ramp's.
        RegisterType<nq::Ramp>(manager, "Ramp", false);
        RegisterType<nq::Gradient>(manager, "Gradient", true);
    }

    void PrepareManager(nq::ParametersManagerBase& manager) override {
        // Records each change reported for the curve, and the curve's value as the getter returns
        // it inside the handler, so tests can check that the handler already sees an edit.
        manager.RegisterParameterChangedHandler(
            kCurve, [this](nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter&, int32_t index) {
                mChanged.push_back(index);
                mRampSeenByHandler = getter.GetCustom(kCurve);
            });
    }

    template <typename T>
    void RegisterType(nq::ParametersManagerBase& manager, const std::string& name, bool overlay) {
        manager.RegisterCustomParameterType(
            name,
            [this, overlay](nq::ParameterDescription&, const json&) {
                // Each parameter of the type gets a 150 by 60 control; the effect-panel tests
                // check these sizes on the host's control frame.
                nq::ParameterInteractInfo info;
                info.mWidth = 150;
                info.mHeight = 60;
                info.mOverlay = overlay;
                // Editors are made on the first event that needs one, not when the context opens,
                // so the setup is read from mSetups at that moment and tests change mSetups before
                // that event. Unnamed editors are called after their description index; the
                // Gradient's, for example, is editor 3.
                info.mFactory = [this](int32_t index) -> nq::InteractPtr {
                    ++mMade[index];
                    // operator[] adds a default setup for an index the test never set.
                    RecordingInteractSetup setup = mSetups[index];
                    if (setup.name.empty()) {
                        setup.name = "editor " + std::to_string(index);
                    }
                    // Every editor shares one log, so the order of calls across editors and
                    // overlays can be checked.
                    return nq::MakeInteract<RecordingInteract>(setup, mLog);
                };
                return info;
            },
            [name](nq::ParameterDescription&, const json&) { return Settings<T>(name); }, {});
    }

    // The log's entries of one operation.
    std::vector<InteractCall> Calls(const std::string& op) const {
        std::vector<InteractCall> calls;
        for (const InteractCall& call : *mLog) {
            if (call.op == op) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // Integer centre of a host rectangle; the division drops any half pixel.
    static PF_Point Center(const PF_Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    std::map<int32_t, RecordingInteractSetup> mSetups;
    std::map<int32_t, int> mMade;
    // Shared with every recording interact the factories make, so it records their calls in one
    // sequence.
    std::shared_ptr<std::vector<InteractCall>> mLog = std::make_shared<std::vector<InteractCall>>();
    std::vector<int32_t> mChanged;
    std::string mRampSeenByHandler;
};

TEST_F(InteractEventsTest, EffectPanelDrawGivesTheControlAndTitleFramesUnscaled) {
    // The red paint lets the test find the editor's drawing among the panel's pixels.
    mSetups[kCurve].paint = nq::ui::Color{1.0f, 0.0f, 0.0f, 1.0f};
    auto& panel = OpenEffectPanel();
    ASSERT_TRUE(panel.Opened().Handled());

    const auto drawn = panel.Draw(HostIndex(kCurve));
    ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
    EXPECT_TRUE(drawn.Handled());
    // The second draw is of the parameter's title area.
    const auto title = panel.Draw(HostIndex(kCurve), PF_EA_PARAM_TITLE);
    ASSERT_FALSE(title.Failed()) << title.call.message;

    const auto draws = Calls("Draw");
    ASSERT_EQ(draws.size(), 2u);
    const PF_Rect control = panel.ControlFrame(HostIndex(kCurve));
    const PF_Rect titleFrame = panel.TitleFrame(HostIndex(kCurve));
    struct Expected {
        InteractArea area;
        PF_Rect frame;
    };
    const Expected expected[] = {{InteractArea::EffectControl, control}, {InteractArea::EffectTitle, titleFrame}};
    // Effect-panel views are in host pixels: scale 1, y down, and the host's frame rewritten as x,
    // y, width and height.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const nq::InteractEvent& view = draws[i].event;
        EXPECT_EQ(view.area, expected[i].area);
        EXPECT_EQ(view.scaleX, 1.0f);
        EXPECT_EQ(view.scaleY, 1.0f);
        EXPECT_EQ(view.x, static_cast<float>(expected[i].frame.left));
        EXPECT_EQ(view.y, static_cast<float>(expected[i].frame.top));
        EXPECT_EQ(view.width, static_cast<float>(expected[i].frame.right - expected[i].frame.left));
        EXPECT_EQ(view.height, static_cast<float>(expected[i].frame.bottom - expected[i].frame.top));
        EXPECT_EQ(view.yUp, 0);
    }
    // The control's size is the 150 by 60 asked for in the interact info.
    EXPECT_EQ(control.right - control.left, 150);
    EXPECT_EQ(control.bottom - control.top, 60);

    // The editor painted its view: inside the control red, just outside the
    // panel's background.
    SaveWindow(panel, "effect-panel");
    const nq::host::Rgba8 red{255, 0, 0, 255};
    EXPECT_EQ(panel.Surface().Pixel(control.left + 1, control.top + 1), red);
    EXPECT_EQ(panel.Surface().Pixel(control.right - 1, control.bottom - 1), red);
    EXPECT_NE(panel.Surface().Pixel(control.right + 1, control.bottom - 1), red);
    EXPECT_NE(panel.Surface().Pixel(control.left + 1, control.bottom + 1), red);
}

TEST_F(InteractEventsTest, ClicksCarryTheMousePointClickCountAndModifiers) {
    auto& panel = OpenEffectPanel();
    const PF_Rect control = panel.ControlFrame(HostIndex(kCurve));
    // Caps Lock and the Mac Control key map to no interact modifier, so the last case carries only
    // Control, Shift and Alt.
    const struct {
        PF_Modifiers host;
        uint32_t interact;
        A_short clicks;
    } cases[] = {
        {PF_Mod_NONE, nq::kInteractModifierNone, 1},
        {PF_Mod_SHIFT_KEY, nq::kInteractModifierShift, 2},
        {PF_Mod_CMD_CTRL_KEY, nq::kInteractModifierControl, 1},
        {PF_Mod_OPT_ALT_KEY, nq::kInteractModifierAlt, 1},
        {PF_Mod_CMD_CTRL_KEY | PF_Mod_SHIFT_KEY | PF_Mod_OPT_ALT_KEY | PF_Mod_CAPS_LOCK_KEY | PF_Mod_MAC_CONTROL_KEY,
         nq::kInteractModifierControl | nq::kInteractModifierShift | nq::kInteractModifierAlt, 2},
    };
    PF_Point at{control.left + 7, control.top + 9};
    for (const auto& c : cases) {
        const auto clicked = panel.Click(at, HostIndex(kCurve), c.host, c.clicks);
        ASSERT_FALSE(clicked.Failed()) << clicked.call.message;
        // Each click lands one pixel further right, so each recorded call can be matched to its
        // case by mouseX.
        ++at.h;
    }
    const auto clicks = Calls("OnClick");
    ASSERT_EQ(clicks.size(), std::size(cases));
    for (size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clicks[i].event.modifiers, cases[i].interact);
        EXPECT_EQ(clicks[i].clickCount, cases[i].clicks);
        EXPECT_EQ(clicks[i].event.mouseX, static_cast<float>(control.left + 7 + static_cast<int>(i)));
        EXPECT_EQ(clicks[i].event.mouseY, static_cast<float>(control.top + 9));
        EXPECT_EQ(clicks[i].event.area, InteractArea::EffectControl);
    }
    // One editor per parameter and context, kept across events.
    EXPECT_EQ(mMade[kCurve], 1);
}

TEST_F(InteractEventsTest, HandledAnswersReachTheHostAndRedrawOnlyAnswersDoNot) {
    auto& panel = OpenEffectPanel();
    const PF_Point at = Center(panel.ControlFrame(HostIndex(kCurve)));
    // Every answer wants a redraw, but only the cursor answer is handled, and the host hears
    // handled from that one alone.
    mSetups[kCurve].clickAnswer = {.handled = false, .needsRedraw = true};
    mSetups[kCurve].cursorAnswer = {.handled = true, .needsRedraw = true};
    mSetups[kCurve].exitAnswer = {.handled = false, .needsRedraw = true};

    const auto click = panel.Click(at, HostIndex(kCurve));
    const auto cursor = panel.AdjustCursor(at, HostIndex(kCurve));
    const auto exited = panel.MouseExited(at, HostIndex(kCurve));
    for (const auto* result : {&click, &cursor, &exited}) {
        ASSERT_FALSE(result->Failed()) << result->call.message;
    }
    EXPECT_EQ(click.extra.evt_out_flags, PF_EO_NONE);
    EXPECT_FALSE(click.SendDrag());
    EXPECT_EQ(cursor.extra.evt_out_flags, PF_EO_HANDLED_EVENT);
    // The cursor is the host's: the plug-in never sets one.
    EXPECT_EQ(cursor.extra.u.adjust_cursor.set_cursor, PF_Cursor_NONE);
    EXPECT_EQ(exited.extra.evt_out_flags, PF_EO_NONE);
    EXPECT_EQ(Calls("OnAdjustCursor").at(0).event.mouseX, static_cast<float>(at.h));
    EXPECT_EQ(Calls("OnMouseExited").at(0).event.mouseY, static_cast<float>(at.v));
}

TEST_F(InteractEventsTest, ACapturingClickGetsTheDragsEvenUnhandled) {
    // The click is not handled but asks to capture the drags. That alone sets send_drag, and both
    // drags then reach the editor.
    mSetups[kCurve].clickAnswer = {.handled = false, .captureDrag = true};
    mSetups[kCurve].dragAnswer = {.handled = true};
    auto& panel = OpenEffectPanel();
    const PF_Rect control = panel.ControlFrame(HostIndex(kCurve));
    const PF_Point from{control.left + 5, control.top + 5};
    const auto results = panel.ClickAndDrag(from, {{control.left + 20, control.top + 8}, {control.right + 30, control.top - 4}},
                                            HostIndex(kCurve), PF_Mod_SHIFT_KEY);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].SendDrag());
    EXPECT_FALSE(results[0].Handled());
    EXPECT_TRUE(results[1].Handled());
    EXPECT_TRUE(results[2].Handled());
    const auto drags = Calls("OnDrag");
    ASSERT_EQ(drags.size(), 2u);
    // The drag leaves the control and keeps going to it, with its frame.
    EXPECT_EQ(drags[1].event.mouseX, static_cast<float>(control.right + 30));
    EXPECT_EQ(drags[1].event.mouseY, static_cast<float>(control.top - 4));
    EXPECT_EQ(drags[1].event.x, static_cast<float>(control.left));
    EXPECT_EQ(drags[1].event.modifiers, nq::kInteractModifierShift);
}

TEST_F(InteractEventsTest, AClickThatArrivesWithSendDragSetIsADrag) {
    mSetups[kCurve].dragAnswer = {.handled = true};
    auto& panel = OpenEffectPanel();
    const PF_Point at = Center(panel.ControlFrame(HostIndex(kCurve)));
    // A click event with send_drag already set is handed to OnDrag, and OnClick is never called
    // for it.
    const auto result = panel.Send(PF_Event_DO_CLICK, HostIndex(kCurve), PF_EA_CONTROL, [&](PF_EventExtra& extra) {
        extra.u.do_click.screen_point = at;
        extra.u.do_click.send_drag = true;
        extra.u.do_click.num_clicks = 1;
    });
    ASSERT_FALSE(result.Failed()) << result.call.message;
    EXPECT_TRUE(result.Handled());
    EXPECT_TRUE(Calls("OnClick").empty());
    ASSERT_EQ(Calls("OnDrag").size(), 1u);
    EXPECT_EQ(Calls("OnDrag")[0].event.mouseX, static_cast<float>(at.h));
}

TEST_F(InteractEventsTest, AnEditReachesTheChangeHandlerAndTheStoredValue) {
    mSetups[kCurve].onClick = [](nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter,
                                 const nq::InteractEvent&) {
        // The editor reads the value, edits a copy and writes it whole.
        auto ramp = getter.GetRamp(kCurve);
        ramp->FromJSON(kEditedRamp);
        setter.SetCustomValue(kCurve, *ramp);
    };
    // reportChange naming the curve makes the curve's change handler run after the write.
    mSetups[kCurve].clickAnswer = {.handled = true, .reportChange = true, .parameterIndex = kCurve};
    auto& panel = OpenEffectPanel();
    ASSERT_EQ(StoredCustom(kCurve), kRampDefault);

    const auto clicked = panel.Click(Center(panel.ControlFrame(HostIndex(kCurve))), HostIndex(kCurve));
    ASSERT_FALSE(clicked.Failed()) << clicked.call.message;
    EXPECT_TRUE(clicked.Handled());
    // The handler ran once and already saw the written ramp, which the store now holds too.
    EXPECT_EQ(mChanged, std::vector<int32_t>{kCurve});
    EXPECT_EQ(mRampSeenByHandler, kEditedRamp);
    EXPECT_EQ(StoredCustom(kCurve), kEditedRamp);
}

TEST_F(InteractEventsTest, AChangeReportWithoutAParameterCallsNoHandler) {
    // A change report names the parameter whose handler runs, not the editor that sent it. A
    // parameterIndex of -1 runs none, and the Colors editor naming the curve runs the curve's
    // handler even though no value was written.
    mSetups[kCurve].clickAnswer = {.handled = true, .reportChange = true, .parameterIndex = -1};
    mSetups[kColors].clickAnswer = {.handled = true, .reportChange = true, .parameterIndex = kCurve};
    auto& panel = OpenEffectPanel();
    ASSERT_FALSE(panel.Click(Center(panel.ControlFrame(HostIndex(kCurve))), HostIndex(kCurve)).Failed());
    EXPECT_TRUE(mChanged.empty());
    ASSERT_FALSE(panel.Click(Center(panel.ControlFrame(HostIndex(kColors))), HostIndex(kColors)).Failed());
    EXPECT_EQ(mChanged, std::vector<int32_t>{kCurve});
    EXPECT_EQ(StoredCustom(kCurve), kRampDefault);
}

TEST_F(InteractEventsTest, WindowsGetTheOverlaysWithTheZoomAsScale) {
    // The factory's interact is named so its calls can be told apart from editor 3, the Gradient's
    // editor.
    mManager->AddOverlayInteractFactory([this] {
        RecordingInteractSetup setup;
        setup.name = "overlay";
        return nq::MakeInteract<RecordingInteract>(setup, mLog);
    });
    const struct {
        PF_WindowType type;
        double zoom;
    } windows[] = {{PF_Window_COMP, 0.5}, {PF_Window_LAYER, 0.25}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.type);
        // The log is cleared for each window so each window's calls are counted alone.
        mLog->clear();
        // The zoom given when the window opens becomes the scale of every window view.
        auto& window = OpenWindow(w.type, 640, 360, w.zoom);
        ASSERT_TRUE(window.Opened().Handled());
        const auto drawn = window.Draw();
        ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
        EXPECT_TRUE(drawn.Handled());
        ASSERT_FALSE(window.Click({100, 50}, 0, PF_Mod_OPT_ALT_KEY).Failed());

        // The overlay factory's interact first, then the overlay parameter's.
        const auto draws = Calls("Draw");
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].interact, "overlay");
        EXPECT_EQ(draws[1].interact, "editor 3");
        for (const auto& draw : draws) {
            EXPECT_EQ(draw.event.area, InteractArea::Window);
            EXPECT_FLOAT_EQ(draw.event.scaleX, static_cast<float>(w.zoom));
            EXPECT_FLOAT_EQ(draw.event.scaleY, static_cast<float>(w.zoom));
            EXPECT_EQ(draw.event.yUp, 0);
        }
        // Clicks go from the last to the first.
        const auto clicks = Calls("OnClick");
        ASSERT_EQ(clicks.size(), 2u);
        EXPECT_EQ(clicks[0].interact, "editor 3");
        EXPECT_EQ(clicks[1].interact, "overlay");
        EXPECT_EQ(clicks[1].event.mouseX, 100.0f);
        EXPECT_EQ(clicks[1].event.modifiers, nq::kInteractModifierAlt);
        window.Close();
    }
    // The Ramp's editor is no overlay and never made for a window.
    EXPECT_EQ(mMade[kCurve], 0);
    // One Gradient editor was made for each of the two windows, each opened and closed in turn.
    EXPECT_EQ(mMade[kColors], 2);
}

TEST_F(InteractEventsTest, OverlaysInAWindowStopAtTheFirstHandledAnswer) {
    // Two overlapping painters: the factory's interact, blue, which handles clicks; and the
    // Gradient's editor, green, which handles and captures clicks, handles drags, and answers
    // cursor moves unhandled with a redraw.
    mManager->AddOverlayInteractFactory([this] {
        RecordingInteractSetup setup;
        setup.name = "behind";
        setup.paint = nq::ui::Color{0.0f, 0.0f, 1.0f, 1.0f};
        setup.paintRect = nq::ui::Rect{10, 10, 60, 40};
        setup.clickAnswer = {.handled = true};
        return nq::MakeInteract<RecordingInteract>(setup, mLog);
    });
    mSetups[kColors].paint = nq::ui::Color{0.0f, 1.0f, 0.0f, 1.0f};
    mSetups[kColors].paintRect = nq::ui::Rect{40, 20, 60, 40};
    mSetups[kColors].clickAnswer = {.handled = true, .needsRedraw = true, .captureDrag = true};
    mSetups[kColors].dragAnswer = {.handled = true};
    mSetups[kColors].cursorAnswer = {.handled = false, .needsRedraw = true};
    auto& window = OpenWindow(PF_Window_COMP, 200, 100, 1.0);

    ASSERT_FALSE(window.Draw().Failed());
    SaveWindow(window, "overlays");
    // The later interact paints over the earlier one where they overlap.
    EXPECT_EQ(window.Surface().Pixel(20, 30), (nq::host::Rgba8{0, 0, 255, 255}));
    EXPECT_EQ(window.Surface().Pixel(50, 30), (nq::host::Rgba8{0, 255, 0, 255}));
    EXPECT_EQ(window.Surface().Pixel(90, 55), (nq::host::Rgba8{0, 255, 0, 255}));

    // The click at (50, 30) lies where both interacts painted, so it tests which of the two is
    // asked first.
    const auto results = window.ClickAndDrag({50, 30}, {{55, 35}});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Handled());
    EXPECT_TRUE(results[0].SendDrag());
    EXPECT_TRUE(results[1].Handled());
    const auto cursor = window.AdjustCursor({50, 30});
    // Neither interact handled the cursor move, so the host hears it unhandled even though a
    // redraw was asked for.
    EXPECT_FALSE(cursor.Handled());

    std::vector<std::string> order;
    for (const InteractCall& call : *mLog) {
        if (call.op != "Draw") {
            order.push_back(call.interact + " " + call.op);
        }
    }
    // The handled click never reaches the interact behind; the drag goes to
    // the capturing one; the unhandled cursor move reaches both.
    EXPECT_EQ(order, (std::vector<std::string>{"editor 3 OnClick", "editor 3 OnDrag", "editor 3 OnAdjustCursor",
                                               "behind OnAdjustCursor"}));
}

TEST_F(InteractEventsTest, ADragWithoutACaptureIsNotHandled) {
    // The editor would handle a drag, but no click captured one first, so this drag reaches no
    // interact and the host hears it unhandled.
    mSetups[kColors].dragAnswer = {.handled = true};
    auto& window = OpenWindow(PF_Window_COMP, 200, 100, 1.0);
    const auto drag = window.Send(PF_Event_DRAG, 0, PF_EA_NONE,
                                  [](PF_EventExtra& extra) { extra.u.do_click.screen_point = {5, 5}; });
    ASSERT_FALSE(drag.Failed()) << drag.call.message;
    EXPECT_FALSE(drag.Handled());
    EXPECT_TRUE(Calls("OnDrag").empty());
}

TEST_F(InteractEventsTest, EventsWithoutAnInteractOrAValidWindowAreIgnored) {
    auto& panel = OpenEffectPanel();
    // A slider has no editor: its events are ignored without a failure.
    for (const PF_EventType type : {PF_Event_DRAW, PF_Event_DO_CLICK, PF_Event_ADJUST_CURSOR}) {
        const auto result = panel.Send(type, HostIndex(kAmount), PF_EA_CONTROL);
        EXPECT_FALSE(result.Failed()) << result.call.message;
        EXPECT_FALSE(result.Handled());
    }
    // Events the interacts take no part in.
    for (const PF_EventType type : {PF_Event_ACTIVATE, PF_Event_DEACTIVATE, PF_Event_IDLE, PF_Event_KEYDOWN,
                                    PF_Event_KEYUP}) {
        const auto result = panel.Send(type, HostIndex(kCurve), PF_EA_CONTROL);
        EXPECT_FALSE(result.Failed()) << result.call.message;
        EXPECT_FALSE(result.Handled());
    }
    EXPECT_TRUE(mLog->empty());
    // Ignored events make no editor either; the curve's is never built.
    EXPECT_EQ(mMade[kCurve], 0);
}

// A host window of a kind the custom UI does not serve (a preview) is
// ignored, except that its context still opens and closes.
class PreviewWindowTest : public InteractEventsTest {};

TEST_F(PreviewWindowTest, EventsOfAnotherWindowTypeAreNotHandledButItsContextOpensAndCloses) {
    // The click answer would be handled, so an unhandled result shows the event never reached the
    // editor.
    mSetups[kCurve].clickAnswer = {.handled = true};
    // Counts live host handles so the test can show that closing the context leaves none behind.
    const size_t before = mHost.Handles().LiveCount();
    auto& panel = OpenEffectPanel();
    (*panel.Context())->w_type = PF_Window_PREVIEW;
    // The context was opened as an effect panel before its type was changed, so the plug-in
    // already keeps a record for it that closing must release.
    const auto draw = panel.Draw(HostIndex(kCurve));
    const auto click = panel.Click({20, 40}, HostIndex(kCurve));
    EXPECT_FALSE(draw.Handled());
    EXPECT_FALSE(click.Handled());
    EXPECT_FALSE(click.Failed()) << click.call.message;
    EXPECT_TRUE(mLog->empty());
    const auto& closed = panel.Close();
    EXPECT_TRUE(closed.Handled());
    EXPECT_EQ(mHost.Handles().LiveCount(), before);
}

TEST_F(InteractEventsTest, ClosingAContextReleasesItsEditorsAndRecord) {
    auto& panel = OpenEffectPanel();
    auto& window = OpenWindow(PF_Window_LAYER, 100, 100, 1.0);
    // Each opened context holds at least one host handle: two here, for the panel and the window.
    const size_t opened = mHost.Handles().LiveCount();
    EXPECT_GE(opened, 2u);
    ASSERT_FALSE(panel.Draw(HostIndex(kCurve)).Failed());
    ASSERT_FALSE(panel.Draw(HostIndex(kColors)).Failed());
    ASSERT_FALSE(window.Draw().Failed());
    EXPECT_EQ(mMade[kCurve], 1);
    EXPECT_EQ(mMade[kColors], 2);  // the panel's editor and the window's overlay
    EXPECT_TRUE(panel.Close().Handled());
    EXPECT_TRUE(window.Close().Handled());
    // Closing the two contexts frees one handle each, even though editors were made in them.
    EXPECT_EQ(mHost.Handles().LiveCount(), opened - 2);
}

TEST_F(InteractEventsTest, EachContextHasEditorsOfItsOwn) {
    // The editor reports itself visible in the effect control, the area these draws use.
    mSetups[kCurve].visibleIn = {InteractArea::EffectControl};
    auto& first = OpenEffectPanel();
    auto& second = OpenEffectPanel();
    ASSERT_FALSE(first.Draw(HostIndex(kCurve)).Failed());
    ASSERT_FALSE(second.Draw(HostIndex(kCurve)).Failed());
    ASSERT_FALSE(first.Draw(HostIndex(kCurve)).Failed());
    // The first panel's third draw reused its editor, so two panels made two editors for three
    // draws.
    EXPECT_EQ(mMade[kCurve], 2);
    EXPECT_EQ(Calls("Draw").size(), 3u);
}

// Events the host should never send as they are: each fails naming what is
// wrong, and none is reported as handled.
TEST_F(InteractEventsTest, MalformedEventsFailNamingWhatIsWrong) {
    auto& panel = OpenEffectPanel();
    auto& window = OpenWindow(PF_Window_COMP, 100, 100, 1.0);
    // A context the plug-in was never told was opened, even though its type is a valid effect
    // window.
    PF_Context unopened{};
    unopened.w_type = PF_Window_EFFECT;
    PF_ContextPtr unopenedPointer = &unopened;
    // Each case must fail, stay unhandled, and return its message for the check below.
    const auto failure = [](const nq::host::UIEventResult& result) {
        EXPECT_TRUE(result.Failed());
        EXPECT_FALSE(result.Handled());
        return result.call.message;
    };
    // The call's message quotes the plug-in's error text in this form.
    const auto message = [](const std::string& text) { return "with message \"" + text + "\""; };
    const struct {
        const char* name;
        std::function<std::string()> send;
        std::string expected;
    } cases[] = {
        {"no window context",
         [&] {
             return failure(panel.Send(PF_Event_DRAW, HostIndex(kCurve), PF_EA_CONTROL,
                                       [](PF_EventExtra& extra) { extra.contextH = nullptr; }));
         },
         message("The custom-UI event arrived without its window context")},
        {"a context never opened",
         [&] {
             return failure(panel.Send(PF_Event_DRAW, HostIndex(kCurve), PF_EA_CONTROL,
                                       [&](PF_EventExtra& extra) { extra.contextH = &unopenedPointer; }));
         },
         message("The custom-UI event 4 arrived for a context the plug-in never saw opened")},
        {"a window without source_to_frame",
         [&] {
             return failure(window.Send(PF_Event_DRAW, 0, PF_EA_NONE,
                                        [](PF_EventExtra& extra) { extra.cbs.source_to_frame = nullptr; }));
         },
         message("The host gave no source_to_frame callback for a window event")},
        // The event handler passes such a window over before it looks for an
        // interact (see PreviewWindowTest); the look-up itself refuses it.
        {"a window type without interacts",
         [&] {
             (*panel.Context())->w_type = PF_Window_PREVIEW;
             PF_EventExtra extra{};
             extra.contextH = panel.Context();
             extra.e_type = PF_Event_DRAW;
             std::string text;
             try {
                 nq::GetInteract(*mManager, &extra);
             } catch (const nq::Exception& e) {
                 text = e.what();
             }
             (*panel.Context())->w_type = PF_Window_EFFECT;
             // The panel's type was put back to effect just above, so later cases and the panel's
             // closing see an effect window.
             return text;
         },
         nq::test::InFunction("GetInteract", "Unexpected interact window type.").text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.send();
        // Each message need only contain the expected text, so wording around it may vary.
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
    // None of the malformed events reached an editor.
    EXPECT_TRUE(mLog->empty());
}

TEST_F(InteractEventsTest, AFailingInteractFailsTheEventWithItsMessage) {
    // The editor throws from its click handler with a formatted message, which here ends "at 7".
    mSetups[kCurve].onClick = [](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&,
                                 const nq::InteractEvent&) { NQ_THROW("The editor refused the click at {}", 7); };
    auto& panel = OpenEffectPanel();
    const auto clicked = panel.Click(Center(panel.ControlFrame(HostIndex(kCurve))), HostIndex(kCurve));
    // The exception becomes a host error carrying its message, and the event counts as unhandled.
    EXPECT_NE(clicked.call.err, PF_Err_NONE);
    EXPECT_NE(clicked.call.message.find("The editor refused the click at 7"), std::string::npos) << clicked.call.message;
    EXPECT_FALSE(clicked.Handled());
}

}  // namespace
