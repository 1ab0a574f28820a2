// The ramp editor in the effect panel of the in-process host, through the
// host's custom-UI events: drags, double clicks and Control clicks edit the
// value the host keeps (each edit one write of the whole value, read back
// from the host), and the drawn control, saved as PNG, shows the curve
// through the pixels its keys predict with a handle at each key.

#include "CustomOnlySetter.h"
#include "ParamsTestUtil.h"
#include "UIHostFixture.h"

#include <PluginBase/Parameters/Custom/FrameworkEditorsUI.h>
#include <PluginBase/Parameters/Custom/RampInteract.h>
#include <PluginBase/Parameters/FrameworkEditors.h>
#include <PluginBase/Ramp.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace rampeditor {
namespace {

using nlohmann::json;
using nq::host::Rgba8;

enum Position : int32_t {
    kSource = 0,
    kShowCurve = 1,
    kCurve = 2,
};

const char* const kCurveDefault = R"({"interpolation":0,"keys":[[0.0,0.25],[0.5,0.75],[1.0,0.5]],"type":0})";

// Forwards the custom values an editor writes to the event's own setter,
// keeping each write's text.
class ForwardingSetter : public nq::test::CustomOnlySetter {
public:
    ForwardingSetter(const nq::ParametersManagerBase& manager, nq::ParameterValueSetter& inner,
                     std::vector<std::string>& writes)
        : CustomOnlySetter(manager, inner.GetSpatialValues()), mInner(inner), mWrites(writes) {}

protected:
    void WriteCustom(const nq::ParameterDescription& description, const std::string& typeName,
                     const std::string& text) override {
        mWrites.push_back(text);
        mInner.SetCustom(description.mIndex, typeName, text);
    }

private:
    nq::ParameterValueSetter& mInner;
    std::vector<std::string>& mWrites;
};

// The framework's ramp editor, with the writes of each event it handles
// counted.
class CountingEditor : public nq::InteractBase {
    template <typename F>
    auto Counted(nq::ParameterValueSetter& setter, F&& call) {
        mEvents.emplace_back();
        ForwardingSetter forwarding(mManager, setter, mEvents.back());
        return call(forwarding);
    }

public:
    CountingEditor(nq::InteractPtr inner, const nq::ParametersManagerBase& manager,
                   std::vector<std::vector<std::string>>& events)
        : mInner(std::move(inner)), mManager(manager), mEvents(events) {}

    bool IsVisible(nq::InteractArea area, nq::ParameterCurrentValueGetter& getter) override {
        return mInner->IsVisible(area, getter);
    }
    bool Draw(nq::ParameterCurrentValueGetter& getter, const nq::InteractView& view, nq::ui::Graphics& g) override {
        return mInner->Draw(getter, view, g);
    }
    nq::InteractClickResult OnClick(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter,
                                    const nq::InteractEvent& event, int clickCount) override {
        return Counted(setter,
                       [&](nq::ParameterValueSetter& s) { return mInner->OnClick(getter, s, event, clickCount); });
    }
    nq::InteractEventResult OnAdjustCursor(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter,
                                           const nq::InteractEvent& event) override {
        return Counted(setter, [&](nq::ParameterValueSetter& s) { return mInner->OnAdjustCursor(getter, s, event); });
    }
    nq::InteractEventResult OnMouseExited(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter,
                                          const nq::InteractEvent& event) override {
        return Counted(setter, [&](nq::ParameterValueSetter& s) { return mInner->OnMouseExited(getter, s, event); });
    }
    nq::InteractEventResult OnDrag(nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter& setter,
                                   const nq::InteractEvent& event) override {
        return Counted(setter, [&](nq::ParameterValueSetter& s) { return mInner->OnDrag(getter, s, event); });
    }
    std::vector<int32_t> GetWatchedParameters() override { return mInner->GetWatchedParameters(); }

private:
    nq::InteractPtr mInner;
    const nq::ParametersManagerBase& mManager;
    std::vector<std::vector<std::string>>& mEvents;
};

class RampEditorTest : public nq::test::UIHostTest {
protected:
    json Descriptions() override {
        using nqtest::Entry;
        return json::array({
            Entry("SourceClip", 1, "Source"),
            Entry("Checkbox", 2, "Show Curve", {{"default", {{"value", true}}}}),
            Entry("Custom", 3, "Curve",
                  {{"valueType", "Ramp"}, {"showControlIndex", kShowCurve}, {"default", json::parse(kCurveDefault)}}),
        });
    }

