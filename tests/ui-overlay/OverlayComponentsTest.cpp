// The overlay components panel in a composition window: rows stacked from
// the corner with the declared heights (a hidden component takes none), the
// whole-window pass under the rows, and events offered to the rows first and
// to the whole window only when no row took them.

#include "ParamsTestUtil.h"
#include "UIHostFixture.h"

#include <PluginBase/Parameters/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/Custom/OverlayComponentsManager.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/ParameterCustomSettings.h>
#include <PluginBase/Parameters/ParameterDefaultValueGetter.h>
#include <PluginBase/Ramp.h>

#include <map>

namespace {

using nlohmann::json;
using nq::InteractArea;
using nq::test::InteractCall;
using nq::test::RecordingInteract;
using nq::test::RecordingInteractSetup;

// Zero-based positions of the four entries that Entries lists, each one less than its uniqueID;
// the tests use them as keys of mSetups, compare the index the editor factory receives against
// kCurve, and name kShowColors as the gradient's show control.
enum Position : int32_t { kSource = 0, kShowColors = 1, kCurve = 2, kColors = 3 };

// The ramp's default value, parsed into the Curve entry's "default": two keys, at 0 and at 1.
const char* const kRampDefault = R"({"interpolation":1,"keys":[[0.0,0.0],[1.0,1.0]],"type":1})";
// The gradient's default value: red at 0 and blue at 1, parsed into the Colors entry's "default".
const char* const kGradientDefault =
    R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]]})";

// Builds custom settings whose default value and arb handler both come from the ArbHandlerAE<T>
// singleton, owned by a pointer whose deleter deletes them.
template <typename T>
nq::ParameterCustomSettingsPtr Settings(const std::string& name) {
    auto* settings = new nq::ParameterCustomSettings;
    settings->mTypeName = name;
    settings->mMakeDefaultValue = [] { return nq::ArbHandlerAE<T>::Get().New(); };
    settings->mArbHandler = &nq::ArbHandlerAE<T>::Get();
    return nq::ParameterCustomSettingsPtr(settings, [](nq::ParameterCustomSettings* s) { delete s; });
}

// Descriptions with a ramp editor (150 x 140) and a gradient editor whose
// show control is a checkbox (width given, height 50); the editors are
// recording interacts set up by the test.
class OverlayDescriptions {
protected:
    // The checkbox's default is showColors, so when a test names kShowColors as the gradient's
    // show control, this flag decides whether the gradient row gets any height.
    static json Entries(bool showColors) {
        using nqtest::Entry;
        return json::array({
            Entry("SourceClip", 1, "Source"),
            Entry("Checkbox", 2, "Show Colors", {{"default", {{"value", showColors}}}}),
            Entry("Custom", 3, "Curve", {{"valueType", "Ramp"}, {"default", json::parse(kRampDefault)}}),
            Entry("Custom", 4, "Colors", {{"valueType", "Gradient"}, {"default", json::parse(kGradientDefault)}}),
        });
    }

    // The ramp editor is always 150 x 140. The gradient's width comes from mGradientWidth, so a
    // test must set that field before calling Register.
    void Register(nq::ParametersManagerBase& manager) {
        RegisterType<nq::Ramp>(manager, "Ramp", 150, 140);
        RegisterType<nq::Gradient>(manager, "Gradient", mGradientWidth, 50);
    }

    // The info lambda copies width and height when the type is registered. The editor factory
    // captures this, so mSetups and mCalls are read only when the factory runs, and setups a test
    // writes before the panel is built still apply.
    template <typename T>
    void RegisterType(nq::ParametersManagerBase& manager, const std::string& name, int32_t width, int32_t height) {
        manager.RegisterCustomParameterType(
            name,
            [this, width, height](nq::ParameterDescription&, const json&) {
                nq::ParameterInteractInfo info;
                info.mWidth = width;
                info.mHeight = height;
                info.mFactory = [this](int32_t index) -> nq::InteractPtr {
                    // operator[] yields a default setup for a position no test configured; the
                    // copy keeps the name written below out of mSetups.
                    RecordingInteractSetup setup = mSetups[index];
                    // Only the two Custom entries get editors, so every index other than kCurve is
                    // the gradient.
                    setup.name = index == kCurve ? "curve" : "colors";
                    // Both editors append to the same shared list, so Order sees their calls
                    // interleaved in the order they happened.
                    return nq::MakeInteract<RecordingInteract>(setup, mCalls);
                };
                return info;
            },
            [name](nq::ParameterDescription&, const json&) { return Settings<T>(name); }, {});
    }

