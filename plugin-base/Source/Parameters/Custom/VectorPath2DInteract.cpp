/*
 * Edits a set of 2D vector paths, each treated as a chain of cubic Bezier segments between
 * vertices. The vectorpath helpers provide picking, nearest-point search, vertex insertion by
 * splitting a segment, and automatic tangents. VectorPath2DInteract draws a tool bar in both the
 * effect control and the window, and draws the paths only in the window, where clicks act
 * according to the chosen tool. OnClick and AddVertex store the selected path, vertex and drag
 * kind. OnDrag then applies these to the value read fresh from the getter, and every edit is
 * written back through the setter.
 */
#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace nq {

namespace vectorpath {

namespace {

bool IsBezier(const VectorPath2DVertex& vertex) {
    return vertex.type == VectorPath2DVertexType::Bezier;
}

struct Controls {
    glm::vec2 p0, p1, p2, p3;
};

// Returns the control points of one cubic segment, running from vertex segment to the next and
// wrapping to vertex 0 for a closed path's last segment. Tangents are offsets from the vertex, and
// a vertex that is not Bezier contributes a zero tangent, so its inner control point coincides
// with the vertex. Between two such vertices the segment is a straight line.
Controls SegmentControls(const Path& path, int segment) {
    const int n = static_cast<int>(path.vertices.size());
    const VectorPath2DVertex& a = path.vertices[static_cast<size_t>(segment)];
    const VectorPath2DVertex& b = path.vertices[static_cast<size_t>((segment + 1) % n)];
    return {a.pos, a.pos + (IsBezier(a) ? a.tanOut : glm::vec2(0.0f)), b.pos + (IsBezier(b) ? b.tanIn : glm::vec2(0.0f)),
            b.pos};
}

// Cubic Bezier in Bernstein form; t 0 gives p0 and t 1 gives p3.
glm::vec2 Bezier(const Controls& c, float t) {
    const float u = 1.0f - t;
    return u * u * u * c.p0 + 3.0f * u * u * t * c.p1 + 3.0f * u * t * t * c.p2 + t * t * t * c.p3;
}

glm::vec2 Lerp(glm::vec2 a, glm::vec2 b, float t) {
    return a + (b - a) * t;
}

}  // namespace

// A closed path has one segment more than an open one, the last joining the final vertex back to
// the first; fewer than two vertices make no segments.
int SegmentCount(const Path& path) {
    const int n = static_cast<int>(path.vertices.size());
    if (n < 2) {
        return 0;
    }
    return path.open ? n - 1 : n;
}

glm::vec2 SegmentPoint(const Path& path, int segment, float t) {
    return Bezier(SegmentControls(path, segment), t);
}

// Finds the closest candidate within radius among every vertex position, plus the two tangent
// handles of the selected vertex when it is Bezier. The strict < keeps the first of equally near
// candidates, which puts a vertex ahead of its own handles at the same spot. With nothing in reach
// the default Pick is returned.
Pick PickVertex(const VectorPath2DData& value, glm::vec2 p, float radius, int32_t selectedPath,
                int32_t selectedVertex) {
    Pick pick;
    float best = std::numeric_limits<float>::max();
    const auto consider = [&](glm::vec2 point, int32_t path, int32_t vertex, int32_t kind) {
        const float d = glm::length(p - point);
        if (d <= radius && d < best) {
            best = d;
            pick = {path, vertex, kind};
        }
    };
    const auto& paths = value.GetPaths();
    for (size_t i = 0; i < paths.size(); ++i) {
        for (size_t j = 0; j < paths[i].vertices.size(); ++j) {
            const VectorPath2DVertex& vertex = paths[i].vertices[j];
            const auto path = static_cast<int32_t>(i);
            const auto index = static_cast<int32_t>(j);
            consider(vertex.pos, path, index, VectorPath2DInteract::kDragVertex);
            if (IsBezier(vertex) && path == selectedPath && index == selectedVertex) {
                consider(vertex.pos + vertex.tanIn, path, index, VectorPath2DInteract::kDragTanIn);
                consider(vertex.pos + vertex.tanOut, path, index, VectorPath2DInteract::kDragTanOut);
            }
        }
    }
    return pick;
}

// Approximates each segment by 32 chords and projects p onto each one, clamped to its ends; the
// closest projection wins. t is the chord's start fraction plus the projection's share of one
// chord: u 0.5 on chord 4 gives (3 + 0.5)/32, about 0.109. The returned point is evaluated on the
// curve at that t, not on the chord.
NearestPoint FindNearestPathPoint(const Path& path, glm::vec2 p) {
    NearestPoint nearest;
    if (path.vertices.size() < 2) {
        return nearest;
    }
    constexpr int kChords = 32;
    for (int k = 0; k < SegmentCount(path); ++k) {
        const Controls controls = SegmentControls(path, k);
        for (int j = 1; j <= kChords; ++j) {
            const glm::vec2 start = Bezier(controls, static_cast<float>(j - 1) / kChords);
            const glm::vec2 end = Bezier(controls, static_cast<float>(j) / kChords);
            const glm::vec2 d = end - start;
            const float lengthSquared = glm::dot(d, d);
            // A chord whose squared length is under 1e-6 has no usable direction, so its start
            // point is used.
            const float u = lengthSquared > 1e-6f ? std::clamp(glm::dot(p - start, d) / lengthSquared, 0.0f, 1.0f) : 0.0f;
            const float distance = glm::length(p - (start + u * d));
            if (distance < nearest.distance) {
                nearest.distance = distance;
                nearest.segment = k;
                nearest.t = (static_cast<float>(j - 1) + u) / kChords;
                nearest.point = Bezier(controls, nearest.t);
            }
        }
    }
    return nearest;
}

// When there is no segment to split, or fewer than two vertices, a corner vertex is appended and
// its index, the old count, is returned.
int InsertPathVertex(Path& path, int segment, float t, glm::vec2 point) {
    const int n = static_cast<int>(path.vertices.size());
    if (segment < 0 || n < 2) {
        VectorPath2DVertex vertex;
        vertex.pos = point;
        vertex.type = VectorPath2DVertexType::Corner;
        path.vertices.push_back(vertex);
        return n;
    }
    // Splits the segment at t by de Casteljau's construction, so the curve keeps its shape. The
    // outer tangents shrink to the first and last sub-control points, and the new Bezier vertex s
    // takes r0 and r1 as its handles. For a straight segment from (0, 0) to (4, 0) at t 0.5, s is
    // (2, 0) with tanIn (-1, 0) and tanOut (1, 0).
    const Controls c = SegmentControls(path, segment);
    const glm::vec2 q0 = Lerp(c.p0, c.p1, t);
    const glm::vec2 q1 = Lerp(c.p1, c.p2, t);
    const glm::vec2 q2 = Lerp(c.p2, c.p3, t);
    const glm::vec2 r0 = Lerp(q0, q1, t);
    const glm::vec2 r1 = Lerp(q1, q2, t);
    const glm::vec2 s = Lerp(r0, r1, t);
    path.vertices[static_cast<size_t>(segment)].tanOut = q0 - c.p0;
    path.vertices[static_cast<size_t>((segment + 1) % n)].tanIn = q2 - c.p3;
    VectorPath2DVertex inserted;
    inserted.pos = s;
    inserted.tanIn = r0 - s;
    inserted.tanOut = r1 - s;
    inserted.type = VectorPath2DVertexType::Bezier;
    // Inserting at segment + 1 puts the vertex between the segment's ends. For a closed path's
    // last segment that is after the final vertex, which still lies between it and vertex 0.
    const int index = segment + 1;
    path.vertices.insert(path.vertices.begin() + index, inserted);
    return index;
}

// Gives a vertex tangents only when both are nearly zero, so tangents that have already been
// shaped are kept.
void SmoothPathVertex(Path& path, int vertexIndex) {
    const int n = static_cast<int>(path.vertices.size());
    VectorPath2DVertex& vertex = path.vertices[static_cast<size_t>(vertexIndex)];
    constexpr float kTiny = 1e-4f;
    if (n < 2 || glm::length(vertex.tanIn) > kTiny || glm::length(vertex.tanOut) > kTiny) {
        return;
    }
    // An open path's ends have only one neighbour, and the missing one is marked -1; a closed path
    // wraps around.
    int prev = vertexIndex - 1;
    if (vertexIndex == 0) {
        prev = path.open ? -1 : n - 1;
    }
    int next = vertexIndex + 1;
    if (vertexIndex == n - 1) {
        next = path.open ? -1 : 0;
    }
    const glm::vec2 pos = vertex.pos;
    glm::vec2 d(0.0f);
    // The direction runs from the previous neighbour to the next, or toward the only neighbour at
    // an open end. A closed path of two vertices has the same vertex as both neighbours, which
    // gives zero and leaves the vertex unchanged.
    if (prev >= 0 && next >= 0) {
        d = path.vertices[static_cast<size_t>(next)].pos - path.vertices[static_cast<size_t>(prev)].pos;
    } else if (prev >= 0) {
        d = pos - path.vertices[static_cast<size_t>(prev)].pos;
    } else if (next >= 0) {
        d = path.vertices[static_cast<size_t>(next)].pos - pos;
    }
    const float length = glm::length(d);
    if (length <= kTiny) {
        return;
    }
    const float a = prev >= 0 ? glm::length(pos - path.vertices[static_cast<size_t>(prev)].pos) : length;
    const float b = next >= 0 ? glm::length(path.vertices[static_cast<size_t>(next)].pos - pos) : length;
    const glm::vec2 direction = d / length;
    // Each tangent is a quarter of the distance to its own neighbour. Between (0, 0) and (4, 0), a
    // vertex at (2, 1) gets direction (1, 0) and tangents of length sqrt(5)/4, about 0.56.
    vertex.tanIn = -direction * a / 4.0f;
    vertex.tanOut = direction * b / 4.0f;
}

}  // namespace vectorpath

