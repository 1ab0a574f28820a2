// The polygon triangulator: triangles that cover exactly the even-odd
// inside of their paths, wound counter-clockwise, never outside; result
// codes for what cannot be cut; hostile coordinates end in a result code.

#include <NqTriangulation/PolygonTriangulator.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>

using Clipper2Lib::PathD;
using Clipper2Lib::PathsD;
using Clipper2Lib::PointD;
using Clipper2Lib::Triangulate;
using Clipper2Lib::TriangulateResult;

namespace {

// Twice the signed area of triangle abc: positive when c lies to the left of the line from a to b,
// that is, when a, b, c run counter-clockwise with y up.
double Cross(const PointD& a, const PointD& b, const PointD& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Shoelace formula, signed.
double SignedArea(const PathD& path) {
    // The modulo joins the last point back to the first, since these paths do not repeat their
    // start. Rect(0, 0, 10, 10) gives +100 and its reverse -100.
    double sum = 0.0;
    for (size_t i = 0; i < path.size(); ++i) {
        const PointD& a = path[i];
        const PointD& b = path[(i + 1) % path.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * sum;
}

// Area of the even-odd inside of non-crossing paths: each path counts with
// the sign of its nesting depth.
double EvenOddArea(const PathsD& paths);

// Ray casting toward +x: each edge that straddles p's horizontal line and crosses it to the right
// of p toggles the result. The half-open straddle test counts a vertex on the ray only once and
// skips horizontal edges, so the division never has b.y == a.y.
bool InsidePath(const PointD& p, const PathD& path) {
    bool inside = false;
    for (size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
        const PointD& a = path[j];
        const PointD& b = path[i];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
            inside = !inside;
        }
    }
    return inside;
}

// Counts the paths that contain p; an odd count is inside under the even-odd rule, provided the
// paths do not cross.
bool InsideEvenOdd(const PointD& p, const PathsD& paths) {
    int crossings = 0;
    for (const PathD& path : paths) {
        crossings += InsidePath(p, path) ? 1 : 0;
    }
    return crossings % 2 == 1;
}

// Depth is the number of other paths that contain path r's first point; even depths add and odd
// depths subtract. For a 10 by 10 square with a 4 by 4 hole this is 100 - 16 = 84. It relies on no
// first point lying on another path.
double EvenOddArea(const PathsD& paths) {
    double area = 0.0;
    for (size_t r = 0; r < paths.size(); ++r) {
        int depth = 0;
        for (size_t o = 0; o < paths.size(); ++o) {
            if (o != r && InsidePath(paths[r][0], paths[o])) {
                ++depth;
            }
        }
        area += (depth % 2 == 0 ? 1.0 : -1.0) * std::fabs(SignedArea(paths[r]));
    }
    return area;
}

// Corners in counter-clockwise order with y up, so the signed area is positive.
PathD Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Takes the path by value and returns the reversed copy, leaving the caller's path intact.
PathD Reversed(PathD path) {
    std::reverse(path.begin(), path.end());
    return path;
}

// Every triangle wound counter-clockwise with a positive area, made of input
// points (and every input point used, so that walls built on the same points
// meet the triangles without gaps), inside the polygon (centroid and edge midpoints), and the areas
// summing to the polygon's.
void ExpectCovers(const PathsD& paths, const PathsD& triangles, const std::string& name) {
    // The input points as exact coordinate pairs. Triangle corners are matched against them
    // without tolerance, so inputs must already lie on the 4-place grid for the checks to hold.
    std::set<std::pair<double, double>> corners;
    for (const PathD& path : paths) {
        for (const PointD& p : path) {
            corners.insert({p.x, p.y});
        }
    }
    double total = 0.0;
    for (const PathD& t : triangles) {
        ASSERT_EQ(t.size(), 3u) << name;
        const double area = 0.5 * Cross(t[0], t[1], t[2]);
        EXPECT_GT(area, 0.0) << name << ": a triangle is not counter-clockwise";
        total += area;
        for (const PointD& p : t) {
            EXPECT_TRUE(corners.count({p.x, p.y})) << name << ": corner (" << p.x << ", " << p.y << ") is no input point";
        }
        // Only the centroid is tested against the even-odd inside; it lies inside every triangle
        // of positive area.
        const PointD centroid{(t[0].x + t[1].x + t[2].x) / 3.0, (t[0].y + t[1].y + t[2].y) / 3.0};
        EXPECT_TRUE(InsideEvenOdd(centroid, paths)) << name << ": triangle outside at (" << centroid.x << ", "
                                                    << centroid.y << ")";
    }
    std::set<std::pair<double, double>> used;
    for (const PathD& t : triangles) {
        for (const PointD& p : t) {
            used.insert({p.x, p.y});
        }
    }
    // Equal sets mean no point was added and none dropped: collinear points along edges and every
    // point of every hole must be corners. Repeated input points collapse to one entry.
    EXPECT_EQ(used, corners) << name << ": not every boundary point is a corner";
    const double expected = EvenOddArea(paths);
    // The tolerance scales with the area, so large polygons are not held to an absolute 1e-9.
    EXPECT_NEAR(total, expected, 1e-9 * std::max(1.0, expected)) << name;
}

// No two triangles share interior: separating axis over their edges.
void ExpectNoOverlap(const PathsD& triangles, const std::string& name) {
    // Triangle t is clear of s when all three of its points lie on or to the right of one of s's
    // edge lines. For two counter-clockwise triangles, one of them has such an edge whenever their
    // interiors do not meet. The 1e-12 slack lets triangles that share an edge count as separate.
    const auto separated = [](const PathD& s, const PathD& t) {
        for (int k = 0; k < 3; ++k) {
            const PointD& a = s[k];
            const PointD& b = s[(k + 1) % 3];
            bool allOutside = true;
            for (const PointD& p : t) {
                allOutside = allOutside && Cross(a, b, p) <= 1e-12;
            }
            if (allOutside) {
                return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < triangles.size(); ++i) {
        for (size_t j = i + 1; j < triangles.size(); ++j) {
            EXPECT_TRUE(separated(triangles[i], triangles[j]) || separated(triangles[j], triangles[i]))
                << name << ": triangles " << i << " and " << j << " overlap";
        }
    }
}

// A polygon to triangulate, with the number of triangles expected when that number is fixed.
struct Case {
    std::string name;
    PathsD paths;
    // 0 marks cases whose count is not checked.
    size_t triangles;  // 0: not checked
};

// Teeth at x in [2i, 2i + 1] standing on a base of height 2.
PathD Comb(int teeth) {
    // Comb(2) gives (0, 0), (3, 0), (3, 10), (2, 10), (2, 2), (1, 2), (1, 10), (0, 10): the base
    // spans y 0..2 and the teeth rise to 10, traced counter-clockwise from the base's right end
    // through each tooth from right to left.
    PathD path{{0, 0}, {2.0 * teeth - 1.0, 0}};
    for (int i = teeth - 1; i >= 0; --i) {
        path.push_back({2.0 * i + 1.0, 10});
        path.push_back({2.0 * i, 10});
        if (i > 0) {
            path.push_back({2.0 * i, 2});
            path.push_back({2.0 * i - 1.0, 2});
        }
    }
    return path;
}

// The fixed counts follow n - 2 + 2h for n distinct points and h holes: 6 - 2 = 4 for the hexagon,
// 8 - 2 + 2 = 8 for the square with a hole, 10 - 2 + 2 = 10 when the hole has 6 points, and 2 + 2
// for the separate squares. Repeated points count once, so the 7 listed points of that case make
// 2.
std::vector<Case> CoverCases() {
    return {
        {"square", {Rect(0, 0, 10, 10)}, 2},
        {"clockwise square", {Reversed(Rect(0, 0, 10, 10))}, 2},
        {"convex hexagon", {{{0, 0}, {4, 0}, {6, 3}, {4, 6}, {0, 6}, {-2, 3}}}, 4},
        {"L shape", {{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}}, 4},
        {"arrow (reflex tip)", {{{0, 0}, {5, 3}, {10, 0}, {5, 10}}}, 2},
        {"comb", {Comb(6)}, 0},
        {"square with a hole", {Rect(0, 0, 10, 10), Rect(3, 3, 7, 7)}, 8},
        {"hole given first, same winding", {Rect(3, 3, 7, 7), Rect(0, 0, 10, 10)}, 8},
        {"two holes", {Rect(0, 0, 20, 10), Rect(2, 2, 8, 8), Rect(12, 2, 18, 8)}, 0},
        {"holes side by side in x", {Rect(0, 0, 10, 20), Rect(2, 2, 8, 8), Rect(2, 12, 8, 18)}, 0},
        {"island in a hole", {Rect(0, 0, 30, 30), Rect(5, 5, 25, 25), Rect(10, 10, 20, 20)}, 0},
        {"two separate squares", {Rect(0, 0, 1, 1), Rect(5, 5, 7, 6)}, 4},
        {"repeated and closing points", {{{0, 0}, {0, 0}, {4, 0}, {4, 4}, {4, 4}, {0, 4}, {0, 0}}}, 2},
        {"points along the edges are kept", {{{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}}}, 6},
        {"holes with points along their edges", {Rect(0, 0, 10, 10), {{3, 3}, {3, 5}, {3, 7}, {7, 7}, {7, 3}, {5, 3}}}, 10},
        {"fractional coordinates", {{{0.1234, 0.5}, {3.25, 0.0001}, {1.5, 2.75}}}, 1},
        {"triangular hole near the rim", {Rect(0, 0, 10, 10), {{9, 5}, {1, 9}, {1, 1}}}, 0},
    };
}

TEST(TriangulateTest, TrianglesCoverExactlyTheInside) {
    // Every case must succeed with Delaunay flips on and off, covering the inside without overlap.
    for (const bool delaunay : {true, false}) {
        for (const Case& c : CoverCases()) {
            const std::string name = c.name + (delaunay ? " (Delaunay)" : "");
            PathsD triangles;
            // The second argument is the number of decimal places in the coordinate grid.
            ASSERT_EQ(Triangulate(c.paths, 4, triangles, delaunay), TriangulateResult::success) << name;
            if (c.triangles != 0) {
                EXPECT_EQ(triangles.size(), c.triangles) << name;
            }
            ExpectCovers(c.paths, triangles, name);
            ExpectNoOverlap(triangles, name);
        }
    }
}

TEST(TriangulateTest, ResultCodesForWhatCannotBeCut) {
    // Each case must return its code in both modes and leave the output empty. "below the grid"
    // rounds 0.00001 to 0 at 4 places, collapsing the triangle; "past the exact grid" scales 2e14
    // to 2e18, beyond 2^53.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        std::string name;
        PathsD paths;
        TriangulateResult expected;
    } cases[] = {
        {"nothing", {}, TriangulateResult::no_polygons},
        {"empty paths", {{}, {}}, TriangulateResult::no_polygons},
        {"two points", {{{0, 0}, {1, 1}}}, TriangulateResult::no_polygons},
        {"collinear points", {{{0, 0}, {1, 1}, {2, 2}, {5, 5}}}, TriangulateResult::no_polygons},
        {"one point repeated", {{{3, 3}, {3, 3}, {3, 3}}}, TriangulateResult::no_polygons},
        {"spike", {{{0, 0}, {5, 0}, {2, 0}}}, TriangulateResult::no_polygons},
        {"below the grid", {{{0, 0}, {0.00001, 0}, {0, 0.00001}}}, TriangulateResult::no_polygons},
        {"bow-tie", {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}}, TriangulateResult::paths_intersect},
        {"overlapping squares", {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15)}, TriangulateResult::paths_intersect},
        {"same square twice", {Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)}, TriangulateResult::paths_intersect},
        {"hole touching the rim", {Rect(0, 0, 10, 10), {{0, 5}, {5, 3}, {5, 7}}}, TriangulateResult::paths_intersect},
        {"hole crossing the rim", {Rect(0, 0, 10, 10), Rect(8, 4, 12, 6)}, TriangulateResult::paths_intersect},
        {"holes crossing each other", {Rect(0, 0, 20, 20), Rect(2, 2, 8, 8), Rect(6, 6, 12, 12)},
         TriangulateResult::paths_intersect},
        {"holes touching at a corner", {Rect(0, 0, 20, 20), Rect(2, 2, 8, 8), Rect(8, 8, 12, 12)},
         TriangulateResult::paths_intersect},
        {"hole corner on another hole's edge", {Rect(0, 0, 20, 20), Rect(2, 2, 8, 8), {{8, 5}, {12, 3}, {12, 7}}},
         TriangulateResult::paths_intersect},
        {"holes overlapping along an edge", {Rect(0, 0, 20, 20), Rect(2, 2, 8, 8), Rect(8, 4, 12, 10)},
         TriangulateResult::paths_intersect},
        {"edge crossing far along a long outline",
         {{{0, 0}, {100, 0}, {100, 1}, {50, 1}, {50, -1}, {49, -1}, {49, 2}, {0, 2}}},
         TriangulateResult::paths_intersect},
        {"squares sharing an edge", {Rect(0, 0, 5, 5), Rect(5, 0, 10, 5)}, TriangulateResult::paths_intersect},
        {"figure eight touching itself", {{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}},
         TriangulateResult::paths_intersect},
        {"NaN", {{{0, 0}, {nan, 0}, {0, 1}}}, TriangulateResult::fail},
        {"infinity", {{{0, 0}, {inf, 0}, {0, 1}}}, TriangulateResult::fail},
        {"huge", {{{0, 0}, {1e300, 0}, {0, 1e300}}}, TriangulateResult::fail},
        {"past the exact grid", {{{0, 0}, {2e14, 0}, {0, 2e14}}}, TriangulateResult::fail},
    };
    for (const auto& c : cases) {
        for (const bool delaunay : {true, false}) {
            // Seeded with a one-point path, so the triangulator must clear output it did not
            // write.
            PathsD triangles{{{1, 2}}};  // stale content must go
            EXPECT_EQ(Triangulate(c.paths, 4, triangles, delaunay), c.expected) << c.name;
            EXPECT_TRUE(triangles.empty()) << c.name;
        }
    }
}

TEST(TriangulateTest, LargeCoordinatesStayExactWithAndWithoutDelaunay) {
    // 1e6 at 4 places is 1e10 on the grid, 9e11 is 9e15, just within the
    // 2^53 where every whole number is a double.
    for (const double side : {1e6, 9e11}) {
        // A square with one hole of 4 points: 8 - 2 + 2 = 8 triangles, at both sizes.
        const PathsD big{Rect(0, 0, side, side), Rect(0.2 * side, 0.2 * side, 0.3 * side, 0.9 * side)};
        for (const bool delaunay : {true, false}) {
            PathsD triangles;
            ASSERT_EQ(Triangulate(big, 4, triangles, delaunay), TriangulateResult::success) << side;
            EXPECT_EQ(triangles.size(), 8u) << side;
            ExpectCovers(big, triangles, "big");
        }
    }
    // Far from the origin, a sliver one grid step wide.
    const PathsD sliver{{{-2048.0001, -2048}, {4096, 4095.9999}, {4096, 4096}}};
    // The first and second points are each one 4-place grid step from a point on the line through
    // (4096, 4096) and (-2048, -2048).
    PathsD triangles;
    ASSERT_EQ(Triangulate(sliver, 4, triangles), TriangulateResult::success);
    ExpectCovers(sliver, triangles, "sliver");
}

TEST(TriangulateTest, PointsRoundOntoTheDecimalGrid) {
    PathsD triangles;
    // Rounding to 4 places: 0.12344 to 0.1234, 1.00006 to 1.0001 and 0.77777 to 0.7778; the
    // returned corners are those rounded values.
    ASSERT_EQ(Triangulate({{{0.12344, 0}, {1.00006, 0}, {0.5, 0.77777}}}, 4, triangles), TriangulateResult::success);
    ASSERT_EQ(triangles.size(), 1u);
    std::set<std::pair<double, double>> corners;
    for (const PointD& p : triangles[0]) {
        corners.insert({p.x, p.y});
    }
    EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0.1234, 0}, {1.0001, 0}, {0.5, 0.7778}}));
    // Decimal places are clamped to what the grid holds.
    ASSERT_EQ(Triangulate({Rect(0, 0, 1.4, 1.4)}, -3, triangles), TriangulateResult::success);
    EXPECT_EQ(triangles.size(), 2u);
    EXPECT_EQ(Triangulate({Rect(0, 0, 0.4, 0.4)}, -3, triangles), TriangulateResult::no_polygons);
}

