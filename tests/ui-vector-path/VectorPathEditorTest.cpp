// The vector path editor driven as a user drives it: the host's clicks and
// drags in the effect panel and in composition windows, each edit checked in
// the value the host stores afterwards (one whole value per edit), and its
// drawing sampled in the window's pixels.

#include "ParamsTestUtil.h"
#include "UIHostFixture.h"

#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>
#include <PluginBase/Parameters/VectorPath2DData.h>

#include <glm/geometric.hpp>

namespace {

using nlohmann::json;
using nq::VectorPath2DVertexType;
using nq::host::Rgba8;

// SetPaths, Stored, the panel's ControlFrame and Draw all reach the Outline parameter through this
// one index, so it must match the Outline entry's position in Descriptions.
constexpr int32_t kOutline = 1;  // description position and host index

// Each test gets a host with a source clip and the Outline custom parameter, and drives the editor
// only through host events on a panel or a composition window.
class VectorPathEditorTest : public nq::test::UIHostTest {
protected:
    json Descriptions() override {
        using nqtest::Entry;
        // The Outline default is an empty path list, which is the state the add-vertex test starts
        // from when it sets nothing.
        return json::array({Entry("SourceClip", 1, "Source"),
                            Entry("Custom", 2, "Outline",
                                  {{"valueType", "VectorPath2D"}, {"default", json::parse(R"({"paths":[]})")}})});
    }

    void SetPaths(const std::string& text) {
        // The value is parsed by the parameter's own Scan callback and then set as the host's
        // stored value, so a test starts from a value the editor sees as host data.
        PF_ParamDefUnion u{};
        u.arb_d.value = mStore.Arbitrary(kOutline).Callbacks().Scan(text);
        mStore.SetValue(kOutline, u);
    }

    nq::VectorPath2DData Stored() {
        // Decodes the value the host holds now; each call returns a fresh copy, so tests call it
        // again after every edit instead of keeping an earlier result.
        nq::VectorPath2DData value;
        value.FromJSON(StoredCustom(kOutline));
        return value;
    }

    // Toolbar buttons start 3 pixels in and lie 25 pixels apart; the point is 11 pixels into the
    // button at y = 14. For example, tool 3 gives (3 + 75 + 11, 14) = (89, 14).
    static PF_Point Button(int tool) { return {3 + 25 * tool + 11, 14}; }

    // One DRAG of the host at a window point (the click before it captured).
    static nq::host::UIEventResult Drag(nq::host::UIWindow& window, PF_Point at) {
        // The editor reads the pointer position from do_click even during a drag, and send_drag
        // stays set so the host keeps delivering drags.
        return window.Send(PF_Event_DRAG, 0, PF_EA_NONE, [at](PF_EventExtra& extra) {
            extra.u.do_click.screen_point = at;
            extra.u.do_click.send_drag = true;
        });
    }

    // A 400 by 300 composition window; at zoom 1 window pixels equal layer units, and at zoom 0.5
    // a layer point (x, y) is drawn at (x / 2, y / 2).
    nq::host::UIWindow& Window(double zoom = 1.0) { return OpenWindow(PF_Window_COMP, 400, 300, zoom); }

    // Chooses a tool with the window's own toolbar.
    static void ChooseTool(nq::host::UIWindow& window, int tool) {
        // A toolbar click must be handled but must not capture a drag; otherwise the next click
        // would be treated as a drag.
        const auto chosen = window.Click(Button(tool));
        ASSERT_FALSE(chosen.Failed()) << chosen.call.message;
        ASSERT_TRUE(chosen.Handled());
        ASSERT_FALSE(chosen.SendDrag());
    }

