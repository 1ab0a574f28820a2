// The gradient editors in the effect panel of the in-process host, driven by
// the host's own custom-UI events on 150 x 50 controls: adding, moving and
// removing keys, the host's colour picker answering and cancelling, the
// interpolation type cycle, and the drawn bar against the colours the
// value itself gives, in every colour space and hue mode. Every edit is
// read back from the host's stored value.

#include "ParamsTestUtil.h"
#include "UIHostFixture.h"

#include <PluginBase/Parameters/Custom/GradientInteract.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using nq::host::Rgba8;

// Description positions; host indexes follow them (no skipped entries).
enum Position : int32_t {
    kSource = 0,
    kColors = 1,      // Gradient
    kShow = 2,        // Checkbox that shows both editors
    kKeyColor = 3,    // Color linked to kColors
    kSpaced = 4,      // GradientColorSpace
    kSpacedColor = 5,
    kSpace = 6,       // Popup: the colour space
    kHue = 7,         // Popup: the hue mode
};

const char* const kRedToBlue =
    R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]]})";

// Bar geometry of a 150 x 50 control, from its frame: the bar is inset 6
// pixels left and right (138 columns) and leaves 17 rows below it for the
// key tabs, whose top is 16.5 above the control's bottom.
struct Bar {
    explicit Bar(const PF_Rect& control) : left(control.left + 6), top(control.top), control(control) {}
    static constexpr int kColumns = 138;
    static constexpr int kHeight = 33;
    // Window x of the column nearest a position; a key's tab is centred on it.
    int X(float position) const { return left + static_cast<int>(std::lround(kColumns * position)); }
    // A row inside the bar, clear of the tabs.
    int Row() const { return top + 16; }
    // A row through the middle of the tabs.
    int TabRow() const { return control.bottom - 9; }
    int left;
    int top;
    PF_Rect control;
};

Rgba8 Bytes(const glm::vec3& color) {
    // The bar's bytes truncate each channel times 255.
    auto byte = [](float c) { return static_cast<uint8_t>(static_cast<int>(c * 255.0f)); };
    return {byte(color.r), byte(color.g), byte(color.b), 255};
}

::testing::AssertionResult Near(const Rgba8& actual, const Rgba8& expected, int tolerance) {
    const int d = std::max({std::abs(actual.r - expected.r), std::abs(actual.g - expected.g),
                            std::abs(actual.b - expected.b), std::abs(actual.a - expected.a)});
    if (d <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", "
                                         << int(actual.b) << ", " << int(actual.a) << ") expected ("
                                         << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b)
                                         << ", " << int(expected.a) << ")";
}

struct Key {
    float position;
    int type;
    glm::vec3 color;
};

std::vector<Key> KeysOf(const nq::GradientKeys& keys) {
    std::vector<Key> result;
    for (const auto& [x, key] : keys) {
        result.push_back({x, key.mType, key.mColor});
    }
    return result;
}

void ExpectKeys(const std::vector<Key>& actual, const std::vector<Key>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("key " + std::to_string(i));
        EXPECT_NEAR(actual[i].position, expected[i].position, 1e-6);
        EXPECT_EQ(actual[i].type, expected[i].type);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(actual[i].color[c], expected[i].color[c], 1e-6) << "channel " << c;
        }
    }
}

class GradientEditorTest : public nq::test::UIHostTest {
protected:
    json Descriptions() override {
        using nqtest::Entry;
        return json::array({
            Entry("SourceClip", 1, "Source"),
            Entry("Custom", 2, "Colors",
                  {{"valueType", "Gradient"},
                   {"default", json::parse(kRedToBlue)},
                   {"showControlIndex", kShow},
                   {"colorIndex", kKeyColor}}),
            Entry("Checkbox", 3, "Show Editors", {{"default", {{"value", true}}}}),
            Entry("Color", 4, "Key Color"),
            Entry("Custom", 5, "Spaced",
                  {{"valueType", "GradientColorSpace"},
                   {"default", json::parse(kRedToBlue)},
                   {"showControlIndex", kShow},
                   {"colorIndex", kSpacedColor},
                   {"colorSpaceIndex", kSpace},
                   {"hueInterpolationIndex", kHue}}),
            Entry("Color", 6, "Spaced Color"),
            Entry("Popup", 7, "Color Space", {{"enum", {{"value", {"Linear RGB", "Oklab", "LCh(uv)", "Other"}}}}}),
            Entry("Popup", 8, "Hue", {{"enum", {{"value", {"Shorter", "Longer", "Increasing", "Decreasing", "Other"}}}}}),
        });
    }