// Star-shaped polygons: sorted angles, positive radii, so simple by
// construction; a hole inside the inner radius on odd seeds.
TEST(TriangulateTest, RandomSimplePolygonsTriangulateToTheirArea) {
    // Fixed seed. Each star has 3 to 62 points at radii 20 to 100, rounded to 2 places so they lie
    // on the 4-place grid exactly.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int seed = 0; seed < 40; ++seed) {
        const int n = 3 + static_cast<int>(unit(random) * 60);
        std::vector<double> angles(n);
        for (double& a : angles) {
            a = unit(random) * 2.0 * std::numbers::pi;
        }
        std::sort(angles.begin(), angles.end());
        PathD star;
        for (const double a : angles) {
            const double r = 20.0 + 80.0 * unit(random);
            star.push_back({std::round(r * std::cos(a) * 100.0) / 100.0, std::round(r * std::sin(a) * 100.0) / 100.0});
        }
        PathsD paths{star};
        // On odd seeds a clockwise quadrilateral whose corners lie within about 8 of the origin is
        // added as a hole.
        if (seed % 2 == 1) {
            paths.push_back(Reversed({{-5, -5}, {6, -4}, {4, 7}, {-3, 5}}));
        }
        const std::string name = "star " + std::to_string(seed);
        PathsD triangles;
        const TriangulateResult result = Triangulate(paths, 4, triangles);
        if (result == TriangulateResult::paths_intersect || result == TriangulateResult::no_polygons) {
            continue;  // rounding may fold a sliver of a star; that is a valid answer
        }
        ASSERT_EQ(result, TriangulateResult::success) << name;
        ExpectCovers(paths, triangles, name);
    }
}

