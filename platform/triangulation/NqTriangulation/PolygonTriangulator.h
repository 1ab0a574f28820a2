#pragma once

// Polygon triangulation over double-precision paths.
//
// The paths are rounded onto an integer grid of `decimalPlaces` decimal
// places and every geometric decision is made there with exact integer
// predicates (orientation, in-circle), so the outcome does not depend on
// floating-point rounding. Paths may come in any orientation and any order;
// what is inside follows the even-odd rule over their nesting (an outline,
// its holes, islands inside holes). Holes are bridged to the outline that
// holds them and the result is cut into triangles by ear clipping, then,
// when asked, improved by Delaunay edge flips that never cross a path.
//
// Contract: never throws (a failed allocation included), never loops without
// bound; every call does work bounded by a polynomial in the number of
// points. On any result but success the solution is empty.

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
                      // range or not finite, or no ear left to clip)
    no_polygons,      // nothing with an area was given
    paths_intersect,  // two edges cross, overlap or touch
};

// Triangles come back as three-point paths, counter-clockwise in a y-up
// frame (positive signed area), on the grid of `decimalPlaces` (clamped to
// 0 ... 8). Grid coordinates must lie within 2^60 in magnitude, and within
// 2^29 when `useDelaunay` is set (the in-circle test is exact only there):
// beyond that the call fails, and a caller may retry without Delaunay.
TriangulateResult Triangulate(const PathsD& paths, int decimalPlaces, PathsD& solution, bool useDelaunay = true);

}  // namespace Clipper2Lib