    // Keeps only the calls of one operation and labels each with its editor and its area; for
    // example, a Draw of the ramp over the whole window becomes "curve window", and any other area
    // becomes "row".
    std::vector<std::string> Order(const std::string& op) const {
        std::vector<std::string> order;
        for (const InteractCall& call : *mCalls) {
            if (call.op == op) {
                order.push_back(call.interact + (call.event.area == InteractArea::Window ? " window" : " row"));
            }
        }
        return order;
    }

    // 120 is below the panel's 300 minimum, so the panel stays 300 wide unless a test widens the
    // gradient.
    int32_t mGradientWidth = 120;
    std::map<int32_t, RecordingInteractSetup> mSetups;
    // Every RecordingInteract the factory makes shares this list, so the fixture can read their
    // calls.
    std::shared_ptr<std::vector<InteractCall>> mCalls = std::make_shared<std::vector<InteractCall>>();
};

// --- Layout, without a host ------------------------------------------------------------------

class OverlayLayoutTest : public ::testing::Test, protected OverlayDescriptions {};

TEST_F(OverlayLayoutTest, ThePanelIsAsWideAsItsWidestComponentAndAtLeast300) {
    // With 120 the 300 minimum wins; with 400 the widest component sets the panel width.
    for (const auto& [gradientWidth, panelWidth] : {std::pair{120, 300}, std::pair{400, 400}}) {
        mGradientWidth = gradientWidth;
        // A fresh manager on each pass, because Register bakes the current width into that
        // manager's type.
        nq::ParametersManagerBase manager;
        Register(manager);
        manager.LoadDescriptions(nq::HostEditor::AE, Entries(true));
        const nq::OverlayComponentsManager panel(manager);
        EXPECT_EQ(panel.GetPanelWidth(), panelWidth);
        // The heights are the declared ones, in description order: the ramp's 140, then the
        // gradient's 50.
        EXPECT_EQ(panel.GetHeights(), (std::vector<int32_t>{140, 50}));
        // Only the two Custom entries count; the source clip and the checkbox are not components.
        EXPECT_EQ(panel.GetCount(), 2);
    }
}

TEST_F(OverlayLayoutTest, AHiddenComponentTakesNoRoom) {
    // The gradient now depends on the checkbox, whose value the panel reads through the getter
    // passed to GetViews.
    mSetups[kColors].showControlIndex = kShowColors;
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show);
        nq::ParametersManagerBase manager;
        Register(manager);
        manager.LoadDescriptions(nq::HostEditor::AE, Entries(show));
        // The ramp is always shown; the gradient only with its checkbox.
        nq::OverlayComponentsManager panel(manager);
        // The default value getter answers with the checkbox default that Entries(show) wrote.
        nq::ParameterDefaultValueGetter& getter = manager.GetDefaultValueGetter();
        nq::InteractView base;
        base.area = InteractArea::Window;
        // The rows keep the base view's scale but take their own area and their own rectangle.
        base.scaleX = base.scaleY = 0.5f;
        const auto rows = panel.GetViews(getter, base);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].area, InteractArea::EffectControl);
        EXPECT_EQ(rows[0].y, 0.0f);
        EXPECT_EQ(rows[0].height, 140.0f);
        // Each row is as wide as the panel (300), not as wide as its own editor's declared 150 or
        // 120.
        EXPECT_EQ(rows[0].width, 300.0f);
        EXPECT_EQ(rows[0].scaleX, 0.5f);
        // The second row starts under the ramp at 140 whether it is shown or hidden; a hidden row
        // only has zero height.
        EXPECT_EQ(rows[1].y, 140.0f);
        EXPECT_EQ(rows[1].height, show ? 50.0f : 0.0f);
    }
}

TEST_F(OverlayLayoutTest, AnInfoWithoutAFactoryFailsTheConstruction) {
    nq::ParametersManagerBase manager;
    // The Ramp info carries an empty factory, while the Gradient, registered below, is complete.
    manager.RegisterCustomParameterType(
        "Ramp", [](nq::ParameterDescription&, const json&) { return nq::ParameterInteractInfo{{}, 150, 140, false}; },
        [](nq::ParameterDescription&, const json&) { return Settings<nq::Ramp>("Ramp"); }, {});
    RegisterType<nq::Gradient>(manager, "Gradient", 100, 50);
    manager.LoadDescriptions(nq::HostEditor::AE, Entries(true));
    // Building the panel calls each editor's factory, and calling the empty std::function throws.
    EXPECT_THROW(nq::OverlayComponentsManager panel(manager), std::bad_function_call);
}

// --- Events, through a composition window ----------------------------------------------------