    nq::Gradient Colors() {
        nq::Gradient value(1, glm::vec3(0.0f), glm::vec3(0.0f));
        value.FromJSON(StoredCustom(kColors));
        return value;
    }
    nq::GradientColorSpace Spaced() {
        nq::GradientColorSpace value(0, glm::vec3(0.0f), glm::vec3(0.0f));
        value.FromJSON(StoredCustom(kSpaced));
        return value;
    }
    // The value of `position` becomes `text` (as the host scans it).
    void SetStored(int32_t position, const std::string& text) {
        mStore.Arbitrary(HostIndex(position)).PasteText(text);
        if (position == kColors) {
            nq::Gradient expected(1, glm::vec3(0.0f), glm::vec3(0.0f));
            expected.FromJSON(text);
            ASSERT_TRUE(Colors().Equals(expected)) << text;
        } else {
            nq::GradientColorSpace expected(0, glm::vec3(0.0f), glm::vec3(0.0f));
            expected.FromJSON(text);
            ASSERT_TRUE(Spaced().Equals(expected)) << text;
        }
    }

    nq::host::UIWindow& Panel() {
        if (mPanel == nullptr) {
            mPanel = &OpenEffectPanel();
        }
        return *mPanel;
    }
    Bar BarOf(int32_t position) { return Bar(Panel().ControlFrame(HostIndex(position))); }

    nq::host::UIEventResult DoubleClick(int32_t position, int x, PF_Modifiers modifiers = PF_Mod_NONE) {
        const Bar bar = BarOf(position);
        auto result = Panel().Click({static_cast<A_short>(x), static_cast<A_short>(bar.Row())}, HostIndex(position),
                                    modifiers, 2);
        EXPECT_FALSE(result.Failed()) << result.call.message;
        return result;
    }
    nq::host::UIEventResult ControlClick(int32_t position, int x) {
        const Bar bar = BarOf(position);
        auto result = Panel().Click({static_cast<A_short>(x), static_cast<A_short>(bar.Row())}, HostIndex(position),
                                    PF_Mod_CMD_CTRL_KEY, 1);
        EXPECT_FALSE(result.Failed()) << result.call.message;
        return result;
    }
    std::vector<nq::host::UIEventResult> Drag(int32_t position, int fromX, const std::vector<PF_Point>& path) {
        const Bar bar = BarOf(position);
        auto results = Panel().ClickAndDrag({static_cast<A_short>(fromX), static_cast<A_short>(bar.Row())}, path,
                                            HostIndex(position));
        for (const auto& result : results) {
            EXPECT_FALSE(result.Failed()) << result.call.message;
        }
        return results;
    }
    void Draw(int32_t position) {
        const auto drawn = Panel().Draw(HostIndex(position));
        ASSERT_FALSE(drawn.Failed()) << drawn.call.message;
        ASSERT_TRUE(drawn.Handled());
    }