namespace {

// Converts between layer and window coordinates by a scale on each axis. The absolute value and
// the 1e-6 floor keep ToLayer from dividing by zero, and any sign of the scale is dropped.
struct WindowScale {
    float sx;
    float sy;

    explicit WindowScale(const InteractView& view)
        : sx(std::max(std::fabs(view.scaleX), 1e-6f)), sy(std::max(std::fabs(view.scaleY), 1e-6f)) {}

    ui::Point ToWindow(glm::vec2 p) const { return {p.x * sx, p.y * sy}; }
    glm::vec2 ToLayer(float x, float y) const { return {x / sx, y / sy}; }
    // The pick radius is a fixed pixel distance turned into layer units by the smaller scale, so
    // it spans at least that many pixels on both axes.
    float PickRadius() const { return VectorPath2DInteract::kPickPixels / std::min(sx, sy); }
};

ui::Point Offset(ui::Point p, ui::Point offset) {
    return {p.x + offset.x, p.y + offset.y};
}

// A square of the given side centred on a point, optionally shifted by offset.
ui::Rect Square(ui::Point centre, float side, ui::Point offset = {0.0f, 0.0f}) {
    return {centre.x - side / 2 + offset.x, centre.y - side / 2 + offset.y, side, side};
}

}  // namespace