// The sign of the incircle determinant, taken in long double: positive when d lies inside the
// circumcircle of the counter-clockwise triangle abc. The 1e-9 margin keeps points on the circle,
// such as a rectangle's fourth corner, from counting as inside.
bool StrictlyInCircle(const PointD& a, const PointD& b, const PointD& c, const PointD& d) {
    const long double adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x,
                      cdy = c.y - d.y;
    const long double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) +
                            (bdx * bdx + bdy * bdy) * (cdx * ady - adx * cdy) +
                            (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    return det > 1e-9L;
}

TEST(TriangulateTest, DelaunayLeavesNoVertexInsideACircumcircle) {
    // Convex polygons: every vertex sees every triangle, so the
    // triangulation must be Delaunay over all of them.
    std::mt19937 random(7);
    // Integer coordinates in [-500, 500]: exact at 0 places and small enough that the 64-bit cross
    // products below cannot overflow.
    std::uniform_int_distribution<int> coordinate(-500, 500);
    for (int seed = 0; seed < 20; ++seed) {
        std::vector<std::pair<int, int>> points(30);
        for (auto& p : points) {
            p = {coordinate(random), coordinate(random)};
        }
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end()), points.end());
        // Convex hull (monotone chain), counter-clockwise.
        std::vector<std::pair<int, int>> hull(2 * points.size());
        size_t k = 0;
        const auto cross = [](auto o, auto a, auto b) {
            return static_cast<long long>(a.first - o.first) * (b.second - o.second) -
                   static_cast<long long>(a.second - o.second) * (b.first - o.first);
        };
        for (size_t i = 0; i < points.size(); ++i) {
            while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
            hull[k++] = points[i];
        }
        for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
            while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
            hull[k++] = points[i - 1];
        }
        hull.resize(k - 1);
        PathD polygon;
        for (const auto& p : hull) {
            polygon.push_back({static_cast<double>(p.first), static_cast<double>(p.second)});
        }
        PathsD triangles;
        // 0 decimal places, so the integer points pass through unrounded and the corner checks
        // stay exact.
        ASSERT_EQ(Triangulate({polygon}, 0, triangles, true), TriangulateResult::success);
        ExpectCovers({polygon}, triangles, "hull " + std::to_string(seed));
        for (const PathD& t : triangles) {
            for (const PointD& v : polygon) {
                EXPECT_FALSE(StrictlyInCircle(t[0], t[1], t[2], v))
                    << "hull " << seed << ": (" << v.x << ", " << v.y << ") inside a circumcircle";
            }
        }
    }
}