    // Every column of the drawn bar against the value's own colour there.
    template <typename ColorAt>
    void ExpectBar(int32_t position, ColorAt colorAt, const std::string& what) {
        const Bar bar = BarOf(position);
        int mismatches = 0;
        for (int i = 0; i < Bar::kColumns; ++i) {
            const glm::vec3 expected = colorAt(static_cast<float>(i) / static_cast<float>(Bar::kColumns - 1));
            for (int row : {bar.top, bar.Row(), bar.top + Bar::kHeight - 1}) {
                const auto near = Near(Panel().Surface().Pixel(bar.left + i, row), Bytes(expected), 0);
                if (!near && ++mismatches <= 5) {
                    ADD_FAILURE() << what << ": column " << i << " row " << row - bar.top << ": " << near.message();
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << what;
    }

    nq::host::UIWindow* mPanel = nullptr;
};

TEST_F(GradientEditorTest, DoubleClickBetweenKeysAddsTheBarsColourAndGrabsIt) {
    const Bar bar = BarOf(kColors);
    const auto added = DoubleClick(kColors, bar.X(0.5f));
    EXPECT_TRUE(added.Handled());
    EXPECT_TRUE(added.SendDrag());
    // The linear segment reports no key type, so the new key is eased
    // (type 1); its colour is the bar's at 69 / 138.
    const float m = 69.0f / 138.0f;
    ExpectKeys(KeysOf(Colors().GetKeys()),
               {{0.0f, 0, {1, 0, 0}}, {m, 1, {1 - m, 0, m}}, {1.0f, 0, {0, 0, 1}}});
    // Without the colour picker mode's selection nothing else changed.
    EXPECT_EQ(Colors().GetInteractInfo(), -1);

    // Over a constant segment the new key takes the constant type.
    SetStored(kColors, R"({"keys":[[0.0,{"color":[0.0,1.0,0.0],"type":2}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]]})");
    DoubleClick(kColors, bar.X(0.25f));
    ExpectKeys(KeysOf(Colors().GetKeys()),
               {{0.0f, 2, {0, 1, 0}}, {35.0f / 138.0f, 2, {0, 1, 0}}, {1.0f, 0, {0, 0, 1}}});
}

TEST_F(GradientEditorTest, DraggingMovesAKeyAndPastTheFarEdgeRemovesIt) {
    SetStored(kColors, R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[0.5,{"color":[0.0,1.0,0.0],"type":3}],)"
                       R"([1.0,{"color":[0.0,0.0,1.0],"type":0}]]})");
    const Bar bar = BarOf(kColors);
    const auto grabbed = Drag(kColors, bar.X(0.5f) + 3, {{static_cast<A_short>(bar.left + 103), static_cast<A_short>(bar.Row() + 5)}});
    ASSERT_EQ(grabbed.size(), 2u);
    EXPECT_TRUE(grabbed[0].SendDrag());
    EXPECT_TRUE(grabbed[1].Handled());
    // Grabbed 3 pixels right of the key, moved by 34 pixels: the key keeps
    // its type and colour at 103 - 3 = 100 columns.
    ExpectKeys(KeysOf(Colors().GetKeys()),
               {{0.0f, 0, {1, 0, 0}}, {100.0f / 138.0f, 3, {0, 1, 0}}, {1.0f, 0, {0, 0, 1}}});

    // A step that lands the key on its own position writes nothing.
    const std::string before = StoredCustom(kColors);
    Drag(kColors, bar.left + 105, {{static_cast<A_short>(bar.left + 105), static_cast<A_short>(bar.Row())}});
    EXPECT_EQ(StoredCustom(kColors), before);

    // Onto another key: 0.001 further toward the middle.
    Drag(kColors, bar.X(100.0f / 138.0f), {{static_cast<A_short>(bar.left + 150), static_cast<A_short>(bar.Row())}});
    ExpectKeys(KeysOf(Colors().GetKeys()),
               {{0.0f, 0, {1, 0, 0}}, {0.999f, 3, {0, 1, 0}}, {1.0f, 0, {0, 0, 1}}});

    // One pixel below the control removes it.
    Drag(kColors, bar.X(0.999f), {{static_cast<A_short>(bar.left + 40), static_cast<A_short>(bar.control.bottom + 1)}});
    ExpectKeys(KeysOf(Colors().GetKeys()), {{0.0f, 0, {1, 0, 0}}, {1.0f, 0, {0, 0, 1}}});

    // Off and back within one drag: the key returns with its type and colour.
    Drag(kColors, bar.X(0.0f),
         {{static_cast<A_short>(bar.left + 20), static_cast<A_short>(bar.control.bottom + 4)},
          {static_cast<A_short>(bar.left + 69), static_cast<A_short>(bar.Row())}});
    ExpectKeys(KeysOf(Colors().GetKeys()), {{69.0f / 138.0f, 0, {1, 0, 0}}, {1.0f, 0, {0, 0, 1}}});
}

TEST_F(GradientEditorTest, RemovingEveryKeyLeavesABlackBarThatADoubleClickRefills) {
    // Nothing keeps a last key: an empty gradient is black everywhere and
    // the next double click adds a key again.
    const Bar bar = BarOf(kColors);
    for (float position : {0.0f, 1.0f}) {
        Drag(kColors, bar.X(position), {{static_cast<A_short>(bar.X(position)), static_cast<A_short>(bar.control.bottom + 2)}});
    }
    EXPECT_TRUE(Colors().GetKeys().empty());
    Draw(kColors);
    SaveWindow(Panel(), "gradient-no-keys");
    ExpectBar(kColors, [](float) { return glm::vec3(0.0f); }, "no keys");

    DoubleClick(kColors, bar.X(0.25f));
    ExpectKeys(KeysOf(Colors().GetKeys()), {{35.0f / 138.0f, 1, {0, 0, 0}}});
}

TEST_F(GradientEditorTest, KeysMadeByTheMouseBeyondTheBarsEndsStayWithinTheRange) {
    SetStored(kColors, R"({"keys":[[0.5,{"color":[0.0,1.0,0.0],"type":0}]]})");
    const Bar bar = BarOf(kColors);
    // The control's margins beside the bar are part of it: a double click
    // there adds the key at the end it is past, with that end's colour.
    DoubleClick(kColors, bar.control.left + 1);
    DoubleClick(kColors, bar.control.right - 1);
    ExpectKeys(KeysOf(Colors().GetKeys()), {{0.0f, 0, {0, 1, 0}}, {0.5f, 0, {0, 1, 0}}, {1.0f, 0, {0, 1, 0}}});
    for (const Key& key : KeysOf(Colors().GetKeys())) {
        EXPECT_GE(key.position, 0.0f);
        EXPECT_LE(key.position, 1.0f);
    }

    // Dragged far past either end, a key stops at it.
    Drag(kColors, bar.X(0.5f), {{static_cast<A_short>(bar.control.left - 200), static_cast<A_short>(bar.Row())}});
    ExpectKeys(KeysOf(Colors().GetKeys()), {{0.0f, 0, {0, 1, 0}}, {0.001f, 0, {0, 1, 0}}, {1.0f, 0, {0, 1, 0}}});
}

TEST_F(GradientEditorTest, TheHostsColourPickerRecoloursAKeyAndCancellingKeepsIt) {
    const Bar bar = BarOf(kColors);
    PF_PixelFloat picked{};
    picked.alpha = 1.0f;
    picked.red = 0.25f;
    picked.green = 0.75f;
    picked.blue = 0.5f;
    mModel.QueueColorPick(picked);
    const auto answered = DoubleClick(kColors, bar.X(1.0f) - 2);
    EXPECT_TRUE(answered.Handled());
    EXPECT_FALSE(answered.SendDrag());  // the picker ends the click: no grab
    ExpectKeys(KeysOf(Colors().GetKeys()), {{0.0f, 0, {1, 0, 0}}, {1.0f, 0, {0.25f, 0.75f, 0.5f}}});

    // Nothing queued: the host's picker is cancelled and the colour stays.
    const auto cancelled = DoubleClick(kColors, bar.X(0.0f) + 3);
    EXPECT_TRUE(cancelled.Handled());
    ExpectKeys(KeysOf(Colors().GetKeys()), {{0.0f, 0, {1, 0, 0}}, {1.0f, 0, {0.25f, 0.75f, 0.5f}}});
    EXPECT_EQ(mModel.ColorPickerTitles(), (std::vector<std::string>{"Gradient Color", "Gradient Color"}));

    // A failing picker fails the event by name and leaves the value.
    mHost.Calls().FailCall("PF_AppColorPickerDialog", PF_Err_INTERNAL_STRUCT_DAMAGED);
    const std::string before = StoredCustom(kColors);
    const auto failed = Panel().Click({static_cast<A_short>(bar.X(0.0f)), static_cast<A_short>(bar.Row())},
                                      HostIndex(kColors), PF_Mod_NONE, 2);
    mHost.Calls().ClearAll();
    EXPECT_TRUE(failed.Failed());
    EXPECT_NE(failed.call.message.find("Failed to show a color picker dialog."), std::string::npos)
        << failed.call.message;
    EXPECT_EQ(StoredCustom(kColors), before);
}

TEST_F(GradientEditorTest, ControlClickCyclesTheKeysInterpolationType) {
    const Bar bar = BarOf(kColors);
    struct Case {
        bool oklab;
        int from;
        int to;
    };
    const Case cases[] = {
        {false, 0, 1}, {false, 1, 2}, {false, 2, 3}, {false, 3, 0},
        // Linear mixes in Oklab with the flag, so the cycle leaves it out.
        {true, 0, 1}, {true, 1, 2}, {true, 2, 3}, {true, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + (c.oklab ? " oklab" : ""));
        const std::string flag = c.oklab ? R"(,"useOklabInsteadOfLinear":true)" : "";
        SetStored(kColors, R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":)" + std::to_string(c.from) +
                               R"(}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]])" + flag + "}");
        const auto clicked = ControlClick(kColors, bar.X(0.0f) + 4);
        EXPECT_TRUE(clicked.Handled());
        EXPECT_FALSE(clicked.SendDrag());
        const nq::Gradient value = Colors();
        ExpectKeys(KeysOf(value.GetKeys()), {{0.0f, c.to, {1, 0, 0}}, {1.0f, 0, {0, 0, 1}}});
        EXPECT_EQ(value.GetUseOklabInsteadOfLinear(), c.oklab);
    }
    // Between keys a Control click changes nothing.
    const std::string before = StoredCustom(kColors);
    EXPECT_TRUE(ControlClick(kColors, bar.X(0.5f)).Handled());
    EXPECT_EQ(StoredCustom(kColors), before);
}

TEST_F(GradientEditorTest, TheDrawnBarAndTabsShowTheValuesColours) {
    // One segment of each type, the Oklab flag on for the linear one.
    SetStored(kColors, R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[0.2,{"color":[0.0,1.0,0.0],"type":1}],)"
                       R"([0.45,{"color":[0.0,0.0,1.0],"type":2}],[0.6,{"color":[1.0,1.0,0.0],"type":3}],)"
                       R"([0.9,{"color":[0.0,0.0,0.0],"type":0}]],"useOklabInsteadOfLinear":true})");
    Draw(kColors);
    SaveWindow(Panel(), "gradient-key-types");
    const nq::Gradient value = Colors();
    ExpectBar(kColors, [&](float x) { return value.GetColor(x, nullptr); }, "key types");

    // Spot checks of the value's colours from the key colours alone.
    const Bar bar = BarOf(kColors);
    auto pixel = [&](float x) { return Panel().Surface().Pixel(bar.left + static_cast<int>(std::lround(x * 137)), bar.Row()); };
    // (Oklab there and back may lose a step of the last byte.)
    EXPECT_TRUE(Near(pixel(0.0f), Bytes({1, 0, 0}), 1));
    EXPECT_TRUE(Near(pixel(0.5f), Bytes({0, 0, 1}), 0));  // constant blue from 0.45
    EXPECT_TRUE(Near(pixel(1.0f), Bytes({0, 0, 0}), 0));

    // Each tab is filled with its key's colour; the first key's left half
    // and the constant key's right half are square, the others slanted.
    const nq::GradientKeys& keys = value.GetKeys();
    for (const auto& [position, key] : keys) {
        SCOPED_TRACE(position);
        EXPECT_TRUE(Near(Panel().Surface().Pixel(bar.X(position), bar.TabRow()), Bytes(key.mColor), 0));
    }
    const int corner = bar.control.bottom - 15;  // 1.5 rows below the tabs' top
    const Rgba8 blue = Bytes({0, 0, 1});
    const Rgba8 green = Bytes({0, 1, 0});
    EXPECT_TRUE(Near(Panel().Surface().Pixel(bar.X(0.45f) + 3, corner), blue, 0));    // square
    EXPECT_TRUE(Near(Panel().Surface().Pixel(bar.X(0.2f) + 2, corner), green, 0));    // chamfered
    EXPECT_FALSE(Near(Panel().Surface().Pixel(bar.X(0.2f) - 3, corner), green, 0));   // diamond
    EXPECT_FALSE(Near(Panel().Surface().Pixel(bar.X(0.9f) + 3, corner), Bytes({0, 0, 0}), 0));
}

// The colour-space editor: each Popup choice of colour space and hue mode
// draws the colours the value gives in the space the choice stands for.
TEST_F(GradientEditorTest, TheColourSpaceBarFollowsEverySpaceAndHueMode) {
    SetStored(kSpaced, R"({"keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[0.4,{"color":[0.0,0.0,1.0],"type":1}],)"
                       R"([0.8,{"color":[0.1,0.9,0.2],"type":0}],[1.0,{"color":[1.0,1.0,1.0],"type":2}]]})");
    struct Choice {
        int space;
        int spaceUsed;  // what the choice stands for
    };
    const Choice spaces[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}};
    const int hueUsed[] = {0, 1, 2, 3, 0};
    const Bar bar = BarOf(kSpaced);
    std::vector<Rgba8> middles;
    for (const Choice& space : spaces) {
        for (int hue = 0; hue < 5; ++hue) {
            const std::string what = "space " + std::to_string(space.space) + " hue " + std::to_string(hue);
            SCOPED_TRACE(what);
            SetPopup(kSpace, space.space);
            SetPopup(kHue, hue);
            Draw(kSpaced);
            if (hue == 0 || space.spaceUsed == 2) {
                SaveWindow(Panel(), "gradient-space-" + std::to_string(space.space) + "-hue-" + std::to_string(hue));
            }
            const nq::GradientColorSpace value = Spaced();
            ExpectBar(kSpaced, [&](float x) { return value.GetColor(x, space.spaceUsed, hueUsed[hue], nullptr); }, what);
            middles.push_back(Panel().Surface().Pixel(bar.left + 27, bar.Row()));  // between red and blue
        }
    }
    // The choices make a difference where they should: linear RGB, Oklab
    // and the four hue paths of LCh(uv) give different colours between red
    // and blue; the hue mode changes nothing in the other spaces.
    EXPECT_NE(middles[0], middles[5]);
    EXPECT_NE(middles[10], middles[11]);
    EXPECT_EQ(middles[0], middles[1]);
    EXPECT_EQ(middles[5], middles[6]);
    EXPECT_EQ(middles[10], middles[14]);  // an unknown hue mode is the shorter path
    EXPECT_EQ(middles[15], middles[5]);   // an unknown space is Oklab
}

