#pragma once

// Polygon triangulation over double-precision paths.
//
// The paths are rounded onto an integer grid of `decimalPlaces` decimal
// places and every geometric decision is made there with exact predicates
// (orientation, in-circle), so the outcome does not depend on floating-point
// rounding. Paths may come in any orientation and any order; what is inside
// follows the even-odd rule over their nesting (an outline, its holes,
// islands inside holes). The result is the constrained Delaunay
// triangulation of the paths' points with every path edge kept: no point is
// added, so n points with h holes give n - 2 + 2h triangles.
//
// Contract: never throws (a failed allocation included), never loops without
// bound; the cost grows as n log n in the number of points (expected, for
// any number of paths). On any result but success the solution is empty.

#include <vector>

namespace Clipper2Lib {

struct PointD {
    double x = 0.0;
    double y = 0.0;
};

using PathD = std::vector<PointD>;
using PathsD = std::vector<PathD>;

enum class TriangulateResult {
    success,          // solution holds the triangles
    fail,             // the polygons could not be cut (coordinates out of
                      // range or not finite, or memory ran out)
    no_polygons,      // nothing with an area was given
    paths_intersect,  // two edges cross, overlap or touch
};

// Triangles come back as three-point paths, counter-clockwise in a y-up
// frame (positive signed area), on the grid of `decimalPlaces` (clamped to
// 0 ... 8). Grid coordinates must lie within 2^53 in magnitude (where every
// whole number is a double): beyond that the call fails. The triangulation
// is Delaunay whether `useDelaunay` is set or not; callers that retry
// without it get the same answer.
TriangulateResult Triangulate(const PathsD& paths, int decimalPlaces, PathsD& solution, bool useDelaunay = true);

}  // namespace Clipper2Lib
