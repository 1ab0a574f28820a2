// Triangulation of even-odd polygons on an integer grid, as a constrained
// Delaunay triangulation (CGAL) of the rings' points with every ring edge a
// constraint.
//
// The grid coordinates are whole numbers within 2^53, so they are exact as
// doubles, and the kernel's predicates (orientation, in-circle) are exact
// for any double: every decision is exact. The kernel is configured without
// GMP (CGAL_NO_GMP, set by the build), so its exact fallback is CGAL's own
// header-only number type and the same code builds for Windows.
//
// Cost: cleaning and nesting are linear; the points go in after a spatial
// sort (expected n log n); ring edges are mostly Delaunay edges already, and
// the inside is found by one walk over the faces.

#include <NqTriangulation/PolygonTriangulator.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Constrained_triangulation_face_base_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace Clipper2Lib {
namespace {

using Int = int64_t;
using Wide = __int128;

// Whole numbers up to 2^53 are exact doubles.
constexpr Int kMaxGrid = Int{1} << 53;

struct Point {
    Int x = 0;
    Int y = 0;
    friend bool operator==(const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }
};

using Ring = std::vector<Point>;

int Sign(Wide value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// > 0 when a, b, c turn counter-clockwise (y up).
int Orient(const Point& a, const Point& b, const Point& c) {
    return Sign(static_cast<Wide>(b.x - a.x) * (c.y - a.y) - static_cast<Wide>(b.y - a.y) * (c.x - a.x));
}

bool ToGrid(double value, double scale, Int& out) {
    if (!std::isfinite(value)) {
        return false;
    }
    const double scaled = value * scale;
    if (!std::isfinite(scaled) || std::fabs(scaled) > static_cast<double>(kMaxGrid)) {
        return false;
    }
    out = std::llround(scaled);
    return true;
}

// Whether b turns straight back towards a from a, b, c on one line: the
// two edges overlap and enclose nothing.
bool IsSpike(const Point& a, const Point& b, const Point& c) {
    if (Orient(a, b, c) != 0) {
        return false;
    }
    const Wide dot = static_cast<Wide>(b.x - a.x) * (c.x - b.x) + static_cast<Wide>(b.y - a.y) * (c.y - b.y);
    return dot <= 0;
}

// Drops repeated points and zero-width spikes, the closing repeat included.
// Points along a straight edge stay, so that triangles end on every given
// point of the boundary. What is left of a ring without area has fewer than
// three points.
Ring Clean(const Ring& input) {
    Ring ring;
    ring.reserve(input.size());
    for (const Point& p : input) {
        if (!ring.empty() && ring.back() == p) {
            continue;
        }
        ring.push_back(p);
        while (ring.size() >= 3 && IsSpike(ring[ring.size() - 3], ring[ring.size() - 2], ring.back())) {
            ring.erase(ring.end() - 2);
            if (ring.size() >= 2 && ring[ring.size() - 2] == ring.back()) {
                ring.pop_back();
            }
        }
    }
    // The seam: each round removes a point, so it ends.
    bool changed = true;
    while (changed && ring.size() >= 3) {
        changed = false;
        const size_t n = ring.size();
        if (ring[n - 1] == ring[0] || IsSpike(ring[n - 2], ring[n - 1], ring[0])) {
            ring.pop_back();
            changed = true;
        } else if (IsSpike(ring[n - 1], ring[0], ring[1])) {
            ring.erase(ring.begin());
            changed = true;
        }
    }
    if (ring.size() < 3) {
        ring.clear();
    }
    return ring;
}

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
// Vertex: its point's place in the rings, in ring order. Face: its nesting
// depth, the number of ring edges crossed to reach it from outside (-1 while
// not reached).
using VertexBase = CGAL::Triangulation_vertex_base_with_info_2<uint32_t, Kernel>;
using FaceInfoBase = CGAL::Triangulation_face_base_with_info_2<int32_t, Kernel>;
using FaceBase = CGAL::Constrained_triangulation_face_base_2<Kernel, FaceInfoBase>;
using DataStructure = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
// Constraints that cross or overlap end the insertion with an exception.
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<Kernel, DataStructure, CGAL::No_constraint_intersection_tag>;

enum class Inserted { ok, repeated_point, edges_meet };

// The rings' points, then their edges as constraints. Rings that cross,
// overlap or touch are found exactly: a point given twice becomes one
// vertex, a crossing or an overlap throws, and a point on another edge
// splits that edge, leaving more constrained edges than ring edges.
Inserted InsertRings(const std::vector<Ring>& rings, Cdt& cdt) {
    std::vector<std::pair<Kernel::Point_2, uint32_t>> points;
    for (const Ring& ring : rings) {
        for (const Point& p : ring) {
            points.emplace_back(Kernel::Point_2(static_cast<double>(p.x), static_cast<double>(p.y)),
                                static_cast<uint32_t>(points.size()));
        }
    }
    cdt.insert(points.begin(), points.end());
    if (cdt.number_of_vertices() != points.size()) {
        return Inserted::repeated_point;
    }
    std::vector<Cdt::Vertex_handle> vertices(points.size());
    for (const Cdt::Vertex_handle v : cdt.finite_vertex_handles()) {
        vertices[v->info()] = v;
    }
    size_t first = 0;
    for (const Ring& ring : rings) {
        for (size_t i = 0; i < ring.size(); ++i) {
            cdt.insert_constraint(vertices[first + i], vertices[first + (i + 1) % ring.size()]);
        }
        first += ring.size();
    }
    size_t constrained = 0;
    for (const Cdt::Edge& edge : cdt.finite_edges()) {
        constrained += cdt.is_constrained(edge) ? 1 : 0;
    }
    return constrained == points.size() ? Inserted::ok : Inserted::edges_meet;
}

// Nesting depth of every face: faces reached without crossing a ring edge
// share a depth, and each ring edge crossed adds one. Rings neither cross
// nor touch, so the regions nest as a tree and the order of the walk does
// not change the depths.
void MarkDepths(Cdt& cdt) {
    for (const Cdt::Face_handle f : cdt.all_face_handles()) {
        f->info() = -1;
    }
    std::vector<Cdt::Edge> borders;
    std::vector<Cdt::Face_handle> region;
    const auto flood = [&](Cdt::Face_handle start, int32_t depth) {
        start->info() = depth;
        region.push_back(start);
        while (!region.empty()) {
            const Cdt::Face_handle f = region.back();
            region.pop_back();
            for (int i = 0; i < 3; ++i) {
                const Cdt::Face_handle next = f->neighbor(i);
                if (next->info() != -1) {
                    continue;
                }
                if (f->is_constrained(i)) {
                    borders.emplace_back(f, i);
                } else {
                    next->info() = depth;
                    region.push_back(next);
                }
            }
        }
    };
    flood(cdt.infinite_face(), 0);
    while (!borders.empty()) {
        const Cdt::Edge edge = borders.back();
        borders.pop_back();
        const Cdt::Face_handle next = edge.first->neighbor(edge.second);
        if (next->info() == -1) {
            flood(next, edge.first->info() + 1);
        }
    }
}

TriangulateResult TriangulateGrid(const PathsD& paths, int decimalPlaces, PathsD& solution) {
    const int places = std::clamp(decimalPlaces, 0, 8);
    const double scale = std::pow(10.0, places);
    std::vector<Ring> rings;
    size_t pointCount = 0;
    for (const PathD& path : paths) {
        Ring ring;
        ring.reserve(path.size());
        for (const PointD& point : path) {
            Point p;
            if (!ToGrid(point.x, scale, p.x) || !ToGrid(point.y, scale, p.y)) {
                return TriangulateResult::fail;
            }
            ring.push_back(p);
        }
        ring = Clean(ring);
        if (!ring.empty()) {
            pointCount += ring.size();
            rings.push_back(std::move(ring));
        }
    }
    if (rings.empty()) {
        return TriangulateResult::no_polygons;
    }
    if (pointCount > UINT32_MAX) {
        return TriangulateResult::fail;
    }

    Cdt cdt;
    try {
        if (InsertRings(rings, cdt) != Inserted::ok) {
            return TriangulateResult::paths_intersect;
        }
    } catch (const Cdt::Intersection_of_constraints_exception&) {
        return TriangulateResult::paths_intersect;
    }
    if (cdt.dimension() < 2) {
        return TriangulateResult::no_polygons;
    }
    MarkDepths(cdt);

    // Faces are counter-clockwise; those at odd depth are inside.
    size_t inside = 0;
    for (const Cdt::Face_handle f : cdt.finite_face_handles()) {
        inside += f->info() % 2 == 1 ? 1 : 0;
    }
    solution.reserve(inside);
    for (const Cdt::Face_handle f : cdt.finite_face_handles()) {
        if (f->info() % 2 == 1) {
            PathD triangle(3);
            for (int k = 0; k < 3; ++k) {
                const Kernel::Point_2& p = f->vertex(k)->point();
                triangle[static_cast<size_t>(k)] = {p.x() / scale, p.y() / scale};
            }
            solution.push_back(std::move(triangle));
        }
    }
    return solution.empty() ? TriangulateResult::no_polygons : TriangulateResult::success;
}

}  // namespace

TriangulateResult Triangulate(const PathsD& paths, int decimalPlaces, PathsD& solution, bool /*useDelaunay*/) {
    solution.clear();
    try {
        const TriangulateResult result = TriangulateGrid(paths, decimalPlaces, solution);
        if (result != TriangulateResult::success) {
            solution.clear();
        }
        return result;
    } catch (...) {
        solution.clear();
        return TriangulateResult::fail;
    }
}

}  // namespace Clipper2Lib