// A value between two keyframes comes in interpolation mode; in LCh(uv) the
// two key sets are sampled and then mixed, and the bar shows that.
TEST_F(GradientEditorTest, AValueInInterpolationModeDrawsAndBakesOnEdit) {
    SetStored(kSpaced, R"({"interpolationKeys":[[0.0,{"color":[0.0,1.0,0.0],"type":0}],[1.0,{"color":[1.0,0.0,1.0],"type":0}]],)"
                       R"("interpolationMode":true,"interpolationT":0.25,)"
                       R"("keys":[[0.0,{"color":[1.0,0.0,0.0],"type":0}],[1.0,{"color":[0.0,0.0,1.0],"type":0}]]})");
    SetPopup(kSpace, 2);
    SetPopup(kHue, 1);
    Draw(kSpaced);
    SaveWindow(Panel(), "gradient-interpolation-mode");
    const nq::GradientColorSpace before = Spaced();
    ASSERT_TRUE(before.GetInterpolationMode());
    ExpectBar(kSpaced, [&](float x) { return before.GetColor(x, 2, 1, nullptr); }, "interpolation mode");

    // A Control click on the first key bakes the value, then changes the
    // type: 0 -> 1 in the colour-space cycle.
    const Bar bar = BarOf(kSpaced);
    ControlClick(kSpaced, bar.X(0.0f));
    nq::GradientColorSpace expected = before;
    expected.BakeInterpolation(2, 1);
    expected.GetKeys().begin()->second.mType = 1;
    const nq::GradientColorSpace after = Spaced();
    EXPECT_FALSE(after.GetInterpolationMode());
    ExpectKeys(KeysOf(after.GetKeys()), KeysOf(expected.GetKeys()));
}