// Buttons are 22-unit squares in a row from the view's top-left corner, with a 3-unit inset and a
// 25-unit pitch, so tool 2 starts at view.x + 53.
ui::Rect VectorPath2DInteract::ToolButton(const InteractView& view, int tool) {
    return {view.x + 3.0f + 25.0f * static_cast<float>(tool), view.y + 3.0f, 22.0f, 22.0f};
}

// Edges count as inside; -1 means no button is under the point.
int VectorPath2DInteract::ToolAt(const InteractView& view, float x, float y) {
    for (int tool = 0; tool < kToolCount; ++tool) {
        const ui::Rect r = ToolButton(view, tool);
        if (x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height) {
            return tool;
        }
    }
    return -1;
}

void VectorPath2DInteract::DrawToolbar(const InteractView& view, ui::Graphics& graphics) const {
    const auto chosen = graphics.MakeBrush(graphics.GetStandardColor(ui::kStandardColorSelection));
    const auto outline = graphics.MakePen(graphics.GetStandardColor(ui::kStandardColorFrame), 1.0f);
    const auto icon = graphics.MakePen(graphics.GetStandardColor(ui::kStandardColorCurve), 1.5f);
    for (int tool = 0; tool < kToolCount; ++tool) {
        const ui::Rect button = ToolButton(view, tool);
        // The chosen tool's button is filled first, and its outline and icon are drawn on top.
        if (tool == mTool) {
            graphics.FillRect(button, *chosen);
        }
        graphics.DrawRect(button, *outline);
        const float cx = button.x + 11.0f;
        const float cy = button.y + 11.0f;
        switch (tool) {
        case kToolSelect:
            graphics.DrawLine({cx - 5, cy}, {cx + 5, cy}, *icon);
            graphics.DrawLine({cx, cy - 5}, {cx, cy + 5}, *icon);
            graphics.DrawRect({cx - 2, cy - 2, 4, 4}, *icon);
            break;
        case kToolAddVertex:
            graphics.DrawLine({cx - 6, cy}, {cx + 6, cy}, *icon);
            graphics.DrawLine({cx, cy - 6}, {cx, cy + 6}, *icon);
            break;
        case kToolDeleteVertex:
            graphics.DrawLine({cx - 5, cy - 5}, {cx + 5, cy + 5}, *icon);
            graphics.DrawLine({cx + 5, cy - 5}, {cx - 5, cy + 5}, *icon);
            break;
        // Any other tool index gets this icon.
        default:
            graphics.DrawLine({cx - 6, cy - 6}, {cx - 6, cy + 6}, *icon);
            graphics.DrawLine({cx - 6, cy - 6}, {cx + 6, cy + 6}, *icon);
            break;
        }
    }
}