    static void ExpectNear(glm::vec2 actual, glm::vec2 expected, const char* what) {
        // Compares by distance with a 1e-3 tolerance because the expected tangents come from
        // normalize and are not exact in float.
        EXPECT_LT(glm::length(actual - expected), 1e-3f)
            << what << ": (" << actual.x << ", " << actual.y << ") instead of (" << expected.x << ", " << expected.y
            << ")";
    }
};

// The curve of one segment from its two vertices, written out here.
glm::vec2 Cubic(const nq::VectorPath2DVertex& a, const nq::VectorPath2DVertex& b, float t) {
    // A corner's tangents are ignored: its control point equals its position, so a segment between
    // two corners is a straight line.
    const glm::vec2 p1 = a.pos + (a.type == VectorPath2DVertexType::Bezier ? a.tanOut : glm::vec2(0));
    const glm::vec2 p2 = b.pos + (b.type == VectorPath2DVertexType::Bezier ? b.tanIn : glm::vec2(0));
    const float u = 1 - t;
    // The cubic Bernstein form: at t = 0 it gives a.pos and at t = 1 it gives b.pos.
    return a.pos * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + b.pos * (t * t * t);
}

TEST_F(VectorPathEditorTest, AddingOnAnEmptyValueStartsAPathAndTheDragShapesIt) {
    auto& window = Window();
    ChooseTool(window, nq::VectorPath2DInteract::kToolAddVertex);

    // At zoom 1 this is layer point (150, 150); on an empty value it must create a new open path
    // holding one corner vertex and capture the drag that follows.
    const auto click = window.Click({150, 150});
    ASSERT_FALSE(click.Failed()) << click.call.message;
    EXPECT_TRUE(click.Handled());
    EXPECT_TRUE(click.SendDrag());
    nq::VectorPath2DData value = Stored();
    ASSERT_EQ(value.GetPaths().size(), 1u);
    EXPECT_TRUE(value.GetPaths()[0].open);
    ASSERT_EQ(value.GetPaths()[0].vertices.size(), 1u);
    EXPECT_EQ(value.GetPaths()[0].vertices[0].pos, glm::vec2(150, 150));
    EXPECT_EQ(value.GetPaths()[0].vertices[0].type, VectorPath2DVertexType::Corner);

    // The drag offset from the vertex, (170, 160) - (150, 150) = (20, 10), becomes tanOut, its
    // mirror (-20, -10) becomes tanIn, and the vertex turns Bezier without moving.
    const auto drag = Drag(window, {170, 160});
    ASSERT_FALSE(drag.Failed()) << drag.call.message;
    EXPECT_TRUE(drag.Handled());
    value = Stored();
    const auto& vertex = value.GetPaths().at(0).vertices.at(0);
    EXPECT_EQ(vertex.type, VectorPath2DVertexType::Bezier);
    EXPECT_EQ(vertex.pos, glm::vec2(150, 150));
    EXPECT_EQ(vertex.tanOut, glm::vec2(20, 10));
    EXPECT_EQ(vertex.tanIn, glm::vec2(-20, -10));

    // A second click away from the path appends a corner to the first path.
    ASSERT_FALSE(window.Click({300, 250}).Failed());
    // With only one vertex the path has no segment to split, so the click appends a second vertex
    // at the click point.
    value = Stored();
    ASSERT_EQ(value.GetPaths().at(0).vertices.size(), 2u);
    EXPECT_EQ(value.GetPaths()[0].vertices[1].pos, glm::vec2(300, 250));
}

TEST_F(VectorPathEditorTest, AddingNearThePathSplitsTheNearestSegmentWithoutChangingTheCurve) {
    // One open Bezier segment from (100, 200) to (300, 200) whose tangents bow it upward.
    SetPaths(R"({"paths":[{"open":true,"vertices":[)"
             R"({"pos":[100,200],"tanIn":[0,0],"tanOut":[50,-80],"type":"bezier"},)"
             R"({"pos":[300,200],"tanIn":[-50,-80],"tanOut":[0,0],"type":"bezier"}]}]})");
    const nq::VectorPath2DData before = Stored();
    const auto& a = before.GetPaths()[0].vertices[0];
    const auto& b = before.GetPaths()[0].vertices[1];
    // The point at t = 0.3 is computed from the stored value, so the click is aimed at the curve
    // the editor actually holds.
    const glm::vec2 onCurve = Cubic(a, b, 0.3f);

    auto& window = Window();
    ChooseTool(window, nq::VectorPath2DInteract::kToolAddVertex);
    // Within 10 pixels of the curve.
    const PF_Point at{static_cast<A_long>(std::lround(onCurve.x)), static_cast<A_long>(std::lround(onCurve.y)) + 4};
    ASSERT_FALSE(window.Click(at).Failed());

    const nq::VectorPath2DData after = Stored();
    ASSERT_EQ(after.GetPaths().size(), 1u);
    const auto& vertices = after.GetPaths()[0].vertices;
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[1].type, VectorPath2DVertexType::Bezier);
    // The inserted vertex lies on the curve near the click point, not exactly at the click point,
    // so only the distance is bounded.
    EXPECT_LT(glm::length(vertices[1].pos - glm::vec2(at.h, at.v)), 10.0f);
    // The new vertex sits on the old curve at some t; both halves follow it.
    float t = 0.0f;
    float best = 1e9f;
    for (int i = 0; i <= 10000; ++i) {
        const float candidate = static_cast<float>(i) / 10000.0f;
        const float d = glm::length(Cubic(a, b, candidate) - vertices[1].pos);
        if (d < best) {
            best = d;
            t = candidate;
        }
    }
    EXPECT_LT(best, 0.05f);
    // A split that keeps the curve maps the first half's u to t * u on the old curve and the
    // second half's u to t + (1 - t) * u. For example, with t = 0.3 and u = 0.5 these are 0.15 and
    // 0.65.
    for (const float u : {0.1f, 0.5f, 0.8f}) {
        EXPECT_LT(glm::length(Cubic(vertices[0], vertices[1], u) - Cubic(a, b, t * u)), 0.1f) << u;
        EXPECT_LT(glm::length(Cubic(vertices[1], vertices[2], u) - Cubic(a, b, t + (1 - t) * u)), 0.1f) << u;
    }
}

