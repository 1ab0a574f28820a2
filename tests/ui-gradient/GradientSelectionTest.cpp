// The gradient editors as hosts other than After Effects use them (no colour
// picker): a click selects a key, the selection is stored in the value and
// the key's colour goes into the linked Color parameter. The values live in
// a getter that the setter writes into, so each event's writes are counted:
// every edit is one whole write of the value.

#include "ParamsTestUtil.h"
#include "TestGetter.h"

#include <PluginBase/Parameters/Custom/ColorPicker.h>
#include <PluginBase/Parameters/Custom/GradientInteract.h>
#include <PluginBase/Parameters/Custom/UIGraphics.h>
#include <PluginBase/Parameters/FrameworkCustomTypes.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace gradientselection {
namespace {

using nlohmann::json;

enum Position : int32_t { kColors = 0, kShow = 1, kKeyColor = 2, kSpaced = 3, kSpace = 4, kHue = 5, kSpacedColor = 6 };

const char* const kThreeKeys = R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[0.5,{"color":[0.0,1.0,0.0],"type":0}],)"
                               R"([1.0,{"color":[0.0,0.0,1.0],"type":0}]]})";

json Descriptions() {
    using nqtest::Entry;
    return json::array({
        Entry("Custom", 1, "Colors",
              {{"valueType", "Gradient"}, {"default", json::parse(kThreeKeys)}, {"showControlIndex", kShow},
               {"colorIndex", kKeyColor}}),
        Entry("Checkbox", 2, "Show", {{"default", {{"value", true}}}}),
        Entry("Color", 3, "Key Color"),
        Entry("Custom", 4, "Spaced",
              {{"valueType", "GradientColorSpace"}, {"default", json::parse(kThreeKeys)}, {"showControlIndex", kShow},
               {"colorIndex", kSpacedColor}, {"colorSpaceIndex", kSpace}, {"hueInterpolationIndex", kHue}}),
        Entry("Popup", 5, "Space", {{"enum", {{"value", {"Linear", "Oklab", "LCh"}}}}}),
        Entry("Popup", 6, "Hue", {{"enum", {{"value", {"Shorter", "Longer"}}}}}),
        Entry("Color", 7, "Spaced Color"),
    });
}

// Writes into the getter, keeping every write in order.
class WritingSetter : public nq::ParameterValueSetter {
public:
    WritingSetter(const nq::ParametersManagerBase& manager, nqtest::TestGetter& values)
        : ParameterValueSetter(manager, nq::SpatialValues::Identity()), mValues(values) {}

    std::vector<std::string> mWrites;

protected:
    void DoSetInt(const nq::ParameterDescription&, int) override {}
    void DoSetDouble(const nq::ParameterDescription&, double) override {}
    void DoSetVec2(const nq::ParameterDescription&, const glm::vec2&) override {}
    void DoSetVec3(const nq::ParameterDescription& d, const glm::vec3& value) override {
        mWrites.push_back("color " + std::to_string(d.mIndex));
        mValues.SetVec3(d.mIndex, value);
    }
    void DoSetBool(const nq::ParameterDescription&, bool) override {}
    void DoSetFilePath(const nq::ParameterDescription&, const std::u16string&) override {}
    void DoSetClipPath(const nq::ParameterDescription&, const std::u16string&) override {}
    void DoResetFilePath(const nq::ParameterDescription&) override {}
    void DoSetPopup(const nq::ParameterDescription&, int) override {}
    void DoSetCustom(const nq::ParameterDescription& d, const std::string&, const std::string& text) override {
        mWrites.push_back("value " + std::to_string(d.mIndex));
        mValues.SetCustom(d.mIndex, text);
    }

private:
    nqtest::TestGetter& mValues;
};