    void SetUp() override {
        // Distinct colours for the curve (standard colour 5), the handles (2)
        // and the frame (1) over the grey panel.
        mUI.SetColor(PF_App_Color_TEXT, {0xFFFF, 0xFFFF, 0x0000});
        mUI.SetColor(PF_App_Color_HILITE, {0xFFFF, 0x0000, 0xFFFF});
        mUI.SetColor(PF_App_Color_FRAME, {0x0000, 0xFFFF, 0x0000});
        UIHostTest::SetUp();
        nq::SetFrameworkEditorMaker(nq::FrameworkEditor::Ramp, [this](const nq::FrameworkEditorArgs& args) {
            return nq::MakeInteract<CountingEditor>(nq::MakeRampInteract(args.index, args.showControlIndex),
                                                    *mManager, mEvents);
        });
    }

    void TearDown() override {
        UIHostTest::TearDown();
        nq::RegisterFrameworkEditors();
    }

    // The panel and the curve area of the control in it.
    void Open() {
        mPanel = &OpenEffectPanel();
        const PF_Rect control = mPanel->ControlFrame(HostIndex(kCurve));
        ASSERT_EQ(control.right - control.left, 150);
        ASSERT_EQ(control.bottom - control.top, 140);
        mCx = control.left + 6;
        mCy = control.top + 6;
    }
    // The window pixel of a ramp point (whole pixels for the keys used here).
    PF_Point At(double x, double y, int dx = 0, int dy = 0) const {
        return {static_cast<A_long>(std::lround(mCx + x * kCw)) + dx,
                static_cast<A_long>(std::lround(mCy + (1.0 - y) * kCh)) + dy};
    }

    nq::Ramp Stored() {
        nq::Ramp ramp(0, 1, 1);
        ramp.FromJSON(StoredCustom(kCurve));
        return ramp;
    }
    void Store(const std::string& text) {
        ASSERT_NO_THROW(mStore.Arbitrary(HostIndex(kCurve)).PasteText(text));
    }

    // Every event since the last call wrote `writes` times, and each write
    // was the whole value the host now keeps.
    void ExpectWrites(std::vector<size_t> writes) {
        ASSERT_EQ(mEvents.size(), writes.size());
        for (size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(mEvents[i].size(), writes[i]) << "event " << i;
        }
        if (!mEvents.empty() && !mEvents.back().empty()) {
            EXPECT_EQ(mEvents.back().back(), StoredCustom(kCurve));
        }
        mEvents.clear();
    }

    static void ExpectKeys(const nq::Ramp& ramp, const std::vector<std::pair<float, float>>& keys) {
        ASSERT_EQ(ramp.GetKeys().size(), keys.size()) << ramp.ToJSON();
        auto it = ramp.GetKeys().begin();
        for (const auto& [x, y] : keys) {
            EXPECT_NEAR(it->first, x, 1e-6) << ramp.ToJSON();
            EXPECT_NEAR(it->second, y, 1e-6) << ramp.ToJSON();
            ++it;
        }
    }