TEST_F(GradientEditorTest, TheColourSpaceEditorAddsAndCyclesInItsSpace) {
    SetPopup(kSpace, 2);
    SetPopup(kHue, 0);
    const Bar bar = BarOf(kSpaced);
    DoubleClick(kSpaced, bar.X(0.5f));
    const float m = 69.0f / 138.0f;
    const glm::vec3 lch = nq::GradientColorSpace(0, {1, 0, 0}, {0, 0, 1}).GetColor(m, 2, 0, nullptr);
    ExpectKeys(KeysOf(Spaced().GetKeys()), {{0.0f, 0, {1, 0, 0}}, {m, 1, lch}, {1.0f, 0, {0, 0, 1}}});

    // 1 -> 2 -> 0 -> 1 on the new key.
    for (int expectedType : {2, 0, 1}) {
        ControlClick(kSpaced, bar.X(m));
        ExpectKeys(KeysOf(Spaced().GetKeys()), {{0.0f, 0, {1, 0, 0}}, {m, expectedType, lch}, {1.0f, 0, {0, 0, 1}}});
    }

    // The picker's colour goes to the key; the picker is offered the key's colour.
    PF_PixelFloat picked{};
    picked.alpha = 1.0f;
    picked.green = 1.0f;
    mModel.QueueColorPick(picked);
    DoubleClick(kSpaced, bar.X(1.0f));
    ExpectKeys(KeysOf(Spaced().GetKeys()), {{0.0f, 0, {1, 0, 0}}, {m, 1, lch}, {1.0f, 0, {0, 1, 0}}});
}