class GradientSelection : public ::testing::Test {
protected:
    // The editors as a host other than After Effects makes them (without
    // the colour picker), over descriptions defined on this host.
    static std::unique_ptr<nq::ParametersManagerBase> MakeManager() {
        auto manager = std::make_unique<nq::ParametersManagerBase>();
        nq::RegisterFrameworkCustomParameterTypes(*manager, nq::HostEditor::Nuke);
        manager->LoadDescriptions(nq::HostEditor::AE, Descriptions());
        return manager;
    }

    // A 150 x 50 control at (20, 40): the bar starts at x 26, 138 wide.
    nq::InteractEvent At(float barColumn, float y = 50.0f) {
        nq::InteractEvent event;
        event.x = 20.0f;
        event.y = 40.0f;
        event.width = 150.0f;
        event.height = 50.0f;
        event.mouseX = 26.0f + barColumn;
        event.mouseY = y;
        return event;
    }

    nq::InteractClickResult Click(nq::InteractBase& editor, float column, int clicks = 1) {
        mSetter.mWrites.clear();
        return editor.OnClick(mValues, mSetter, At(column), clicks);
    }
    nq::InteractEventResult DragTo(nq::InteractBase& editor, float column, float y = 50.0f) {
        mSetter.mWrites.clear();
        return editor.OnDrag(mValues, mSetter, At(column, y));
    }
    nq::Gradient Colors() { return *mValues.GetGradient(kColors); }

    std::unique_ptr<nq::ParametersManagerBase> mManager = MakeManager();
    nqtest::TestGetter mValues{*mManager};
    WritingSetter mSetter{*mManager, mValues};
};

TEST_F(GradientSelection, AClickSelectsTheKeyAndCopiesItsColourInOneWrite) {
    mValues.SetCustom(kColors, kThreeKeys);
    const nq::InteractPtr editor = nq::MakeGradientInteract(kColors, kKeyColor, kShow, false);

    const auto clicked = Click(*editor, 70.0f);  // 1 pixel from the key at 0.5
    EXPECT_TRUE(clicked.handled);
    EXPECT_TRUE(clicked.captureDrag);
    EXPECT_TRUE(clicked.needsRedraw);
    EXPECT_EQ(mSetter.mWrites, (std::vector<std::string>{"color 2", "value 0"}));
    EXPECT_EQ(Colors().GetInteractInfo(), 1);
    EXPECT_EQ(mValues.GetVec3(kKeyColor), glm::vec3(0.0f, 1.0f, 0.0f));

    // The selected key again: nothing is written.
    Click(*editor, 69.0f);
    EXPECT_TRUE(mSetter.mWrites.empty());

    // Between keys: the selection is cleared, the colour left as it was.
    Click(*editor, 30.0f);
    EXPECT_EQ(mSetter.mWrites, (std::vector<std::string>{"value 0"}));
    EXPECT_EQ(Colors().GetInteractInfo(), -1);
    EXPECT_EQ(mValues.GetVec3(kKeyColor), glm::vec3(0.0f, 1.0f, 0.0f));

    // A double click between keys adds a key and selects it.
    const auto added = Click(*editor, 103.5f, 2);
    EXPECT_TRUE(added.captureDrag);
    EXPECT_EQ(mSetter.mWrites, (std::vector<std::string>{"color 2", "value 0"}));
    const nq::Gradient withKey = Colors();
    ASSERT_EQ(withKey.GetKeys().size(), 4u);
    EXPECT_EQ(withKey.GetInteractInfo(), 2);
    const float m = 103.5f / 138.0f;
    EXPECT_EQ(std::next(withKey.GetKeys().begin(), 2)->first, m);
    EXPECT_EQ(mValues.GetVec3(kKeyColor), withKey.GetColor(m, nullptr));

    // Dragging it keeps it selected; off the control it goes, and with it
    // the selection.
    DragTo(*editor, 120.0f);
    EXPECT_EQ(mSetter.mWrites, (std::vector<std::string>{"value 0"}));
    EXPECT_EQ(Colors().GetInteractInfo(), 2);
    DragTo(*editor, 120.0f, 91.0f);
    EXPECT_EQ(mSetter.mWrites, (std::vector<std::string>{"value 0"}));
    EXPECT_EQ(Colors().GetKeys().size(), 3u);
    EXPECT_EQ(Colors().GetInteractInfo(), -1);
    // Further steps outside change nothing more.
    DragTo(*editor, 125.0f, 95.0f);
    EXPECT_TRUE(mSetter.mWrites.empty());
}