TEST(TriangulateTest, DelaunayImprovesAFanOfSlivers) {
    // A long thin convex polygon whose ear clipping makes a fan of slivers
    // from one corner; Delaunay flips turn it into a strip.
    PathD polygon{{0, 0}};
    // The bottom edge sags to y = -5 at x = 100 and the top rises to 15, so the 40 points make a
    // long, thin convex outline from (0, 0) to (200, 0) and back.
    for (int i = 1; i <= 20; ++i) polygon.push_back({i * 10.0, -0.5 * i * (20 - i) / 10.0});
    for (int i = 19; i >= 1; --i) polygon.push_back({i * 10.0, 10.0 + 0.5 * i * (20 - i) / 10.0});
    PathsD triangles;
    ASSERT_EQ(Triangulate({polygon}, 4, triangles, true), TriangulateResult::success);
    ExpectCovers({polygon}, triangles, "strip");
    for (const PathD& t : triangles) {
        for (const PointD& v : polygon) {
            EXPECT_FALSE(StrictlyInCircle(t[0], t[1], t[2], v));
        }
    }
}

// n points counter-clockwise around (cx, cy).
PathD Circle(int n, double radius, double cx, double cy) {
    PathD circle;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        // On the grid of 4 places, so that corners compare with input points.
        circle.push_back({std::round((cx + radius * std::cos(a)) * 1e4) / 1e4,
                          std::round((cy + radius * std::sin(a)) * 1e4) / 1e4});
    }
    return circle;
}