class OverlayComponentsTest : public nq::test::UIHostTest, protected OverlayDescriptions {
protected:
    // The checkbox is on, and no event test sets a show control, so both rows are visible.
    json Descriptions() override { return Entries(true); }
    void RegisterTypes(nq::ParametersManagerBase& manager) override { Register(manager); }
    void PrepareManager(nq::ParametersManagerBase& manager) override {
        // Puts the panel among the manager's overlay factories, so the composition window opened
        // by the test gets it.
        manager.AddOverlayInteractFactory(nq::MakeOverlayComponentsFactory(manager));
    }
};

TEST_F(OverlayComponentsTest, TheWholeWindowIsDrawnFirstThenTheRows) {
    // The two editors paint different colours, so the pixel checks below can tell the rows apart.
    mSetups[kCurve].paint = nq::ui::Color{1.0f, 0.0f, 0.0f, 1.0f};
    mSetups[kColors].paint = nq::ui::Color{0.0f, 0.0f, 1.0f, 1.0f};
    auto& window = OpenWindow(PF_Window_COMP, 800, 600, 0.5);
    const auto drawn = window.Draw();
    ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
    EXPECT_TRUE(drawn.Handled());
    SaveWindow(window, "panel");
    // Both whole-window passes come first, in component order, and only then are the rows drawn.
    EXPECT_EQ(Order("Draw"), (std::vector<std::string>{"curve window", "colors window", "curve row", "colors row"}));
    // The rows are laid out in window pixels from the corner: the ramp's
    // 300 x 140, the gradient's 300 x 50 below it.
    EXPECT_EQ(window.Surface().Pixel(299, 139), (nq::host::Rgba8{255, 0, 0, 255}));
    // y 141 lies just below the ramp's 140 rows, inside the gradient's row.
    EXPECT_EQ(window.Surface().Pixel(10, 141), (nq::host::Rgba8{0, 0, 255, 255}));
    // (299, 189) is the last pixel of the gradient's 300 x 50 row, which spans y 140 to 189.
    EXPECT_EQ(window.Surface().Pixel(299, 189), (nq::host::Rgba8{0, 0, 255, 255}));
    // y 191 is past the gradient row, and x 301 on the next line is past the panel's width.
    EXPECT_NE(window.Surface().Pixel(10, 191), (nq::host::Rgba8{0, 0, 255, 255}));
    EXPECT_NE(window.Surface().Pixel(301, 10), (nq::host::Rgba8{255, 0, 0, 255}));
    for (const InteractCall& call : *mCalls) {
        // Every editor call carries the window's 0.5 scale, both in the rows and in the
        // whole-window pass.
        EXPECT_EQ(call.event.scaleX, 0.5f);
    }
}

TEST_F(OverlayComponentsTest, AClickARowHandlesNeverReachesTheWholeWindow) {
    // An editor handles only a row event whose mouse falls inside its own row, so exactly one row
    // can claim a click.
    const auto inOwnRow = [](const nq::InteractEvent& e) {
        const bool inside = e.area == InteractArea::EffectControl && e.mouseX >= e.x && e.mouseX < e.x + e.width &&
                            e.mouseY >= e.y && e.mouseY < e.y + e.height;
        return nq::InteractClickResult{.handled = inside, .reportChange = inside, .parameterIndex = kCurve};
    };
    mSetups[kCurve].clickBy = inOwnRow;
    mSetups[kColors].clickBy = inOwnRow;
    auto& window = OpenWindow(PF_Window_COMP, 800, 600, 1.0);

    // (20, 20) lies in the ramp's row. The gradient is offered the click first, declines, and then
    // the ramp takes it, so rows are tried in reverse of the drawing order.
    EXPECT_TRUE(window.Click({20, 20}).Handled());
    EXPECT_EQ(Order("OnClick"), (std::vector<std::string>{"colors row", "curve row"}));
    // Cleared so that the next Order call shows only the second click.
    mCalls->clear();
    // Empty window space: every component is offered the click with the
    // whole window's view.
    EXPECT_FALSE(window.Click({500, 400}).Handled());
    EXPECT_EQ(Order("OnClick"),
              (std::vector<std::string>{"colors row", "curve row", "colors window", "curve window"}));
}

TEST_F(OverlayComponentsTest, ACaptureFromTheWholeWindowKeepsGettingWholeWindowDrags) {
    // The gradient takes and captures only whole-window clicks; as a row it declines.
    mSetups[kColors].clickBy = [](const nq::InteractEvent& e) {
        return nq::InteractClickResult{.handled = e.area == InteractArea::Window,
                                       .captureDrag = e.area == InteractArea::Window};
    };
    mSetups[kColors].dragAnswer = {.handled = true};
    auto& window = OpenWindow(PF_Window_COMP, 800, 600, 1.0);
    // One click in empty space followed by two drags, giving one result per event and three in
    // all.
    const auto results = window.ClickAndDrag({500, 400}, {{510, 405}, {520, 410}});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[1].Handled());
    // Both drags go only to the capturing gradient, still with the whole window's view; the ramp
    // is never offered them.
    EXPECT_EQ(Order("OnDrag"), (std::vector<std::string>{"colors window", "colors window"}));
}