TEST_F(GradientSelection, TheColourSpaceEditorSelectsWithoutBakingAndCopiesTheSpacesColour) {
    // Halfway between two key sets: selecting a key leaves the value in
    // interpolation mode; the copied colour is the one the bar shows there.
    const std::string interpolating =
        R"({"interpolationKeys":[[0.0,{"color":[0.0,1.0,0.0],"type":0}],[1.0,{"color":[1.0,0.0,1.0],"type":0}]],)"
        R"("interpolationMode":true,"interpolationT":0.5,)"
        R"("keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]]})";
    mValues.SetCustom(kSpaced, interpolating);
    mValues.SetPopup(kSpace, 2);
    mValues.SetPopup(kHue, 1);
    const nq::InteractPtr editor = nq::MakeGradientColorSpaceInteract(kSpaced, kSpacedColor, kShow, kSpace, kHue, false);

    Click(*editor, 138.0f);
    EXPECT_EQ(mSetter.mWrites, (std::vector<std::string>{"color 6", "value 3"}));
    const nq::GradientColorSpace selected = *mValues.GetGradientColorSpace(kSpaced);
    EXPECT_TRUE(selected.GetInterpolationMode());
    EXPECT_EQ(selected.GetInteractInfo(), 1);
    nq::GradientColorSpace original(0, glm::vec3(0.0f), glm::vec3(0.0f));
    original.FromJSON(interpolating);
    EXPECT_EQ(mValues.GetVec3(kSpacedColor), original.GetColor(1.0f, 2, 1, nullptr));

    // A drag step bakes it: interpolation mode ends, the selection stays.
    DragTo(*editor, 100.0f);
    const nq::GradientColorSpace moved = *mValues.GetGradientColorSpace(kSpaced);
    EXPECT_FALSE(moved.GetInterpolationMode());
    EXPECT_EQ(moved.GetInteractInfo(), 1);
    ASSERT_EQ(moved.GetKeys().size(), 2u);
    EXPECT_EQ(std::next(moved.GetKeys().begin())->first, 100.0f / 138.0f);
    EXPECT_EQ(std::next(moved.GetKeys().begin())->second.mColor, original.GetColor(1.0f, 2, 1, nullptr));
}

TEST_F(GradientSelection, WatchedParametersAndVisibility) {
    const nq::InteractPtr gradient = nq::MakeGradientInteract(kColors, kKeyColor, kShow, false);
    const nq::InteractPtr spaced = nq::MakeGradientColorSpaceInteract(kSpaced, kSpacedColor, kShow, kSpace, kHue, false);
    EXPECT_EQ(gradient->GetWatchedParameters(), (std::vector<int32_t>{kKeyColor, kShow}));
    EXPECT_EQ(spaced->GetWatchedParameters(), (std::vector<int32_t>{kSpacedColor, kShow, kSpace, kHue}));
    for (bool shown : {true, false}) {
        mValues.SetBool(kShow, shown);
        EXPECT_EQ(gradient->IsVisible(nq::InteractArea::EffectControl, mValues), shown);
        EXPECT_EQ(spaced->IsVisible(nq::InteractArea::EffectTitle, mValues), shown);
        EXPECT_TRUE(gradient->IsVisible(nq::InteractArea::Window, mValues));
    }
    // Outside the control area nothing is handled.
    nq::InteractEvent title = At(10.0f);
    title.area = nq::InteractArea::EffectTitle;
    EXPECT_FALSE(gradient->OnClick(mValues, mSetter, title, 2).handled);
    EXPECT_FALSE(gradient->OnDrag(mValues, mSetter, title).handled);
    EXPECT_FALSE(gradient->OnAdjustCursor(mValues, mSetter, title).handled);
    EXPECT_TRUE(gradient->OnAdjustCursor(mValues, mSetter, At(10.0f)).handled);
    EXPECT_TRUE(mSetter.mWrites.empty());
}

