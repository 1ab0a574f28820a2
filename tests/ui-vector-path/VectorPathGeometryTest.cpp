// The editor's path geometry against a cubic Bezier written out here: the
// segments a path has, the nearest point, splitting a segment without
// changing the curve, smoothing a corner, and picking.

#include <PluginBase/Parameters/Custom/VectorPath2DInteract.h>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace {

using nq::VectorPath2DVertex;
using nq::VectorPath2DVertexType;
using nq::vectorpath::Path;

// Tangents default to zero and the type defaults to Bezier, so a vertex given only a position adds
// no bend.
VectorPath2DVertex Vertex(glm::vec2 pos, glm::vec2 in = {}, glm::vec2 out = {},
                          VectorPath2DVertexType type = VectorPath2DVertexType::Bezier) {
    VectorPath2DVertex v;
    v.pos = pos;
    v.tanIn = in;
    v.tanOut = out;
    v.type = type;
    return v;
}

// (1-t)^3 a + 3 (1-t)^2 t b + 3 (1-t) t^2 c + t^3 d, from the control points.
glm::vec2 Cubic(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d, float t) {
    const float u = 1 - t;
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

// Segment k joins vertex k to vertex k + 1, taken modulo the vertex count, so the last segment of
// a closed path wraps back to vertex 0. A corner end contributes no tangent.
glm::vec2 Reference(const Path& path, int segment, float t) {
    const auto& a = path.vertices[static_cast<size_t>(segment)];
    const auto& b = path.vertices[(static_cast<size_t>(segment) + 1) % path.vertices.size()];
    const bool aBezier = a.type == VectorPath2DVertexType::Bezier;
    const bool bBezier = b.type == VectorPath2DVertexType::Bezier;
    return Cubic(a.pos, a.pos + (aBezier ? a.tanOut : glm::vec2(0)), b.pos + (bBezier ? b.tanIn : glm::vec2(0)), b.pos, t);
}

// Three vertices with distinct tangents; the third is a corner, so its stored tangents (0, -20)
// and (0, 20) must not affect the curve.
Path Curved(bool open) {
    Path path;
    path.open = open;
    path.vertices = {Vertex({0, 0}, {-10, 0}, {30, -40}), Vertex({100, 0}, {-20, -30}, {20, 30}),
                     Vertex({100, 100}, {0, -20}, {0, 20}, VectorPath2DVertexType::Corner)};
    return path;
}

TEST(VectorPathGeometry, SegmentCountsFollowTheOpenFlag) {
    // A closed path has one segment per vertex and an open path one fewer; a single vertex has no
    // segment even when the path is closed.
    EXPECT_EQ(nq::vectorpath::SegmentCount(Curved(false)), 3);
    EXPECT_EQ(nq::vectorpath::SegmentCount(Curved(true)), 2);
    Path single;
    single.vertices = {Vertex({1, 1})};
    single.open = false;
    EXPECT_EQ(nq::vectorpath::SegmentCount(single), 0);
    for (int k = 0; k < 3; ++k) {
        for (float t : {0.0f, 0.3f, 1.0f}) {
            // Checks every segment, including the closing one (k = 2), at both ends and at one
            // inner t.
            const glm::vec2 got = nq::vectorpath::SegmentPoint(Curved(false), k, t);
            const glm::vec2 expected = Reference(Curved(false), k, t);
            EXPECT_NEAR(got.x, expected.x, 1e-3f) << k << " " << t;
            EXPECT_NEAR(got.y, expected.y, 1e-3f) << k << " " << t;
        }
    }
}

TEST(VectorPathGeometry, SplittingASegmentKeepsTheCurve) {
    // Splitting segment 2 puts the new vertex at index 3, after the last vertex, and the new
    // closing segment 3 wraps to vertex 0.
    for (const int segment : {0, 2}) {  // an inner segment and the closing one
        SCOPED_TRACE(segment);
        const Path before = Curved(false);
        Path after = before;
        const float t = 0.35f;
        // The position argument is empty here; the new vertex must come from the curve at t, as
        // the shape checks below show.
        const int index = nq::vectorpath::InsertPathVertex(after, segment, t, {});
        EXPECT_EQ(index, segment + 1);
        ASSERT_EQ(after.vertices.size(), 4u);
        EXPECT_EQ(after.vertices[static_cast<size_t>(index)].type, VectorPath2DVertexType::Bezier);
        for (const float u : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            const glm::vec2 first = Reference(after, segment, u);
            const glm::vec2 second = Reference(after, segment + 1, u);
            const glm::vec2 expectedFirst = Reference(before, segment, t * u);
            const glm::vec2 expectedSecond = Reference(before, segment, t + (1 - t) * u);
            EXPECT_LT(glm::length(first - expectedFirst), 1e-3f) << u;
            EXPECT_LT(glm::length(second - expectedSecond), 1e-3f) << u;
        }
    }
}

TEST(VectorPathGeometry, InsertingWithoutASegmentAppendsACorner) {
    Path path;
    // Segment -1 appends a corner at the given position, and the returned value is the new
    // vertex's index.
    EXPECT_EQ(nq::vectorpath::InsertPathVertex(path, -1, 0.0f, {5, 6}), 0);
    // With one vertex there is no segment 0 to split, so the vertex is appended as a corner at (7,
    // 8) and t is not used.
    EXPECT_EQ(nq::vectorpath::InsertPathVertex(path, 0, 0.5f, {7, 8}), 1);
    ASSERT_EQ(path.vertices.size(), 2u);
    EXPECT_EQ(path.vertices[1].pos, glm::vec2(7, 8));
    EXPECT_EQ(path.vertices[1].type, VectorPath2DVertexType::Corner);
}

TEST(VectorPathGeometry, TheNearestPointLiesOnTheCurve) {
    const Path path = Curved(true);
    const glm::vec2 onCurve = Reference(path, 1, 0.6f);
    // The query point is 0.5 units off the curve at t = 0.6 on segment 1, so the nearest point
    // must come back on that segment near that t.
    const auto nearest = nq::vectorpath::FindNearestPathPoint(path, onCurve + glm::vec2(0.0f, 0.5f));
    EXPECT_EQ(nearest.segment, 1);
    EXPECT_NEAR(nearest.t, 0.6f, 0.02f);
    EXPECT_LT(glm::length(nearest.point - Reference(path, 1, nearest.t)), 1e-3f);
    EXPECT_LT(nearest.distance, 1.0f);
    Path lonely;
    lonely.vertices = {Vertex({0, 0})};
    // A path without segments reports segment -1.
    EXPECT_EQ(nq::vectorpath::FindNearestPathPoint(lonely, {0, 0}).segment, -1);
}

TEST(VectorPathGeometry, SmoothingGivesQuarterTangentsAlongTheNeighbours) {
    Path path;
    path.open = true;
    path.vertices = {Vertex({0, 0}, {}, {}, VectorPath2DVertexType::Corner),
                     Vertex({40, 0}, {}, {}, VectorPath2DVertexType::Corner),
                     Vertex({40, 80}, {}, {}, VectorPath2DVertexType::Corner)};
    nq::vectorpath::SmoothPathVertex(path, 1);
    // Direction from the previous to the next vertex: (40, 80) / |(40, 80)|.
    const glm::vec2 d = glm::normalize(glm::vec2(40, 80));
    // For vertex (40, 0), the previous vertex is 40 away and the next one is 80 away, so tanIn has
    // length 40 / 4 = 10 and tanOut has length 80 / 4 = 20. Both lie along d.
    EXPECT_LT(glm::length(path.vertices[1].tanIn - (-d * 40.0f / 4.0f)), 1e-4f);
    EXPECT_LT(glm::length(path.vertices[1].tanOut - (d * 80.0f / 4.0f)), 1e-4f);
    // The open path's first vertex has only a next neighbour.
    nq::vectorpath::SmoothPathVertex(path, 0);
    // The next vertex is 40 away along (1, 0), and that one neighbour sets both tangents to length
    // 10.
    EXPECT_LT(glm::length(path.vertices[0].tanIn - glm::vec2(-10, 0)), 1e-4f);
    EXPECT_LT(glm::length(path.vertices[0].tanOut - glm::vec2(10, 0)), 1e-4f);
    // A vertex with a tangent keeps it.
    path.vertices[2].tanIn = {0, -3};
    // With a nonzero tangent present, smoothing changes neither tangent, so tanOut keeps its zero.
    nq::vectorpath::SmoothPathVertex(path, 2);
    EXPECT_EQ(path.vertices[2].tanIn, glm::vec2(0, -3));
    EXPECT_EQ(path.vertices[2].tanOut, glm::vec2(0, 0));
}

TEST(VectorPathGeometry, HandlesArePickedOnlyOnTheSelectedVertex) {
    nq::VectorPath2DData value;
    value.GetPaths().push_back(Curved(true));
    value.GetPaths().push_back(Curved(true));
    // Vertex 1's out-handle: pos (100, 0) plus tanOut (20, 30).
    const glm::vec2 handle = glm::vec2(100, 0) + glm::vec2(20, 30);
    // With no selection (-1, -1), handles are never candidates, and the handle point is too far
    // from any vertex.
    EXPECT_EQ(nq::vectorpath::PickVertex(value, handle, 5.0f, -1, -1).path, -1);
    // Only the selected path 1, vertex 1, offers the handle; path 0 has the same handle at the
    // same point but is not selected.
    const auto picked = nq::vectorpath::PickVertex(value, handle, 5.0f, 1, 1);
    EXPECT_EQ(picked.path, 1);
    EXPECT_EQ(picked.vertex, 1);
    EXPECT_EQ(picked.kind, nq::VectorPath2DInteract::kDragTanOut);
    // Equal distances: the earlier path's vertex wins.
    const auto vertex = nq::vectorpath::PickVertex(value, {100, 3}, 5.0f, -1, -1);
    EXPECT_EQ(vertex.path, 0);
    EXPECT_EQ(vertex.vertex, 1);
    EXPECT_EQ(vertex.kind, nq::VectorPath2DInteract::kDragVertex);
    // Distance 6 is beyond the 5-unit radius, so nothing is picked.
    EXPECT_EQ(nq::vectorpath::PickVertex(value, {100, 6}, 5.0f, -1, -1).path, -1);
}

}  // namespace