void VectorPath2DInteract::DrawPaths(const VectorPath2DData& value, const InteractView& view,
                                     ui::Graphics& graphics) const {
    const WindowScale scale(view);
    // Shadows are offset one unit right and one unit down on screen, which is -1 in y when the
    // view's y grows up. Each shadow is drawn before its shape so the shape covers it.
    const ui::Point shadow{1.0f, view.yUp == 1 ? -1.0f : 1.0f};
    const ui::Color black{0.0f, 0.0f, 0.0f, 1.0f};
    const auto curve = graphics.MakePen(graphics.GetStandardColor(ui::kStandardColorCurve), 2.0f);
    const auto curveShadow = graphics.MakePen(black, 2.0f);
    const auto vertexPen = graphics.MakePen(graphics.GetStandardColor(ui::kStandardColorOutline), 1.5f);
    const auto vertexShadow = graphics.MakePen(black, 1.5f);
    const auto selectedPen = graphics.MakePen(graphics.GetStandardColor(ui::kStandardColorSelection), 2.5f);
    const auto selectedShadow = graphics.MakePen(black, 2.5f);
    const auto tangentPen = graphics.MakePen(graphics.GetStandardColor(ui::kStandardColorTangent), 1.0f);
    const auto tangentShadow = graphics.MakePen(black, 1.0f);

    const auto& paths = value.GetPaths();
    for (size_t i = 0; i < paths.size(); ++i) {
        const vectorpath::Path& path = paths[i];
        for (int k = 0; k < vectorpath::SegmentCount(path); ++k) {
            std::vector<ui::Point> points;
            std::vector<ui::Point> shadowPoints;
            points.reserve(49);
            shadowPoints.reserve(49);
            // Each segment is drawn as 48 chords, which is 49 points including both ends.
            for (int s = 0; s <= 48; ++s) {
                const ui::Point p = scale.ToWindow(vectorpath::SegmentPoint(path, k, static_cast<float>(s) / 48.0f));
                points.push_back(p);
                shadowPoints.push_back(Offset(p, shadow));
            }
            graphics.DrawLineStrip(shadowPoints, *curveShadow);
            graphics.DrawLineStrip(points, *curve);
        }
        for (size_t j = 0; j < path.vertices.size(); ++j) {
            const VectorPath2DVertex& vertex = path.vertices[j];
            const ui::Point q = scale.ToWindow(vertex.pos);
            const bool selected =
                static_cast<int32_t>(i) == mSelectedPath && static_cast<int32_t>(j) == mSelectedVertex;
            // Unselected vertices get a plain square. Only the selected vertex gets the selection
            // colour and, when it is Bezier, its tangent lines and handles.
            if (!selected) {
                graphics.DrawRect(Square(q, 8.0f, shadow), *vertexShadow);
                graphics.DrawRect(Square(q, 8.0f), *vertexPen);
                continue;
            }
            graphics.DrawRect(Square(q, 8.0f, shadow), *selectedShadow);
            graphics.DrawRect(Square(q, 8.0f), *selectedPen);
            if (vertex.type != VectorPath2DVertexType::Bezier) {
                continue;
            }
            const ui::Point in = scale.ToWindow(vertex.pos + vertex.tanIn);
            const ui::Point out = scale.ToWindow(vertex.pos + vertex.tanOut);
            for (const ui::Point handle : {in, out}) {
                graphics.DrawLine(Offset(q, shadow), Offset(handle, shadow), *tangentShadow);
                graphics.DrawLine(q, handle, *tangentPen);
            }
            // Handles are drawn in a second pass so that neither tangent line crosses over a
            // handle square.
            for (const ui::Point handle : {in, out}) {
                graphics.DrawRect(Square(handle, 6.0f, shadow), *selectedShadow);
                graphics.DrawRect(Square(handle, 6.0f), *selectedPen);
            }
        }
    }
}

