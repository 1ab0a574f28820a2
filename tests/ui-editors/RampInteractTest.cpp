// The ramp editor on its own, over in-memory values and a drawing that
// records what it is asked for: the curve's points and where they land, the
// handles, frame and background; hits, double clicks, drags, the Control
// click's cycles and hovering, with every write recorded.

#include "EditorDoubles.h"
#include "ParamsTestUtil.h"

#include <PluginBase/Parameters/Custom/RampInteract.h>
#include <PluginBase/Parameters/FrameworkCustomTypes.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/Ramp.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>

namespace {

using editors_test::RecordingGraphics;
using editors_test::StoringSetter;
using nlohmann::json;

// Indexes of the two parameters in the order the fixture's description array lists them; kShow is
// also given to the curve as its showControlIndex and to the editor as the parameter that decides
// its visibility.
constexpr int32_t kShow = 0;
constexpr int32_t kCurve = 1;

class RampInteractTest : public ::testing::Test {
protected:
    // Builds the parameters the editor works on: a Show checkbox and a Ramp-valued Curve. The
    // default value getter serves as the in-memory store, and a StoringSetter writes into it and
    // records each write. Show starts true so the editor is visible in the effect panel.
    RampInteractTest() {
        mManager = std::make_unique<nq::ParametersManagerBase>();
        // The framework's custom types are registered before the descriptions load, so the Curve
        // entry's Ramp value type can be resolved.
        nq::RegisterFrameworkCustomParameterTypes(*mManager, nq::HostEditor::AE);
        mManager->LoadDescriptions(
            nq::HostEditor::AE,
            json::array({nqtest::Entry("Checkbox", 1, "Show", {{"default", {{"value", true}}}}),
                         nqtest::Entry("Custom", 2, "Curve",
                                       {{"valueType", "Ramp"},
                                        {"showControlIndex", kShow},
                                        {"default", json::parse(R"({"interpolation":0,"keys":[],"type":0})")}})}));
        mValues = std::make_unique<nq::ParameterDefaultValueGetter>(*mManager);
        mValues->SetBool(kShow, true);
        mSetter = std::make_unique<StoringSetter>(*mManager, *mValues);
        // A 150 by 140 control leaves a 138 by 128 curve area. The pixel counts and drag offsets
        // below are worked out for that size.
        SetView(150, 140);
    }

    // A control of width x height at (20, 30) in the effect panel.
    void SetView(float width, float height, int32_t yUp = 0) {
        mView = nq::InteractView{};
        mView.x = 20.0f;
        mView.y = 30.0f;
        mView.width = width;
        mView.height = height;
        mView.yUp = yUp;
    }
    // The curve area lies 6 pixels inside each edge of the control; with the default view it
    // starts at (26, 36) and is 138 wide and 128 high.
    float Cx() const { return mView.x + 6.0f; }
    float Cy() const { return mView.y + 6.0f; }
    float Cw() const { return mView.width - 12.0f; }
    float Ch() const { return mView.height - 12.0f; }
    // Where a ramp point lies on screen (y down).
    nq::ui::Point Screen(float x, float y) const {
        // Ramp y grows upward unless the view sets yUp, so it is flipped here. For example, the
        // key (0.5, 0.75) in the default view lands at (26 + 69, 36 + 0.25 * 128) = (95, 68).
        return {Cx() + x * Cw(), Cy() + (mView.yUp ? y : 1.0f - y) * Ch()};
    }

    // Writes the value straight into the store, so setting up a ramp never shows up among the
    // setter's recorded writes.
    void SetRamp(int type, int interpolation, const json& keys) {
        mValues->SetCustom(kCurve, json{{"interpolation", interpolation}, {"keys", keys}, {"type", type}}.dump());
    }
    // Decodes the value the store holds now, so tests see the editor's last write.
    nq::Ramp Stored() {
        nq::Ramp ramp(0, 1, 1);
        ramp.FromJSON(mValues->GetCustom(kCurve));
        return ramp;
    }