    static constexpr double kCw = 138.0;
    static constexpr double kCh = 128.0;
    nq::host::UIWindow* mPanel = nullptr;
    A_long mCx = 0;
    A_long mCy = 0;
    std::vector<std::vector<std::string>> mEvents;
};

TEST_F(RampEditorTest, ADragMovesTheKeyWhereTheMouseWent) {
    Open();
    // Grabbed 2 pixels right of and 1 above the middle key's centre.
    const PF_Point key = At(0.5, 0.75);
    const auto results = mPanel->ClickAndDrag({key.h + 2, key.v - 1},
                                              {{key.h + 12, key.v + 4}, {key.h + 22, key.v + 15}}, HostIndex(kCurve));
    ASSERT_EQ(results.size(), 3u);
    for (const auto& result : results) {
        ASSERT_FALSE(result.Failed()) << result.call.message;
        EXPECT_TRUE(result.Handled());
    }
    EXPECT_TRUE(results[0].SendDrag());
    // The grab writes nothing; each drag step writes the whole value once.
    ExpectWrites({0, 1, 1});
    // The key moved by the mouse's 20 and 16 pixels, in value units.
    const nq::Ramp ramp = Stored();
    EXPECT_EQ(ramp.GetType(), 0);
    EXPECT_EQ(ramp.GetInterpolation(), 0);
    ExpectKeys(ramp, {{0.0f, 0.25f}, {(69.0f + 20.0f) / 138.0f, 0.75f - 16.0f / 128.0f}, {1.0f, 0.5f}});

    // Dragged past the control's bottom-right corner onto the last key's x:
    // clamped, then stepped 0.001 toward the middle.
    const PF_Point moved = At((69.0 + 20.0) / 138.0, 0.75 - 16.0 / 128.0);
    mPanel->ClickAndDrag(moved, {{moved.h + 400, moved.v + 400}}, HostIndex(kCurve));
    ExpectWrites({0, 1});
    ExpectKeys(Stored(), {{0.0f, 0.25f}, {0.999f, 0.0f}, {1.0f, 0.5f}});
}

TEST_F(RampEditorTest, DoubleClicksAddAndRemoveKeys) {
    Open();
    // Empty space: a key where the mouse is.
    const PF_Point empty{mCx + 23, mCy + 100};
    const auto added = mPanel->Click(empty, HostIndex(kCurve), PF_Mod_NONE, 2);
    ASSERT_FALSE(added.Failed()) << added.call.message;
    EXPECT_TRUE(added.Handled());
    EXPECT_FALSE(added.SendDrag());
    ExpectWrites({1});
    ExpectKeys(Stored(), {{0.0f, 0.25f}, {23.0f / 138.0f, 1.0f - 100.0f / 128.0f}, {0.5f, 0.75f}, {1.0f, 0.5f}});

    // On that key: removed again.
    mPanel->Click(empty, HostIndex(kCurve), PF_Mod_NONE, 2);
    ExpectWrites({1});
    ExpectKeys(Stored(), {{0.0f, 0.25f}, {0.5f, 0.75f}, {1.0f, 0.5f}});

    // Every key can go: a ramp without keys is 1 everywhere.
    for (const PF_Point key : {At(0.5, 0.75), At(0, 0.25), At(1, 0.5)}) {
        mPanel->Click(key, HostIndex(kCurve), PF_Mod_NONE, 2);
    }
    ExpectWrites({1, 1, 1});
    ExpectKeys(Stored(), {});

    // Drawn as a flat line along the top of the curve area, without handles.
    ASSERT_FALSE(mPanel->Draw(HostIndex(kCurve)).Failed());
    SaveWindow(*mPanel, "ramp-without-keys");
    const auto& surface = mPanel->Surface();
    for (A_long x = mCx + 4; x < mCx + 134; x += 9) {
        const Rgba8 top = surface.Pixel(x, mCy - 1);
        const Rgba8 on = surface.Pixel(x, mCy);
        EXPECT_GT(std::max(std::min(top.r, top.g) - top.b, std::min(on.r, on.g) - on.b), 120) << x;
        const Rgba8 below = surface.Pixel(x, mCy + 40);
        EXPECT_EQ(below.g, below.r) << x;  // grey: no handle, no curve
    }

    // A double click brings a key back.
    mPanel->Click(At(0.5, 0.5), HostIndex(kCurve), PF_Mod_NONE, 2);
    ExpectWrites({1});
    ExpectKeys(Stored(), {{0.5f, 0.5f}});
}

TEST_F(RampEditorTest, ControlClicksSwitchTheInterpolation) {
    Open();
    // Type 0 goes eased, Bezier, linear, constant and around.
    for (int expected : {3, 1, 2, 0, 3}) {
        const auto clicked = mPanel->Click(At(0.25, 0.25), HostIndex(kCurve), PF_Mod_CMD_CTRL_KEY);
        ASSERT_FALSE(clicked.Failed()) << clicked.call.message;
        EXPECT_TRUE(clicked.Handled());
        EXPECT_FALSE(clicked.SendDrag());
        ExpectWrites({1});
        const nq::Ramp ramp = Stored();
        EXPECT_EQ(ramp.GetInterpolation(), expected);
        ExpectKeys(ramp, {{0.0f, 0.25f}, {0.5f, 0.75f}, {1.0f, 0.5f}});
    }
    // Type 1 only between linear and constant; Bezier goes to linear. A
    // Control click on a key neither grabs nor removes it.
    Store(R"({"interpolation":3,"keys":[[0.0,0.0],[1.0,1.0]],"type":1})");
    for (int expected : {1, 2, 1}) {
        const auto clicked = mPanel->Click(At(0, 0), HostIndex(kCurve), PF_Mod_CMD_CTRL_KEY, 2);
        EXPECT_FALSE(clicked.SendDrag());
        ExpectWrites({1});
        EXPECT_EQ(Stored().GetInterpolation(), expected);
        EXPECT_EQ(Stored().GetKeys().size(), 2u);
    }
}

TEST_F(RampEditorTest, TheDrawnCurvePassesThroughThePixelsItsKeysPredict) {
    Open();
    ASSERT_FALSE(mPanel->Draw(HostIndex(kCurve)).Failed());
    SaveWindow(*mPanel, "ramp-eased");
    const auto& surface = mPanel->Surface();
    auto yellow = [&](A_long x, A_long y) {
        const Rgba8 p = surface.Pixel(x, y);
        return std::min(p.r, p.g) - p.b;
    };
    auto magenta = [&](A_long x, A_long y) {
        const Rgba8 p = surface.Pixel(x, y);
        return std::min(p.r, p.b) - p.g;
    };

    // Eased segments between the keys (0, 0.25), (0.5, 0.75) and (1, 0.5):
    // y = yL + (0.5 - 0.5 cos(pi f)) (yR - yL).
    auto curve = [](double x) {
        const double xl = x < 0.5 ? 0.0 : 0.5;
        const double yl = x < 0.5 ? 0.25 : 0.75;
        const double yr = x < 0.5 ? 0.75 : 0.5;
        const double f = (x - xl) / 0.5;
        return yl + (0.5 - 0.5 * std::cos(3.14159265358979 * f)) * (yr - yl);
    };
    int checked = 0;
    for (A_long x = mCx + 9; x < mCx + 130; x += 5) {
        if (std::abs(x - (mCx + 69)) < 8) {
            continue;  // the middle key's handle
        }
        const double centre = mCy + (1.0 - curve((x + 0.5 - mCx) / kCw)) * kCh;
        const A_long row = static_cast<A_long>(std::floor(centre));
        int best = 0;
        for (A_long y = row - 1; y <= row + 1; ++y) {
            best = std::max(best, yellow(x, y));
        }
        EXPECT_GT(best, 150) << "column " << x << ", predicted row " << centre;
        // Nothing of the curve 6 rows away.
        EXPECT_LT(yellow(x, row - 6), 40) << "column " << x;
        EXPECT_LT(yellow(x, row + 6), 40) << "column " << x;
        ++checked;
    }
    EXPECT_GT(checked, 15);

    // A 10 x 10 handle around each key: its top edge 5 pixels above the key,
    // its left edge 5 pixels left of it (1-pixel lines on whole pixels cover
    // two pixel rows or columns by half each).
    for (const PF_Point key : {At(0, 0.25), At(0.5, 0.75), At(1, 0.5)}) {
        SCOPED_TRACE(testing::Message() << "key at " << key.h << ", " << key.v);
        // Clear of the frame, which is drawn over the last key's handle.
        const A_long column = std::min(key.h, mCx + 135);
        EXPECT_GT(std::max(magenta(column, key.v - 6), magenta(column, key.v - 5)), 60);
        EXPECT_GT(std::max(magenta(key.h - 6, key.v - 3), magenta(key.h - 5, key.v - 3)), 60);
        EXPECT_LT(magenta(column, key.v - 9), 20);
        EXPECT_LT(surface.Pixel(column, key.v - 6).r, 200);  // thin: half covered
    }
    // The frame, one pixel outside the curve area.
    const Rgba8 frame = surface.Pixel(mCx - 2, mCy + 50);
    const Rgba8 frameInner = surface.Pixel(mCx - 1, mCy + 50);
    EXPECT_GT(std::max(frame.g - frame.r, frameInner.g - frameInner.r), 60);

    // The mouse over the middle key outlines it with a 2-pixel line.
    const PF_Point middle = At(0.5, 0.75);
    const auto hovered = mPanel->AdjustCursor({middle.h + 3, middle.v + 2}, HostIndex(kCurve));
    EXPECT_TRUE(hovered.Handled());
    ExpectWrites({0});
    ASSERT_FALSE(mPanel->Draw(HostIndex(kCurve)).Failed());
    SaveWindow(*mPanel, "ramp-eased-hover");
    for (A_long y : {middle.v - 6, middle.v - 5}) {
        const Rgba8 p = surface.Pixel(middle.h, y);
        EXPECT_GT(p.r, 230) << y;
        EXPECT_LT(p.g, 30) << y;
        EXPECT_GT(p.b, 230) << y;
    }
    const PF_Point first = At(0, 0.25);
    EXPECT_LT(surface.Pixel(first.h, first.v - 6).r, 200);
}

}  // namespace
}  // namespace rampeditor