// Keys closer than the hit distance: the first in position order wins.
TEST_F(GradientSelection, OfTwoKeysWithinReachTheFirstIsHit) {
    mValues.SetCustom(kColors, R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],)"
                               R"([0.04,{"color":[0.0,1.0,0.0],"type":0}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]]})");
    const nq::InteractPtr editor = nq::MakeGradientInteract(kColors, kKeyColor, kShow, false);
    // A 162-pixel control has a 150-pixel bar: the keys are 6 pixels apart.
    nq::InteractEvent event = At(0.0f);
    event.width = 162.0f;
    event.mouseX = 26.0f + 6.0f;
    editor->OnClick(mValues, mSetter, event, 1);
    EXPECT_EQ(Colors().GetInteractInfo(), 0);
    event.mouseX = 26.0f + 8.5f;  // past the first key's reach
    editor->OnClick(mValues, mSetter, event, 1);
    EXPECT_EQ(Colors().GetInteractInfo(), 1);
}

// The host's colour picker as the editors call it: offered the key's colour
// with alpha 1 under the title "Gradient Color"; its answer, also the given
// colour on cancel, is written in one write, and the click grabs nothing.
struct PickerCall {
    glm::vec4 color;
    std::string title;
};
std::vector<PickerCall> gPickerCalls;
glm::vec4 gPickerAnswer;

glm::vec4 TestPicker(const glm::vec4& color, const std::string& title) {
    gPickerCalls.push_back({color, title});
    return gPickerAnswer;
}