    nq::InteractEvent At(float x, float y, uint32_t modifiers = nq::kInteractModifierNone) const {
        nq::InteractEvent event;
        // Copies the whole view into the event's view part, so every event carries the same frame,
        // area and yUp as the drawing does.
        static_cast<nq::InteractView&>(event) = mView;
        event.mouseX = x;
        event.mouseY = y;
        event.modifiers = modifiers;
        return event;
    }
    nq::InteractEvent AtPoint(nq::ui::Point p, float dx = 0.0f, float dy = 0.0f) const {
        return At(p.x + dx, p.y + dy);
    }

    // Draws into a recording surface and returns its log. The draw must report that it drew, which
    // it does for the effect control area these views use.
    editors_test::StrokeLog Draw() {
        RecordingGraphics graphics;
        EXPECT_TRUE(mEditor.Draw(*mValues, mView, graphics));
        return graphics.mLog;
    }

    std::unique_ptr<nq::ParametersManagerBase> mManager;
    std::unique_ptr<nq::ParameterDefaultValueGetter> mValues;
    std::unique_ptr<StoringSetter> mSetter;
    nq::InteractView mView;
    // One editor serves the whole test and keeps its hovered and dragged key between calls; the
    // click, drag and hover tests rely on that state.
    nq::RampInteract mEditor{kCurve, kShow};
};

TEST_F(RampInteractTest, CurvePointsByInterpolationAndKeyPlacement) {
    struct Case {
        const char* what;
        float width;  // of the view; the curve area is 12 narrower
        int interpolation;
        json keys;
        size_t points;
    };
    // Each count is the number of points in the single line strip. Eased and Bezier segments are
    // sampled once per 3 pixels of their width plus height, and the last key closes the strip. For
    // example, in a 100-pixel area the 4-pixel segment from 0 to 0.04 gives 1 sample, the 96-pixel
    // one up to 1 gives int(96 / 3) = 32, and the end point makes 34.
    const Case cases[] = {
        {"no keys: the two ends", 150, 0, json::array(), 2},
        {"keys at 0 and 1 add no ends; a flat 138-pixel eased segment has 46", 150, 0, {{0, 0.5}, {1, 0.5}}, 47},
        {"a flat 100-pixel eased segment has int(100 / 3) = 33", 112, 0, {{0, 0.5}, {1, 0.5}}, 34},
        {"Bezier segments are sampled like eased ones", 112, 3, {{0, 0.5}, {1, 0.5}}, 34},
        {"a segment narrower than 6 pixels has 1", 112, 0, {{0, 0.5}, {0.04, 0.5}, {1, 0.5}}, 1 + 32 + 1},
        {"a rising segment counts its height too: int((128 + 100) / 3) = 76", 112, 0, {{0, 0.0}, {1, 1.0}}, 76 + 1},
        {"linear: one per key", 150, 1, {{0, 0.2}, {0.5, 0.8}, {1, 0.4}}, 3},
        {"a first key at 0.001 adds no start", 150, 1, {{0.001, 0.5}, {1, 0.5}}, 2},
        {"a first key at 0.002 adds the start", 150, 1, {{0.002, 0.5}, {1, 0.5}}, 3},
        {"a last key below 0.999 adds the end", 150, 1, {{0, 0.5}, {0.99, 0.5}}, 3},
        {"constant: a step per key", 150, 2, {{0, 0.2}, {0.5, 0.8}, {1, 0.4}}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetView(c.width, 140);
        SetRamp(0, c.interpolation, c.keys);
        // Exactly one strip is drawn for the curve, whatever its interpolation.
        const auto strips = Draw().Of("LineStrip");
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_EQ(strips[0].points.size(), c.points);
        EXPECT_EQ(strips[0].thickness, 2.0f);
        EXPECT_FLOAT_EQ(strips[0].color.red, 0.5f);  // standard colour 5
    }
}

TEST_F(RampInteractTest, CurveLiesOnTheRampsValues) {
    // Constant: the steps at the keys' own heights.
    SetRamp(0, 2, {{0, 0.2}, {0.5, 0.8}, {1, 0.4}});
    const auto constant = Draw().Of("LineStrip").at(0).points;
    const nq::ui::Point expected[] = {Screen(0, 0.2f), Screen(0.5f, 0.2f), Screen(0.5f, 0.8f), Screen(1, 0.8f),
                                      Screen(1, 0.4f)};
    ASSERT_EQ(constant.size(), std::size(expected));
    for (size_t i = 0; i < constant.size(); ++i) {
        EXPECT_FLOAT_EQ(constant[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(constant[i].y, expected[i].y) << i;
    }

    // Eased: every point on the cosine ease between the keys, evenly spaced.
    SetRamp(0, 0, {{0, 0.0}, {1, 1.0}});
    const auto eased = Draw().Of("LineStrip").at(0).points;
    ASSERT_GT(eased.size(), 10u);
    for (size_t i = 0; i < eased.size(); ++i) {
        // Each point's x is turned back into a ramp x in 0..1. The cosine ease gives the expected
        // ramp y, which is flipped back to screen y; 1e-3 pixels allows for float rounding.
        const double x = (eased[i].x - Cx()) / Cw();
        const double y = 0.5 - 0.5 * std::cos(3.14159265358979 * x);
        EXPECT_NEAR(eased[i].y, Cy() + (1.0 - y) * Ch(), 1e-3) << i;
    }
    // The last point is the key (1, 1): the right edge of the curve area and, once flipped, its
    // top.
    EXPECT_FLOAT_EQ(eased.back().x, Cx() + Cw());
    EXPECT_FLOAT_EQ(eased.back().y, Cy());
}

TEST_F(RampInteractTest, KeysFarOutsideTheCurveKeepTheStripSmall) {
    // A key at -1e30 makes an enormous segment width, yet the strip stays within 4096 + 2 points
    // rather than growing with that width.
    SetRamp(0, 0, {{-1e30, 0.5}, {1, 0.5}});
    const auto strips = Draw().Of("LineStrip");
    ASSERT_EQ(strips.size(), 1u);
    EXPECT_LE(strips[0].points.size(), 4096u + 2u);
}

TEST_F(RampInteractTest, HandlesFrameAndBackground) {
    // Three linear keys give three handle rectangles, drawn before the frame.
    SetRamp(0, 1, {{0, 0.25}, {0.5, 0.75}, {1, 0.5}});
    const editors_test::StrokeLog graphics = Draw();
    // The background fills the whole control, margins included, not only the curve area.
    const auto fills = graphics.Of("FillRect");
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].rect.x, mView.x);
    EXPECT_EQ(fills[0].rect.width, mView.width);
    EXPECT_EQ(fills[0].rect.height, mView.height);
    EXPECT_FLOAT_EQ(fills[0].color.red, 0.2f);
    EXPECT_FLOAT_EQ(fills[0].color.alpha, 0.7f);

    const auto rects = graphics.Of("Rect");
    ASSERT_EQ(rects.size(), 4u);
    const float keys[][2] = {{0, 0.25f}, {0.5f, 0.75f}, {1, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const nq::ui::Point at = Screen(keys[i][0], keys[i][1]);
        // Handles are 10 by 10 squares centred on the key's screen point.
        EXPECT_FLOAT_EQ(rects[i].rect.x, at.x - 5);
        EXPECT_FLOAT_EQ(rects[i].rect.y, at.y - 5);
        EXPECT_EQ(rects[i].rect.width, 10.0f);
        EXPECT_EQ(rects[i].rect.height, 10.0f);
        EXPECT_FLOAT_EQ(rects[i].color.red, 0.2f);  // standard colour 2
        EXPECT_EQ(rects[i].thickness, 1.0f);
    }
    const auto& frame = rects[3];
    // The frame sits one pixel outside the curve area on every side.
    EXPECT_FLOAT_EQ(frame.rect.x, Cx() - 1);
    EXPECT_FLOAT_EQ(frame.rect.y, Cy() - 1);
    EXPECT_FLOAT_EQ(frame.rect.width, Cw() + 2);
    EXPECT_FLOAT_EQ(frame.rect.height, Ch() + 2);
    EXPECT_FLOAT_EQ(frame.color.red, 0.1f);  // standard colour 1
    EXPECT_EQ(frame.thickness, 1.0f);

    // Hovering the middle key outlines it thicker.
    const auto hover = mEditor.OnAdjustCursor(*mValues, *mSetter, AtPoint(Screen(0.5f, 0.75f), 3, -2));
    EXPECT_TRUE(hover.handled);
    EXPECT_TRUE(hover.needsRedraw);
    const auto hovered = Draw().Of("Rect");
    EXPECT_EQ(hovered[0].thickness, 1.0f);
    EXPECT_EQ(hovered[1].thickness, 2.0f);
    EXPECT_EQ(hovered[2].thickness, 1.0f);
}

TEST_F(RampInteractTest, OutsideTheEffectControlNothingHappens) {
    SetRamp(0, 1, {{0, 0.25}, {1, 0.5}});
    // Only the effect control's view is drawn or edited. In the title and in windows, the draw
    // reports nothing drawn and every event goes unhandled, even a double click on a key.
    for (nq::InteractArea area : {nq::InteractArea::EffectTitle, nq::InteractArea::Window}) {
        mView.area = area;
        RecordingGraphics graphics;
        EXPECT_FALSE(mEditor.Draw(*mValues, mView, graphics));
        EXPECT_TRUE(graphics.mLog.mStrokes.empty());
        const auto event = AtPoint(Screen(0, 0.25f));
        const auto click = mEditor.OnClick(*mValues, *mSetter, event, 2);
        EXPECT_FALSE(click.handled);
        EXPECT_FALSE(mEditor.OnDrag(*mValues, *mSetter, event).handled);
        EXPECT_FALSE(mEditor.OnAdjustCursor(*mValues, *mSetter, event).handled);
        EXPECT_FALSE(mEditor.OnMouseExited(*mValues, *mSetter, event).handled);
    }
    EXPECT_TRUE(mSetter->mWrites.empty());
}

TEST_F(RampInteractTest, ShowControlCheckboxHidesTheControlInThePanelOnly) {
    EXPECT_TRUE(mEditor.IsVisible(nq::InteractArea::EffectControl, *mValues));
    // Clearing Show hides the editor in the effect control and its title, but windows still show
    // it.
    mValues->SetBool(kShow, false);
    EXPECT_FALSE(mEditor.IsVisible(nq::InteractArea::EffectControl, *mValues));
    EXPECT_FALSE(mEditor.IsVisible(nq::InteractArea::EffectTitle, *mValues));
    EXPECT_TRUE(mEditor.IsVisible(nq::InteractArea::Window, *mValues));
    // With show index -1 the editor is visible regardless of the checkbox.
    nq::RampInteract always(kCurve, -1);
    EXPECT_TRUE(always.IsVisible(nq::InteractArea::EffectControl, *mValues));
    // The editor watches the curve parameter alone, not the Show checkbox.
    EXPECT_EQ(mEditor.GetWatchedParameters(), std::vector<int32_t>{kCurve});
}

TEST_F(RampInteractTest, DoubleClicksAddAndRemoveKeys) {
    // Keys 0.02 apart are 2.76 pixels apart in the 138-pixel area, so a point between them is
    // within reach of both handles.
    SetRamp(0, 1, {{0.5, 0.5}, {0.52, 0.6}});
    // Between two keys within reach of both: the first in x order goes.
    const nq::ui::Point between = Screen(0.51f, 0.55f);
    auto removed = mEditor.OnClick(*mValues, *mSetter, AtPoint(between), 2);
    EXPECT_TRUE(removed.handled);
    EXPECT_TRUE(removed.needsRedraw);
    EXPECT_FALSE(removed.captureDrag);
    EXPECT_EQ(Stored().GetKeys(), (nq::Ramp::Keys{{0.52f, 0.6f}}));
    // The mouse is still over the remaining key.
    EXPECT_EQ(mEditor.GetHoverIndex(), 0);

    // In the margin left of the curve area: a key with x below 0, y as the
    // mouse gives it (not clamped either).
    const float mouseX = mView.x + 2.0f;
    // With mouseX 22 and mouseY 50, the new key lands at x (22 - 26) / 138, about -0.029, and y 1
    // - (50 - 36) / 128, about 0.89. Sorting puts it before the key at 0.52, so it is hovered as
    // index 0.
    const float mouseY = mView.y + 20.0f;
    mEditor.OnClick(*mValues, *mSetter, At(mouseX, mouseY), 2);
    const nq::Ramp::Keys keys = Stored().GetKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FLOAT_EQ(keys.begin()->first, (mouseX - Cx()) / Cw());
    EXPECT_LT(keys.begin()->first, 0.0f);
    EXPECT_FLOAT_EQ(keys.begin()->second, 1.0f - (mouseY - Cy()) / Ch());
    EXPECT_EQ(mEditor.GetHoverIndex(), 0);
    // One write is for the removal and one for the addition, each carrying the whole Ramp value.
    EXPECT_EQ(mSetter->mWrites.size(), 2u);
    EXPECT_EQ(mSetter->mWrites[0].typeName, "Ramp");
}

TEST_F(RampInteractTest, SingleClicksGrabKeysWithoutWriting) {
    SetRamp(0, 1, {{0, 0.25}, {0.5, 0.75}, {1, 0.5}});
    // 7.5 pixels off in both x and y is still within the hit box. A single click only grabs the
    // key for dragging, so nothing is written or redrawn.
    const auto grab = mEditor.OnClick(*mValues, *mSetter, AtPoint(Screen(0.5f, 0.75f), 7.5f, -7.5f), 1);
    EXPECT_TRUE(grab.handled);
    EXPECT_TRUE(grab.captureDrag);
    EXPECT_FALSE(grab.needsRedraw);
    EXPECT_FALSE(grab.reportChange);
    EXPECT_EQ(mEditor.GetDraggedIndex(), 1);

    // 9 pixels off is outside the hit box: nothing grabbed.
    const auto miss = mEditor.OnClick(*mValues, *mSetter, AtPoint(Screen(0.5f, 0.75f), 9.0f, 0.0f), 1);
    // A miss inside the control is still handled, but it clears the grab, so a following drag has
    // no key to move and asks for no redraw.
    EXPECT_TRUE(miss.handled);
    EXPECT_FALSE(miss.captureDrag);
    EXPECT_EQ(mEditor.GetDraggedIndex(), -1);
    EXPECT_FALSE(mEditor.OnDrag(*mValues, *mSetter, AtPoint(Screen(0.2f, 0.2f))).needsRedraw);

    // Outside the control (its edges belong to it): not handled.
    EXPECT_TRUE(mEditor.OnClick(*mValues, *mSetter, At(mView.x + mView.width, mView.y + mView.height), 1).handled);
    EXPECT_FALSE(mEditor.OnClick(*mValues, *mSetter, At(mView.x + mView.width + 1, mView.y), 1).handled);
    EXPECT_TRUE(mSetter->mWrites.empty());
}

TEST_F(RampInteractTest, DragsClampAndStepOffOccupiedPositions) {
    SetRamp(0, 1, {{0, 0.25}, {0.5, 0.75}, {1, 0.5}});
    const nq::ui::Point key = Screen(0.5f, 0.75f);
    struct Step {
        const char* what;
        float mouseX, mouseY;  // offset from where the key was grabbed
        float x, y;            // the dragged key afterwards
        int32_t index;
    };
    // Grabbed 3 pixels right of and 2 above the key's centre.
    const Step steps[] = {
        {"by 23 and 16 pixels", 23, 16, (69.0f + 23.0f) / 138.0f, 1.0f - (32.0f + 16.0f) / 128.0f, 1},
        {"past the right and bottom edges: clamped onto the last key, then 0.001 below it", 500, 500, 0.999f, 0.0f, 1},
        {"past the left and top edges: onto the first key, then 0.001 above it", -500, -500, 0.001f, 1.0f, 1},
    };
    // The key moves by the mouse's movement since the grab, keeping the grab's 3 and -2 pixel
    // offset. For example, 23 right and 16 down takes it from (69, 32) inside the curve area to
    // (92, 48), that is x 92 / 138 and y 1 - 48 / 128.
    ASSERT_TRUE(mEditor.OnClick(*mValues, *mSetter, AtPoint(key, 3, -2), 1).captureDrag);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto dragged = mEditor.OnDrag(*mValues, *mSetter, AtPoint(key, 3 + step.mouseX, -2 + step.mouseY));
        EXPECT_TRUE(dragged.handled);
        EXPECT_TRUE(dragged.needsRedraw);
        const nq::Ramp::Keys keys = Stored().GetKeys();
        ASSERT_EQ(keys.size(), 3u);
        // The dragged index is read after each drag because a drag can reorder the keys.
        auto it = std::next(keys.begin(), mEditor.GetDraggedIndex());
        EXPECT_NEAR(it->first, step.x, 1e-6);
        EXPECT_NEAR(it->second, step.y, 1e-6);
        EXPECT_EQ(mEditor.GetDraggedIndex(), step.index);
        EXPECT_EQ(mEditor.GetHoverIndex(), step.index);
    }
    // Every drag step that moved the key wrote the whole value once.
    EXPECT_EQ(mSetter->mWrites.size(), std::size(steps));

    // A key to the right of the first two becomes the last.
    mEditor.OnDrag(*mValues, *mSetter, AtPoint(Screen(0.75f, 0.5f), 3, -2));
    EXPECT_EQ(mEditor.GetDraggedIndex(), 1);
    // Clicking the first key grabs index 0. Dragged to x 0.9, it passes the key at 0.75; with keys
    // at 0.75, 0.9 and 1, the dragged index follows it to 1.
    mEditor.OnClick(*mValues, *mSetter, AtPoint(Screen(0, 0.25f)), 1);
    mEditor.OnDrag(*mValues, *mSetter, AtPoint(Screen(0.9f, 0.25f)));
    EXPECT_EQ(mEditor.GetDraggedIndex(), 1);
    EXPECT_NEAR(std::next(Stored().GetKeys().begin(), 1)->first, 0.9f, 1e-6);

    // The value lost the dragged key meanwhile: the drag writes nothing.
    SetRamp(0, 1, {{0, 0.25}});
    const size_t writes = mSetter->mWrites.size();
    // Index 1 no longer exists in the one-key value, so the drag is handled but changes nothing.
    const auto stale = mEditor.OnDrag(*mValues, *mSetter, AtPoint(Screen(0.5f, 0.5f)));
    EXPECT_TRUE(stale.handled);
    EXPECT_FALSE(stale.needsRedraw);
    EXPECT_EQ(mSetter->mWrites.size(), writes);
}

TEST_F(RampInteractTest, ControlClickCyclesTheInterpolationByRampType) {
    struct Case {
        int type, from, to;
    };
    const Case cases[] = {
        {0, 0, 3}, {0, 3, 1}, {0, 1, 2}, {0, 2, 0},  // eased, Bezier, linear, constant
        {1, 0, 1}, {1, 1, 2}, {1, 2, 1}, {1, 3, 1},  // linear and constant
        {2, 1, 1}, {5, 3, 3},                        // other types keep theirs
        {0, 7, 0}, {1, 9, 1},                        // unknown interpolations restart the cycle
    };
    const json keys = {{0, 0.25}, {0.5, 0.75}};
    // A Control double click on a key changes only the interpolation: one write, with the type and
    // both keys kept. The static NextInterpolation gives the same result.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " from " << c.from);
        SetRamp(c.type, c.from, keys);
        mSetter->mWrites.clear();
        // On a key: the key is neither grabbed nor removed.
        const auto result =
            mEditor.OnClick(*mValues, *mSetter, At(Screen(0, 0.25f).x, Screen(0, 0.25f).y, nq::kInteractModifierControl),
                            2);
        EXPECT_TRUE(result.handled);
        EXPECT_TRUE(result.needsRedraw);
        EXPECT_FALSE(result.captureDrag);
        ASSERT_EQ(mSetter->mWrites.size(), 1u);
        const nq::Ramp stored = Stored();
        EXPECT_EQ(stored.GetInterpolation(), c.to);
        EXPECT_EQ(stored.GetType(), c.type);
        EXPECT_EQ(stored.GetKeys().size(), 2u);
        EXPECT_EQ(nq::RampInteract::NextInterpolation(c.type, c.from), c.to);
    }
}

TEST_F(RampInteractTest, HoverFollowsTheMouse) {
    SetRamp(0, 1, {{0, 0.25}, {1, 0.5}});
    struct Step {
        const char* what;
        nq::InteractEvent event;
        bool handled, redraw;
        int32_t hover;
    };
    // The editor answers handled while the mouse is inside the control. It asks for a redraw only
    // when the hovered key changes, including when leaving the control drops the hover.
    const Step steps[] = {
        {"onto the first key", AtPoint(Screen(0, 0.25f), 2, 2), true, true, 0},
        {"still on it", AtPoint(Screen(0, 0.25f), -2, 1), true, false, 0},
        {"to empty space", AtPoint(Screen(0.5f, 0.5f)), true, true, -1},
        {"again empty space", AtPoint(Screen(0.4f, 0.5f)), true, false, -1},
        {"onto the last key", AtPoint(Screen(1, 0.5f)), true, true, 1},
        {"out of the control", At(mView.x - 1, mView.y), false, true, -1},
        {"still out", At(mView.x - 5, mView.y), false, false, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto result = mEditor.OnAdjustCursor(*mValues, *mSetter, step.event);
        EXPECT_EQ(result.handled, step.handled);
        EXPECT_EQ(result.needsRedraw, step.redraw);
        EXPECT_EQ(mEditor.GetHoverIndex(), step.hover);
    }
    // The last key is hovered again so the exit has a hover to clear. A second exit, with nothing
    // hovered, needs no redraw.
    mEditor.OnAdjustCursor(*mValues, *mSetter, AtPoint(Screen(1, 0.5f)));
    const auto exited = mEditor.OnMouseExited(*mValues, *mSetter, At(0, 0));
    EXPECT_TRUE(exited.handled);
    EXPECT_TRUE(exited.needsRedraw);
    EXPECT_EQ(mEditor.GetHoverIndex(), -1);
    EXPECT_FALSE(mEditor.OnMouseExited(*mValues, *mSetter, At(0, 0)).needsRedraw);
    EXPECT_TRUE(mSetter->mWrites.empty());
}

TEST_F(RampInteractTest, UpwardViewsKeepRampYUnflipped) {
    // With yUp set, ramp y runs down from the top of the curve area, so screen and ramp y agree
    // and nothing is flipped.
    SetView(150, 140, 1);
    SetRamp(0, 1, {{0, 0.25}, {1, 0.5}});
    // The key at y 0.25 sits a quarter down the area.
    const auto rects = Draw().Of("Rect");
    // A handle's rectangle starts 5 pixels above its key, so adding 5 gives the key's screen y.
    EXPECT_FLOAT_EQ(rects[0].rect.y + 5, Cy() + 0.25f * Ch());
    EXPECT_EQ(mEditor.OnClick(*mValues, *mSetter, At(Cx(), Cy() + 0.25f * Ch()), 1).captureDrag, true);
    // A double click three quarters of the way down adds a key at y 0.75, read back by its x of
    // 0.5.
    mEditor.OnClick(*mValues, *mSetter, At(Cx() + 0.5f * Cw(), Cy() + 0.75f * Ch()), 2);
    EXPECT_NEAR(Stored().GetKeys().at(0.5f), 0.75f, 1e-6);
}

TEST_F(RampInteractTest, AControlWithoutACurveAreaEditsNothing) {
    SetRamp(0, 1, {{0, 0.25}, {1, 0.5}});
    SetView(12, 140);  // no width left inside the margins
    // Both a single and a double click are handled, but neither grabs nor adds a key.
    for (int clicks : {1, 2}) {
        const auto result = mEditor.OnClick(*mValues, *mSetter, At(mView.x + 6, mView.y + 40), clicks);
        EXPECT_TRUE(result.handled);
        EXPECT_FALSE(result.captureDrag);
    }
    EXPECT_FALSE(mEditor.OnDrag(*mValues, *mSetter, At(mView.x + 6, mView.y + 40)).needsRedraw);
    EXPECT_TRUE(mSetter->mWrites.empty());
    EXPECT_EQ(Stored().GetKeys().size(), 2u);
}

}  // namespace
