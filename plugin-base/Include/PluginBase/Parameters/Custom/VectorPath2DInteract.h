#pragma once

// The editor of a VectorPath2D parameter (nq::VectorPath2DData): a toolbar
// of four tools (select and move, add vertex, delete vertex, convert between
// corner and smooth), and in composition and layer windows the paths with
// their vertices and the selected vertex's tangent handles, edited with the
// chosen tool. The toolbar is drawn in the effect panel and, so that every
// tool can be chosen where the paths are edited, also in the window's
// top-left corner. Each edit reads the value, changes a copy and writes it
// back whole.
//
// One instance per host context: the tool, the selection and the drag in
// progress belong to it. Used on the host's user-interface thread.

#include <PluginBase/Parameters/Custom/Interact.h>
#include <PluginBase/Parameters/Custom/UIGraphics.h>
#include <PluginBase/Parameters/VectorPath2DData.h>

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/vec2.hpp>

namespace nq {

class VectorPath2DInteract : public InteractBase {
public:
    enum Tool : int32_t { kToolSelect = 0, kToolAddVertex = 1, kToolDeleteVertex = 2, kToolConvertVertex = 3 };
    enum DragKind : int32_t { kDragNone = 0, kDragVertex = 1, kDragTanIn = 2, kDragTanOut = 3, kDragNewTangents = 4 };
    static constexpr int kToolCount = 4;
    // Pixels around a vertex or handle that pick it.
    static constexpr float kPickPixels = 10.0f;

    explicit VectorPath2DInteract(int32_t parameterIndex) : mParameterIndex(parameterIndex) {}

    bool IsVisible(InteractArea area, ParameterCurrentValueGetter& getter) override { return true; }
    bool Draw(ParameterCurrentValueGetter& getter, const InteractView& view, ui::Graphics& graphics) override;
    InteractClickResult OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                const InteractEvent& event, int clickCount) override;
    InteractEventResult OnAdjustCursor(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                       const InteractEvent&) override {
        return NotHandled();
    }
    InteractEventResult OnMouseExited(ParameterCurrentValueGetter&, ParameterValueSetter&,
                                      const InteractEvent&) override {
        return NotHandled();
    }
    InteractEventResult OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                               const InteractEvent& event) override;
    std::vector<int32_t> GetWatchedParameters() override { return {mParameterIndex}; }

    int32_t GetTool() const { return mTool; }
    int32_t GetSelectedPath() const { return mSelectedPath; }
    int32_t GetSelectedVertex() const { return mSelectedVertex; }

    // Button i of the toolbar drawn in a view: (x + 3 + 25 i, y + 3, 22, 22).
    static ui::Rect ToolButton(const InteractView& view, int tool);

private:
    void DrawToolbar(const InteractView& view, ui::Graphics& graphics) const;
    void DrawPaths(const VectorPath2DData& value, const InteractView& view, ui::Graphics& graphics) const;
    // The tool button under the mouse (edges included), -1 for none.
    static int ToolAt(const InteractView& view, float x, float y);
    InteractClickResult AddVertex(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                  glm::vec2 point, float pickRadius);

    int32_t mParameterIndex;
    int32_t mTool = kToolSelect;
    int32_t mSelectedPath = -1;
    int32_t mSelectedVertex = -1;
    int32_t mDragKind = kDragNone;
    glm::vec2 mGrabPosition{0.0f};
};

InteractPtr MakeVectorPath2DInteract(int32_t parameterIndex);

// The path geometry the editor works with. Segment k of a path runs from
// vertex k to vertex k + 1 (0 after the last vertex of a closed path); a
// tangent counts only where its vertex is bezier.
namespace vectorpath {

using Path = VectorPath2DData::Path;

int SegmentCount(const Path& path);
// The point at t of segment k (cubic Bezier).
glm::vec2 SegmentPoint(const Path& path, int segment, float t);

struct Pick {
    int32_t path = -1;
    int32_t vertex = -1;
    int32_t kind = 0;  // VectorPath2DInteract::DragKind: vertex, in- or out-tangent handle
};
// The vertex (or, of the selected bezier vertex, tangent handle) nearest to
// p within radius; on equal distances the earlier candidate.
Pick PickVertex(const VectorPath2DData& value, glm::vec2 p, float radius, int32_t selectedPath,
                int32_t selectedVertex);

struct NearestPoint {
    int32_t segment = -1;
    float t = 0.0f;
    glm::vec2 point{0.0f};
    float distance = std::numeric_limits<float>::max();
};
// The point of the path nearest to p, over 32 chords per segment.
NearestPoint FindNearestPathPoint(const Path& path, glm::vec2 p);

// Splits segment `segment` at t keeping the curve's shape, or, without a
// segment (-1) or on a path of fewer than 2 vertices, appends a corner
// vertex at `point`. Returns the new vertex's index.
int InsertPathVertex(Path& path, int segment, float t, glm::vec2 point);

// Gives a corner vertex without tangents tangents along its neighbours'
// direction, a quarter of the distance to each long; other vertices stay.
void SmoothPathVertex(Path& path, int vertex);

}  // namespace vectorpath

}  // namespace nq