bool VectorPath2DInteract::Draw(ParameterCurrentValueGetter& getter, const InteractView& view,
                                ui::Graphics& graphics) {
    // The effect control shows only the tool bar; the window shows the paths with the tool bar
    // drawn over them.
    if (view.area == InteractArea::EffectControl) {
        DrawToolbar(view, graphics);
        return true;
    }
    if (view.area != InteractArea::Window) {
        return false;
    }
    DrawPaths(*getter.GetVectorPath2D(mParameterIndex), view, graphics);
    DrawToolbar(view, graphics);
    return true;
}

InteractClickResult VectorPath2DInteract::AddVertex(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                    glm::vec2 point, float pickRadius) {
    // An empty value gets one new empty path, and vertices are always added to the first path.
    auto value = getter.GetVectorPath2D(mParameterIndex);
    auto& paths = value->GetPaths();
    if (paths.empty()) {
        paths.push_back({true, {}});
    }
    vectorpath::Path& path = paths.front();
    const vectorpath::NearestPoint nearest = vectorpath::FindNearestPathPoint(path, point);
    // Near an existing segment, within the pick radius, the segment is split there and the curve
    // keeps its shape. Otherwise a corner vertex is appended at the end of the path.
    const int index = nearest.segment >= 0 && nearest.distance <= pickRadius
                          ? vectorpath::InsertPathVertex(path, nearest.segment, nearest.t, nearest.point)
                          : vectorpath::InsertPathVertex(path, -1, 0.0f, point);
    mSelectedPath = 0;
    mSelectedVertex = index;
    // The new vertex is selected and the drag is captured, so dragging on from the click pulls out
    // symmetric tangents from mGrabPosition in OnDrag.
    mDragKind = kDragNewTangents;
    mGrabPosition = path.vertices[static_cast<size_t>(index)].pos;
    setter.SetCustomValue(mParameterIndex, *value);
    InteractClickResult result;
    result.handled = true;
    result.needsRedraw = true;
    result.captureDrag = true;
    return result;
}