TEST_F(GradientSelection, ADoubleClickOnAKeyAsksThePickerAndWritesItsAnswer) {
    struct Restore {
        nq::ColorPickerFunction previous = nq::SetInteractColorPicker(&TestPicker);
        ~Restore() { nq::SetInteractColorPicker(previous); }
    } restore;
    gPickerCalls.clear();
    mValues.SetCustom(kColors, kThreeKeys);
    const nq::InteractPtr editor = nq::MakeGradientInteract(kColors, kKeyColor, kShow, true);

    gPickerAnswer = glm::vec4(0.2f, 0.4f, 0.6f, 1.0f);
    const auto picked = Click(*editor, 66.0f, 2);
    EXPECT_TRUE(picked.handled);
    EXPECT_TRUE(picked.needsRedraw);
    EXPECT_FALSE(picked.captureDrag);
    ASSERT_EQ(gPickerCalls.size(), 1u);
    EXPECT_EQ(gPickerCalls[0].color, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(gPickerCalls[0].title, "Gradient Color");
    EXPECT_EQ(mSetter.mWrites, (std::vector<std::string>{"value 0"}));
    EXPECT_EQ(std::next(Colors().GetKeys().begin())->second.mColor, glm::vec3(0.2f, 0.4f, 0.6f));
    // No selection in this mode, and the linked colour is left alone.
    EXPECT_EQ(Colors().GetInteractInfo(), -1);

    // Cancelled: the picker gives back the colour it was offered.
    gPickerAnswer = glm::vec4(0.2f, 0.4f, 0.6f, 1.0f);
    Click(*editor, 69.0f, 2);
    EXPECT_EQ(mSetter.mWrites, (std::vector<std::string>{"value 0"}));
    EXPECT_EQ(std::next(Colors().GetKeys().begin())->second.mColor, glm::vec3(0.2f, 0.4f, 0.6f));

    // A single click on a key grabs it without asking the picker.
    const auto single = Click(*editor, 69.0f, 1);
    EXPECT_TRUE(single.captureDrag);
    EXPECT_TRUE(mSetter.mWrites.empty());
    EXPECT_EQ(gPickerCalls.size(), 2u);
}

// With the vertical axis flipped (yUp) the tabs sit above the bar and only
// the edge above them removes a dragged key.
TEST_F(GradientSelection, FlippedViewsRemoveKeysPastTheirOtherEdge) {
    mValues.SetCustom(kColors, kThreeKeys);
    const nq::InteractPtr editor = nq::MakeGradientInteract(kColors, kKeyColor, kShow, true);
    nq::InteractEvent event = At(69.0f);
    event.yUp = 1;
    ASSERT_TRUE(editor->OnClick(mValues, mSetter, event, 1).captureDrag);
    event.mouseY = 95.0f;  // below the control: still inside when flipped
    event.mouseX = 26.0f + 80.0f;
    editor->OnDrag(mValues, mSetter, event);
    ASSERT_EQ(Colors().GetKeys().size(), 3u);
    EXPECT_EQ(std::next(Colors().GetKeys().begin())->first, 80.0f / 138.0f);
    event.mouseY = 39.0f;  // one pixel above it
    editor->OnDrag(mValues, mSetter, event);
    EXPECT_EQ(Colors().GetKeys().size(), 2u);
}

// A drawing that keeps what it is asked to draw.
class RecordingGraphics : public nq::ui::Graphics {
public:
    struct Shape {
        std::vector<nq::ui::Point> points;
        nq::ui::Color fill;
        float outline = 0.0f;
    };
    class Path : public nq::ui::Polygon {
    public:
        void AddPoint(const nq::ui::Point& point) override { points.push_back(point); }
        void Close() override { closed = true; }
        std::vector<nq::ui::Point> points;
        bool closed = false;
    };

    RecordingGraphics() : Graphics(nullptr) {}

    nq::ui::Color GetStandardColor(int index) override { return {0.1f * static_cast<float>(index), 0.0f, 0.0f, 1.0f}; }
    nq::ui::BrushPtr MakeBrush(const nq::ui::Color& color) override {
        return nq::ui::BrushPtr(new nq::ui::Brush(color), [](nq::ui::Brush* b) { delete b; });
    }
    nq::ui::PenPtr MakePen(const nq::ui::Color& color, float thickness) override {
        return nq::ui::PenPtr(new nq::ui::Pen(color, thickness), [](nq::ui::Pen* p) { delete p; });
    }
    nq::ui::PolygonPtr MakePolygon() override {
        return nq::ui::PolygonPtr(new Path, [](nq::ui::Polygon* p) { delete p; });
    }
    void DrawLine(nq::ui::Point, nq::ui::Point, const nq::ui::Pen&) override {}
    void DrawLineStrip(const std::vector<nq::ui::Point>&, const nq::ui::Pen&) override {}
    void FillRect(const nq::ui::Rect& rect, const nq::ui::Brush& brush) override { rects.push_back({rect, brush.GetColor()}); }
    void DrawRect(const nq::ui::Rect&, const nq::ui::Pen&) override {}
    void FillPolygon(const nq::ui::Polygon& polygon, const nq::ui::Brush& brush) override {
        const auto& path = dynamic_cast<const Path&>(polygon);
        EXPECT_TRUE(path.closed);
        shapes.push_back({path.points, brush.GetColor()});
    }
    void DrawPolygon(const nq::ui::Polygon& polygon, const nq::ui::Pen& pen) override {
        ASSERT_FALSE(shapes.empty());
        EXPECT_EQ(dynamic_cast<const Path&>(polygon).points.size(), shapes.back().points.size());
        shapes.back().outline = pen.GetThickness();
    }
    void FillGradientRect(const nq::ui::Rect& rect, const nq::ui::Color* colors) override {
        bar = rect;
        barColors.assign(colors, colors + static_cast<int>(rect.width));
    }
    void DrawImage(nq::ui::Point, const nq::ui::ImageView&) override {}

    std::vector<std::pair<nq::ui::Rect, nq::ui::Color>> rects;
    std::vector<Shape> shapes;
    nq::ui::Rect bar;
    std::vector<nq::ui::Color> barColors;
};

// The tab outlines from the key types, point by point: the right half by
// the key's own type, the left half by the type of the key before it (a box
// for the first key).
TEST_F(GradientSelection, TabOutlinesFollowTheKeyTypes) {
    const std::string keys = R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[0.25,{"color":[0.0,1.0,0.0],"type":1}],)"
                             R"([0.5,{"color":[0.0,0.0,1.0],"type":2}],[0.75,{"color":[1.0,1.0,0.0],"type":3}]],"interactInfo":2})";
    mValues.SetCustom(kColors, keys);
    mValues.SetCustom(kSpaced, keys);
    mValues.SetPopup(kSpace, 0);
    using Points = std::vector<std::pair<float, float>>;
    const Points right[] = {{{5, 7.5f}, {0, 15}},
                            {{2.5f, 0}, {5, 3.75f}, {5, 11.25f}, {2.5f, 15}},
                            {{5, 0}, {5, 15}, {0, 15}},
                            {{1.25f, 0}, {5, 7.5f}, {1.25f, 15}, {0, 15}}};
    const Points left[] = {{{-5, 7.5f}},
                           {{-2.5f, 15}, {-5, 11.25f}, {-5, 3.75f}, {-2.5f, 0}},
                           {{-5, 15}, {-5, 0}},
                           {{-1.25f, 15}, {-5, 7.5f}, {-1.25f, 0}}};
    struct Editor {
        nq::InteractPtr interact;
        bool narrowDiamond;
    };
    Editor editors[] = {{nq::MakeGradientInteract(kColors, kKeyColor, kShow, false), true},
                        {nq::MakeGradientColorSpaceInteract(kSpaced, kSpacedColor, kShow, kSpace, kHue, false), false}};
    for (Editor& editor : editors) {
        SCOPED_TRACE(editor.narrowDiamond ? "gradient" : "colour space");
        RecordingGraphics graphics;
        ASSERT_TRUE(editor.interact->Draw(mValues, At(0.0f), graphics));
        // The control's background at 0.7 alpha, then the bar.
        ASSERT_EQ(graphics.rects.size(), 1u);
        EXPECT_EQ(graphics.rects[0].second.alpha, 0.7f);
        EXPECT_EQ(graphics.bar.x, 26.0f);
        EXPECT_EQ(graphics.bar.width, 138.0f);
        EXPECT_EQ(graphics.barColors.size(), 138u);
        ASSERT_EQ(graphics.shapes.size(), 4u);
        // The colour-space value reads type 3 as 0.
        const int types[] = {0, 1, 2, editor.narrowDiamond ? 3 : 0};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            const float x = static_cast<float>(std::lround(138.0f * 0.25f * static_cast<float>(k))) + 26.5f;
            const float top = 40.0f + 50.0f - 16.5f;
            Points expected = {{0, 0}};
            expected.insert(expected.end(), right[types[k]].begin(), right[types[k]].end());
            const int previous = k == 0 ? 2 : types[k - 1];
            expected.insert(expected.end(), left[previous].begin(), left[previous].end());
            const auto& shape = graphics.shapes[static_cast<size_t>(k)];
            ASSERT_EQ(shape.points.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(shape.points[i].x, x + expected[i].first) << "point " << i;
                EXPECT_EQ(shape.points[i].y, top + expected[i].second) << "point " << i;
            }
            // The selected key (2) has the thicker outline.
            EXPECT_EQ(shape.outline, k == 2 ? 2.0f : 1.0f);
        }
    }
}

}  // namespace
}  // namespace gradientselection