TEST_F(VectorPathEditorTest, AVertexMovesWithTheDragAtHalfZoom) {
    // At zoom 0.5, vertex 0 at layer (200, 160) is drawn at window (100, 80), and vertex 1 at
    // window (300, 200).
    SetPaths(R"({"paths":[{"open":true,"vertices":[{"pos":[200,160],"type":"corner"},{"pos":[600,400],"type":"corner"}]}]})");
    auto& window = Window(0.5);
    // Drawn at (100, 80); 18 layer units away still picks it (radius 20).
    const auto click = window.Click({109, 80});
    ASSERT_FALSE(click.Failed()) << click.call.message;
    EXPECT_TRUE(click.Handled());
    // A hit on a vertex captures the drag even with the default tool.
    EXPECT_TRUE(click.SendDrag());
    // Selecting writes nothing.
    EXPECT_EQ(Stored().GetPaths()[0].vertices[0].pos, glm::vec2(200, 160));

    // Window (150, 90) is layer (300, 180), and the vertex lands exactly there. The 9-pixel offset
    // of the grab is not kept.
    ASSERT_TRUE(Drag(window, {150, 90}).Handled());
    const nq::VectorPath2DData value = Stored();
    EXPECT_EQ(value.GetPaths()[0].vertices[0].pos, glm::vec2(300, 180));
    EXPECT_EQ(value.GetPaths()[0].vertices[1].pos, glm::vec2(600, 400));

    // 22 layer units away picks nothing and captures nothing.
    const auto miss = window.Click({300, 211});
    EXPECT_FALSE(miss.Handled());
    EXPECT_FALSE(miss.SendDrag());
}