InteractClickResult VectorPath2DInteract::OnClick(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                  const InteractEvent& event, int clickCount) {
    InteractClickResult result;
    if (event.area != InteractArea::EffectControl && event.area != InteractArea::Window) {
        return result;
    }
    // The toolbar, in the panel and in the window's corner.
    const int tool = ToolAt(event, event.mouseX, event.mouseY);
    if (tool >= 0) {
        mTool = tool;
        result.handled = true;
        result.needsRedraw = true;
        return result;
    }
    // Beyond the tool bar, the effect control takes no clicks.
    if (event.area != InteractArea::Window) {
        return result;
    }

    const WindowScale scale(event);
    const glm::vec2 p = scale.ToLayer(event.mouseX, event.mouseY);
    // The add tool works anywhere in the window, without picking.
    if (mTool == kToolAddVertex) {
        return AddVertex(getter, setter, p, scale.PickRadius());
    }

    auto value = getter.GetVectorPath2D(mParameterIndex);
    const vectorpath::Pick pick = vectorpath::PickVertex(*value, p, scale.PickRadius(), mSelectedPath, mSelectedVertex);
    // A click that picks nothing leaves the selection as it was and is not handled.
    if (pick.path < 0) {
        return result;
    }
    mSelectedPath = pick.path;
    mSelectedVertex = pick.vertex;
    // Selection and drag kind are set for every tool, but only the select tool captures a drag for
    // OnDrag.
    mDragKind = pick.kind;
    result.handled = true;
    result.needsRedraw = true;

    auto& paths = value->GetPaths();
    vectorpath::Path& path = paths[static_cast<size_t>(pick.path)];
    switch (mTool) {
    case kToolSelect: result.captureDrag = true; break;
    case kToolConvertVertex: {
        VectorPath2DVertex& vertex = path.vertices[static_cast<size_t>(pick.vertex)];
        // Converting to Bezier smooths the vertex only when its stored tangents are near zero.
        // Converting to corner keeps the tangents, which are then ignored until the vertex is
        // converted back.
        if (vertex.type == VectorPath2DVertexType::Bezier) {
            vertex.type = VectorPath2DVertexType::Corner;
        } else {
            vertex.type = VectorPath2DVertexType::Bezier;
            vectorpath::SmoothPathVertex(path, pick.vertex);
        }
        setter.SetCustomValue(mParameterIndex, *value);
        break;
    }
    case kToolDeleteVertex:
        path.vertices.erase(path.vertices.begin() + pick.vertex);
        // A path left empty is removed and the selection cleared. Otherwise the selection stays at
        // the same index, clamped to the new last vertex.
        if (path.vertices.empty()) {
            paths.erase(paths.begin() + pick.path);
            mSelectedPath = -1;
            mSelectedVertex = -1;
        } else {
            mSelectedVertex = std::min(mSelectedVertex, static_cast<int32_t>(path.vertices.size()) - 1);
        }
        setter.SetCustomValue(mParameterIndex, *value);
        break;
    default: break;
    }
    return result;
}

InteractEventResult VectorPath2DInteract::OnDrag(ParameterCurrentValueGetter& getter, ParameterValueSetter& setter,
                                                 const InteractEvent& event) {
    // Only a selection with a drag kind is dragged, and only in the window.
    if (event.area != InteractArea::Window || mSelectedPath < 0 || mSelectedVertex < 0 || mDragKind == kDragNone) {
        return {};
    }
    auto value = getter.GetVectorPath2D(mParameterIndex);
    auto& paths = value->GetPaths();
    // The value read now can differ from the one at click time, so the stored indices are checked
    // against it.
    if (static_cast<size_t>(mSelectedPath) >= paths.size() ||
        static_cast<size_t>(mSelectedVertex) >= paths[static_cast<size_t>(mSelectedPath)].vertices.size()) {
        return {};
    }
    const glm::vec2 p = WindowScale(event).ToLayer(event.mouseX, event.mouseY);
    VectorPath2DVertex& vertex =
        paths[static_cast<size_t>(mSelectedPath)].vertices[static_cast<size_t>(mSelectedVertex)];
    switch (mDragKind) {
    // Tangents are offsets, so moving the position carries the handles along.
    case kDragVertex: vertex.pos = p; break;
    case kDragTanIn:
        // Dragging a handle makes the vertex Bezier and sets that tangent alone.
        vertex.type = VectorPath2DVertexType::Bezier;
        vertex.tanIn = p - vertex.pos;
        break;
    case kDragTanOut:
        vertex.type = VectorPath2DVertexType::Bezier;
        vertex.tanOut = p - vertex.pos;
        break;
    default:
        // The new-tangents drag from AddVertex sets tanOut from the grab point to the mouse and
        // mirrors it as tanIn, giving a smooth vertex.
        vertex.type = VectorPath2DVertexType::Bezier;
        vertex.tanOut = p - mGrabPosition;
        vertex.tanIn = -vertex.tanOut;
        break;
    }
    setter.SetCustomValue(mParameterIndex, *value);
    return {true, true};
}

InteractPtr MakeVectorPath2DInteract(int32_t parameterIndex) {
    return MakeInteract<VectorPath2DInteract>(parameterIndex);
}

}  // namespace nq