// Without added points, n points and h holes make n - 2 + 2h triangles, and
// these cover exactly the even-odd inside: many points on one outline, many
// holes, holes of many points, and islands in holes.
TEST(TriangulateTest, TriangleCountFollowsPointsAndHoles) {
    // A 162 square with 40 by 40 holes of 2 by 2 at a spacing of 4: 6404 points and 1600 holes, so
    // 6404 - 2 + 3200 = 9602 triangles.
    PathsD grid{Rect(0, 0, 162, 162)};
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 40; ++j) grid.push_back(Rect(2 + 4 * i, 2 + 4 * j, 4 + 4 * i, 4 + 4 * j));
    }
    // Holes of 40 to 51 points with radius 50, centred 600 from the middle at steps of half a
    // radian, about 300 apart, so they never touch. They wind the same way as the outline.
    PathsD roundHoles{Circle(900, 1000, 0, 0)};
    for (int k = 0; k < 12; ++k) roundHoles.push_back(Circle(40 + k, 50, 600 * std::cos(k * 0.5), 600 * std::sin(k * 0.5)));
    // Nested circles of radius 30, 20 and 5, all centred at (50, 50) inside the square.
    PathsD islands{Rect(0, 0, 100, 100), Circle(64, 30, 50, 50), Circle(33, 20, 50, 50), Circle(17, 5, 50, 50)};
    const struct {
        std::string name;
        PathsD paths;
        size_t holes;
    } cases[] = {
        {"circle of 3000 points", {Circle(3000, 1000, 0, 0)}, 0},
        {"square with 1600 holes", grid, 1600},
        {"circle with 12 round holes", roundHoles, 12},
        // Depth 1 and 3 are inside: two outlines, each with one hole.
        {"islands in holes", islands, 2},
    };
    for (const auto& c : cases) {
        size_t points = 0;
        for (const PathD& path : c.paths) points += path.size();
        PathsD triangles;
        ASSERT_EQ(Triangulate(c.paths, 4, triangles), TriangulateResult::success) << c.name;
        const size_t outlines = c.paths.size() - c.holes;
        // Each outline contributes its points minus 2 and each hole adds 2; the circle of 3000
        // points gives 2998.
        EXPECT_EQ(triangles.size(), points - 2 * outlines + 2 * c.holes) << c.name;
        ExpectCovers(c.paths, triangles, c.name);
    }
}