TEST_F(VectorPathEditorTest, ATangentHandleMovesOnceItsVertexIsSelected) {
    SetPaths(R"({"paths":[{"open":true,"vertices":[)"
             R"({"pos":[200,200],"tanIn":[-40,0],"tanOut":[40,0],"type":"bezier"},{"pos":[300,100],"type":"corner"}]}]})");
    auto& window = Window();
    // The handle is not pickable before its vertex is selected.
    EXPECT_FALSE(window.Click({240, 200}).Handled());
    ASSERT_TRUE(window.Click({200, 200}).Handled());
    const auto handle = window.Click({240, 200});
    ASSERT_TRUE(handle.Handled());
    ASSERT_TRUE(handle.SendDrag());
    // The out-handle becomes (250, 230) - (200, 200) = (50, 30), while tanIn keeps its (-40, 0),
    // so dragging one handle does not mirror the other.
    ASSERT_TRUE(Drag(window, {250, 230}).Handled());
    const nq::VectorPath2DData value = Stored();
    const auto& vertex = value.GetPaths()[0].vertices[0];
    EXPECT_EQ(vertex.pos, glm::vec2(200, 200));
    EXPECT_EQ(vertex.tanOut, glm::vec2(50, 30));
    EXPECT_EQ(vertex.tanIn, glm::vec2(-40, 0));
}

TEST_F(VectorPathEditorTest, DeletingTheOnlyVertexOfAPathRemovesThePath) {
    // A closed triangle plus a second path that holds one vertex at (320, 260).
    SetPaths(R"({"paths":[{"open":false,"vertices":[{"pos":[150,150]},{"pos":[250,150]},{"pos":[200,250]}]},)"
             R"({"open":true,"vertices":[{"pos":[320,260]}]}]})");
    auto& window = Window();
    ChooseTool(window, nq::VectorPath2DInteract::kToolDeleteVertex);
    ASSERT_TRUE(window.Click({320, 260}).Handled());
    nq::VectorPath2DData value = Stored();
    // Deleting that single vertex removes its whole path, leaving only the triangle.
    ASSERT_EQ(value.GetPaths().size(), 1u);
    EXPECT_EQ(value.GetPaths()[0].vertices.size(), 3u);
    // A vertex of the remaining path goes alone.
    ASSERT_TRUE(window.Click({250, 150}).Handled());
    value = Stored();
    ASSERT_EQ(value.GetPaths()[0].vertices.size(), 2u);
    // After (250, 150) at index 1 is removed, the following vertex (200, 250) moves down to index
    // 1.
    EXPECT_EQ(value.GetPaths()[0].vertices[1].pos, glm::vec2(200, 250));
}

TEST_F(VectorPathEditorTest, ConvertingSwitchesBetweenCornerAndSmooth) {
    // The middle vertex (200, 100) has its previous neighbour 100 units to the left and its next
    // neighbour 200 units below.
    SetPaths(R"({"paths":[{"open":true,"vertices":[{"pos":[100,100]},{"pos":[200,100]},{"pos":[200,300]}]}]})");
    auto& window = Window();
    ChooseTool(window, nq::VectorPath2DInteract::kToolConvertVertex);
    ASSERT_TRUE(window.Click({200, 100}).Handled());
    nq::VectorPath2DData value = Stored();
    const auto& smooth = value.GetPaths()[0].vertices[1];
    EXPECT_EQ(smooth.type, VectorPath2DVertexType::Bezier);
    // Along previous -> next, a quarter of the distance to each neighbour.
    const glm::vec2 d = glm::normalize(glm::vec2(100, 200));
    // The neighbour distances are 100 and 200, so the tangent lengths are 100 / 4 = 25 in and 200
    // / 4 = 50 out.
    ExpectNear(smooth.tanIn, -d * 25.0f, "in-tangent");
    ExpectNear(smooth.tanOut, d * 50.0f, "out-tangent");

    // A second convert on the now-smooth vertex turns it back into a corner, but the stored
    // tangents stay in the value.
    ASSERT_TRUE(window.Click({200, 100}).Handled());
    value = Stored();
    const auto& corner = value.GetPaths()[0].vertices[1];
    EXPECT_EQ(corner.type, VectorPath2DVertexType::Corner);
    ExpectNear(corner.tanOut, d * 50.0f, "kept out-tangent");
}