TEST_F(OverlayComponentsTest, ACaptureFromARowGetsRowDrags) {
    mSetups[kCurve].clickBy = [](const nq::InteractEvent& e) {
        // The ramp captures its row click without handling it.
        return nq::InteractClickResult{.captureDrag = e.area == InteractArea::EffectControl};
    };
    auto& window = OpenWindow(PF_Window_COMP, 800, 600, 1.0);
    const auto results = window.ClickAndDrag({20, 20}, {{30, 30}});
    ASSERT_EQ(results.size(), 2u);
    // The capture alone makes the click result ask for drags, even though the click is reported as
    // unhandled.
    EXPECT_TRUE(results[0].SendDrag());
    EXPECT_FALSE(results[0].Handled());
    EXPECT_EQ(Order("OnDrag"), (std::vector<std::string>{"curve row"}));
    // A captured row click stops before the whole window.
    EXPECT_EQ(Order("OnClick"), (std::vector<std::string>{"colors row", "curve row"}));
}

TEST_F(OverlayComponentsTest, CursorMovesTryTheRowsThenTheWholeWindow) {
    // The ramp answers unhandled but asks for a redraw, which does not stop the search.
    mSetups[kCurve].cursorAnswer = {.handled = false, .needsRedraw = true};
    auto& window = OpenWindow(PF_Window_COMP, 800, 600, 1.0);
    // No editor handles the move, so all four offers are made in the reversed order that clicks
    // use.
    EXPECT_FALSE(window.AdjustCursor({20, 20}).Handled());
    EXPECT_EQ(Order("OnAdjustCursor"),
              (std::vector<std::string>{"colors row", "curve row", "colors window", "curve window"}));
}

// --- A framework editor whose show control this host does not define -------------------------

// The ramp editor's show-control checkbox is skipped on this host: it can
// hide nothing, so the panel shows the editor (its default, off, is not
// read) and every window event reaches it without a failure.
class OverlayUndefinedShowControlTest : public nq::test::UIHostTest {
protected:
    // The checkbox is skipped on AE, yet the Curve still names position 1 as its show control.
    json Descriptions() override {
        using nqtest::Entry;
        return json::array({
            Entry("SourceClip", 1, "Source"),
            Entry("Checkbox", 2, "Show Curve", {{"default", {{"value", false}}}, {"skipAPI", {"AE"}}}),
            Entry("Custom", 3, "Curve",
                  {{"valueType", "Ramp"}, {"showControlIndex", 1}, {"default", json::parse(kRampDefault)}}),
        });
    }
    void PrepareManager(nq::ParametersManagerBase& manager) override {
        manager.AddOverlayInteractFactory(nq::MakeOverlayComponentsFactory(manager));
    }
};

TEST_F(OverlayUndefinedShowControlTest, TheEditorIsShownAndGetsTheWindowsEvents) {
    // A negative host index means that this host defines no control for the checkbox.
    ASSERT_LT(mManager->GetDescription(1).mHostIndex, 0);
    auto& window = OpenWindow(PF_Window_COMP, 800, 600, 1.0);
    // Read before drawing, so the checks below can tell painted pixels from untouched ones.
    const nq::host::Rgba8 untouched = window.Surface().Pixel(150, 70);
    const auto drawn = window.Draw();
    ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
    EXPECT_TRUE(drawn.Handled());
    SaveWindow(window, "undefined-show-control");
    // The ramp's row, 300 x 140 from the corner, is painted; below it the
    // window is as it was.
    EXPECT_NE(window.Surface().Pixel(150, 70), untouched);
    EXPECT_EQ(window.Surface().Pixel(150, 300), untouched);

    // Each kind of window event, sent in turn to a panel whose show control is missing on this
    // host.
    const struct {
        const char* name;
        std::function<nq::host::UIEventResult(nq::host::UIWindow&)> send;
    } events[] = {
        {"click in the row", [](nq::host::UIWindow& w) { return w.Click({150, 70}); }},
        {"cursor over the row", [](nq::host::UIWindow& w) { return w.AdjustCursor({150, 70}); }},
        {"mouse exit", [](nq::host::UIWindow& w) { return w.MouseExited({150, 70}); }},
        {"draw again", [](nq::host::UIWindow& w) { return w.Draw(); }},
    };
    for (const auto& e : events) {
        SCOPED_TRACE(e.name);
        const auto result = e.send(window);
        EXPECT_FALSE(result.Failed()) << result.call.message;
    }
}

}  // namespace