// Events outside the control's own area leave the value alone.
TEST_F(GradientEditorTest, TitleRowEventsAreNotTheEditors) {
    const std::string before = StoredCustom(kColors);
    const PF_Rect title = Panel().TitleFrame(HostIndex(kColors));
    const auto clicked = Panel().Click({static_cast<A_short>(title.left + 20), static_cast<A_short>(title.top + 2)},
                                       HostIndex(kColors), PF_Mod_NONE, 2);
    ASSERT_FALSE(clicked.Failed()) << clicked.call.message;
    EXPECT_FALSE(clicked.Handled());
    EXPECT_EQ(StoredCustom(kColors), before);
    const auto cursor = Panel().AdjustCursor({static_cast<A_short>(BarOf(kColors).X(0.3f)),
                                              static_cast<A_short>(BarOf(kColors).Row())},
                                             HostIndex(kColors));
    EXPECT_TRUE(cursor.Handled());
}

// The host's float picker may answer beyond [0, 1]: the key keeps the
// colour, and the bar and tab show it clamped rather than wrapped around.
TEST_F(GradientEditorTest, ColoursBeyondTheDisplayRangeDrawClamped) {
    PF_PixelFloat picked{};
    picked.alpha = 1.0f;
    picked.red = 1.5f;
    picked.green = -0.25f;
    picked.blue = 0.5f;
    mModel.QueueColorPick(picked);
    const Bar bar = BarOf(kColors);
    DoubleClick(kColors, bar.X(0.0f));
    ExpectKeys(KeysOf(Colors().GetKeys()), {{0.0f, 0, {1.5f, -0.25f, 0.5f}}, {1.0f, 0, {0, 0, 1}}});
    Draw(kColors);
    SaveWindow(Panel(), "gradient-beyond-range");
    EXPECT_TRUE(Near(Panel().Surface().Pixel(bar.left, bar.Row()), Rgba8{255, 0, 127, 255}, 0));
    // (The tab is filled through a brush, which rounds rather than truncates.)
    EXPECT_TRUE(Near(Panel().Surface().Pixel(bar.X(0.0f), bar.TabRow()), Rgba8{255, 0, 127, 255}, 1));
}

// Geometry of the bar and tabs from the view alone.
TEST(GradientEditorLayout, BarColumnsAndTabCentres) {
    nq::InteractView view;
    view.x = 10.0f;
    view.y = 20.0f;
    view.width = 162.0f;
    view.height = 50.0f;
    const nq::GradientEditorLayout down(view);
    EXPECT_EQ(down.bar.x, 16.0f);
    EXPECT_EQ(down.bar.width, 150.0f);
    EXPECT_EQ(down.bar.y, 20.0f);
    EXPECT_EQ(down.bar.height, 33.0f);
    EXPECT_EQ(down.columns, 150);
    EXPECT_EQ(down.tabTop, 53.5f);
    EXPECT_EQ(down.TabCenter(0.5f), 10.0f + 6.0f + 75.5f);
    EXPECT_EQ(down.TabCenter(0.0f), 16.5f);
    EXPECT_EQ(down.TabCenter(1.0f), 166.5f);
    EXPECT_EQ(down.PositionAt(16.0f - 6.0f), -0.04f);

    view.yUp = 1;
    const nq::GradientEditorLayout up(view);
    EXPECT_EQ(up.bar.y, 37.0f);
    EXPECT_EQ(up.tabTop, 22.5f);
}

}  // namespace