TEST_F(VectorPathEditorTest, ThePanelsToolbarMarksTheChosenTool) {
    auto& panel = OpenEffectPanel();
    // The editor's control frame has a fixed size of 109 by 28 pixels in the panel.
    const PF_Rect control = panel.ControlFrame(kOutline);
    EXPECT_EQ(control.right - control.left, 109);
    EXPECT_EQ(control.bottom - control.top, 28);
    const auto sample = [&](int tool) {
        // Samples a pixel 18 pixels into the button and 7 pixels below the control's top, which
        // lies inside the given tool's button.
        return panel.Surface().Pixel(control.left + 3 + 25 * tool + 18, control.top + 3 + 4);
    };
    ASSERT_TRUE(panel.Draw(kOutline).Handled());
    const PF_App_Color hilite = mUI.GetColor(PF_App_Color_HILITE);
    // Host colours carry 16 bits per channel; shifting by 8 keeps the high byte, which is compared
    // with the 8-bit surface pixels.
    const Rgba8 chosen{static_cast<uint8_t>(hilite.red >> 8), static_cast<uint8_t>(hilite.green >> 8),
                       static_cast<uint8_t>(hilite.blue >> 8), 255};
    // Tool 0 is the chosen tool before any click.
    EXPECT_EQ(sample(0), chosen);
    EXPECT_NE(sample(3), chosen);

    // This is the same button formula as Button, offset by the control's origin, and it picks tool
    // 3.
    const auto click = panel.Click({control.left + 3 + 25 * 3 + 11, control.top + 14}, kOutline);
    ASSERT_TRUE(click.Handled());
    // The surface is cleared to black before the redraw, so pixels left from the first draw cannot
    // pass the checks.
    panel.Surface().Fill({0, 0, 0, 255});
    ASSERT_TRUE(panel.Draw(kOutline).Handled());
    SaveWindow(panel, "toolbar");
    EXPECT_EQ(sample(3), chosen);
    EXPECT_NE(sample(0), chosen);
    // The title row is not the editor's.
    EXPECT_FALSE(panel.Draw(kOutline, PF_EA_PARAM_TITLE).Handled());
}

TEST_F(VectorPathEditorTest, PathsVerticesAndShadowsAreDrawnWhereTheyLie) {
    // A closed triangle whose bottom edge runs along y = 200 from x = 150 to x = 250, with its
    // apex at (200, 100).
    SetPaths(R"({"paths":[{"open":false,"vertices":[{"pos":[150,200]},{"pos":[250,200]},{"pos":[200,100]}]}]})");
    auto& window = Window();
    ASSERT_TRUE(window.Draw().Handled());
    SaveWindow(window, "paths");
    const PF_App_Color text = mUI.GetColor(PF_App_Color_TEXT);
    const Rgba8 curve{static_cast<uint8_t>(text.red >> 8), static_cast<uint8_t>(text.green >> 8),
                      static_cast<uint8_t>(text.blue >> 8), 255};
    // The bottom edge, 2 pixels wide on y = 200, its shadow one row lower.
    EXPECT_EQ(window.Surface().Pixel(200, 199), curve);
    EXPECT_EQ(window.Surface().Pixel(200, 200), curve);
    EXPECT_EQ(window.Surface().Pixel(200, 201), (Rgba8{0, 0, 0, 255}));
    // The closing segment, from (200, 100) back to (150, 200): its middle.
    const Rgba8 middle = window.Surface().Pixel(175, 150);
    // The check is loose: a red channel above 150 only separates the drawn line from the dark grey
    // that shows inside the vertex square.
    EXPECT_GT(middle.r, 150) << "closing segment";
    // A vertex square: outline in the vertex colour, inside untouched.
    const PF_App_Color hilite = mUI.GetColor(PF_App_Color_HILITE);
    // This pixel is 4 pixels left of and 2 below the apex vertex, on its square's outline.
    const Rgba8 edge = window.Surface().Pixel(200 - 4, 100 + 2);
    EXPECT_GT(edge.b, edge.r) << "vertex outline leans to the vertex colour " << hilite.blue;
    // This pixel is 1 pixel right of and 2 above the apex, inside the square, where the background
    // must still show.
    EXPECT_EQ(window.Surface().Pixel(200 + 1, 100 - 2), (Rgba8{40, 40, 40, 255}));
}

}  // namespace