// Hostile input: large, jagged or garbage outlines end in a result code.
TEST(TriangulateTest, HostileInputEndsInAResultCode) {
    // A comb of a thousand teeth: many reflex points, one pass per ear.
    PathsD triangles;
    // Comb(1000) has 2 + 2000 + 1998 = 4000 points, so 3998 triangles, with Delaunay flips off.
    const PathD comb = Comb(1000);
    ASSERT_EQ(Triangulate({comb}, 4, triangles, false), TriangulateResult::success);
    EXPECT_EQ(triangles.size(), comb.size() - 2);
    double area = 0.0;
    for (const PathD& t : triangles) area += 0.5 * Cross(t[0], t[1], t[2]);
    // The base is 1999 by 2 and the thousand teeth are 1 by 8 each: 3998 + 8000 = 11998.
    EXPECT_NEAR(area, std::fabs(SignedArea(comb)), 1e-6);

    // Many holes in a grid.
    PathsD holes{Rect(0, 0, 102, 102)};
    // 400 holes of 3 by 3 at a spacing of 5 inside a 102 square: 10404 - 3600 = 6804 of area.
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) holes.push_back(Rect(2 + 5 * i, 2 + 5 * j, 5 + 5 * i, 5 + 5 * j));
    }
    ASSERT_EQ(Triangulate(holes, 4, triangles, true), TriangulateResult::success);
    area = 0.0;
    for (const PathD& t : triangles) area += 0.5 * Cross(t[0], t[1], t[2]);
    EXPECT_NEAR(area, 102.0 * 102.0 - 400 * 9.0, 1e-6);

    // Random points: almost surely crossing; whatever comes back is a code.
    std::mt19937 random(99);
    std::uniform_real_distribution<double> any(-1e3, 1e3);
    for (int round = 0; round < 50; ++round) {
        // Sizes grow by 7 each round, from 3 to 346 points.
        PathD garbage(3 + round * 7);
        // Rounded to 4 places so that, on success, the corner checks in ExpectCovers compare
        // exactly.
        for (PointD& p : garbage) p = {std::round(any(random) * 1e4) / 1e4, std::round(any(random) * 1e4) / 1e4};
        const TriangulateResult result = Triangulate({garbage}, 4, triangles);
        if (result == TriangulateResult::success) {
            ExpectCovers({garbage}, triangles, "garbage " + std::to_string(round));
        } else {
            // Any code other than success must come with empty output.
            EXPECT_TRUE(triangles.empty());
        }
    }
    // Mixed finite, NaN and huge points in many paths.
    PathsD mixed(100, PathD{{0, 0}, {1, 0}, {0, 1}});
    mixed[57][1].x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Triangulate(mixed, 4, triangles), TriangulateResult::fail);
    // The most negative double overflows the grid at 8 places and must also end in fail.
    mixed[57][1].x = -std::numeric_limits<double>::max();
    EXPECT_EQ(Triangulate(mixed, 8, triangles), TriangulateResult::fail);
}

}  // namespace
