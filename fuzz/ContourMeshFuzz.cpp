// Outlines as the tracer or a hostile layer could give them, into the
// polygon triangulator and the contour mesh. The bytes are points of 16-bit
// whole coordinates (four bytes each); a point whose x is -32768 starts the
// next outline, its y's low bits choose the mesh's depth and switches.
//
// The triangulator never throws; when it succeeds, its triangles are wound
// counter-clockwise, made of input points, and cover exactly the even-odd
// area of the outlines, measured by a sweep that needs no nesting of outlines
// (outlines may touch, and spikes running back along themselves, which the
// triangulator drops, cover nothing). The mesh never throws, and its indices
// and texture coordinates stay consistent.

#include "FuzzSupport.h"

#include <ContourMesh.h>

#include <NqTriangulation/PolygonTriangulator.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

using Ring = std::vector<std::pair<int64_t, int64_t>>;

// Twice the signed area.
int64_t DoubleArea(const Ring& ring) {
    int64_t sum = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto& a = ring[i];
        const auto& b = ring[(i + 1) % ring.size()];
        sum += a.first * b.second - b.first * a.second;
    }
    return sum;
}

// One edge of an outline that is not horizontal, lower end first.
struct Edge {
    long double x0, y0, x1, y1;
    long double XAt(long double y) const { return x0 + (x1 - x0) * (y - y0) / (y1 - y0); }
};

// Twice the even-odd area of the edges over [lo, hi], where no edge ends
// strictly inside: in a band where the edges keep their left-to-right order,
// the covered width at a height is the alternating sum of the edges' sorted
// positions, and it changes linearly, so each band is a sum of trapezoids.
// Where edges cross, the band is cut at the crossings' heights first. Edges
// that coincide (a spike running back along itself, outlines sharing an
// edge) cancel in the alternating sum wherever they sort.
long double BandDoubleArea(const std::vector<const Edge*>& edges, long double lo, long double hi) {
    const auto sortedAt = [&](long double y) {
        std::vector<const Edge*> order = edges;
        std::sort(order.begin(), order.end(), [y](const Edge* a, const Edge* b) { return a->XAt(y) < b->XAt(y); });
        return order;
    };
    // The edges in `order` keep it over [a, b].
    const auto trapezoids = [](long double a, long double b, const std::vector<const Edge*>& order) {
        long double width = 0.0L;
        for (size_t i = 0; i < order.size(); ++i) {
            width += (i % 2 == 0 ? -1.0L : 1.0L) * (order[i]->XAt(a) + order[i]->XAt(b));
        }
        return width * (b - a);
    };
    const std::vector<const Edge*> order = sortedAt((lo + hi) / 2.0L);
    bool ordered = true;
    for (size_t i = 1; i < order.size() && ordered; ++i) {
        ordered = order[i - 1]->XAt(lo) <= order[i]->XAt(lo) && order[i - 1]->XAt(hi) <= order[i]->XAt(hi);
    }
    if (ordered) {
        return trapezoids(lo, hi, order);
    }
    std::vector<long double> cuts{lo, hi};
    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const long double below = edges[i]->XAt(lo) - edges[j]->XAt(lo);
            const long double above = edges[i]->XAt(hi) - edges[j]->XAt(hi);
            if ((below < 0.0L && above > 0.0L) || (below > 0.0L && above < 0.0L)) {
                cuts.push_back(lo + (hi - lo) * below / (below - above));
            }
        }
    }
    std::sort(cuts.begin(), cuts.end());
    long double total = 0.0L;
    for (size_t i = 1; i < cuts.size(); ++i) {
        total += trapezoids(cuts[i - 1], cuts[i], sortedAt((cuts[i - 1] + cuts[i]) / 2.0L));
    }
    return total;
}

// Twice the even-odd area of the outlines, swept in bands between the
// heights of their corners. It needs no nesting of outlines, so outlines
// that touch, spikes and outlines that cross are all measured as drawn.
long double DoubleEvenOddArea(const std::vector<Ring>& rings) {
    std::vector<Edge> edges;
    std::vector<int64_t> heights;
    for (const Ring& ring : rings) {
        for (size_t i = 0; i < ring.size(); ++i) {
            auto a = ring[i];
            auto b = ring[(i + 1) % ring.size()];
            heights.push_back(a.second);
            if (a.second == b.second) {
                continue;
            }
            if (a.second > b.second) {
                std::swap(a, b);
            }
            edges.push_back({static_cast<long double>(a.first), static_cast<long double>(a.second),
                             static_cast<long double>(b.first), static_cast<long double>(b.second)});
        }
    }
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    long double total = 0.0L;
    for (size_t i = 1; i < heights.size(); ++i) {
        const auto lo = static_cast<long double>(heights[i - 1]);
        const auto hi = static_cast<long double>(heights[i]);
        std::vector<const Edge*> band;
        for (const Edge& edge : edges) {
            if (edge.y0 <= lo && hi <= edge.y1) {
                band.push_back(&edge);
            }
        }
        total += BandDoubleArea(band, lo, hi);
    }
    return total;
}

void CheckTriangulation(const std::vector<Ring>& rings) {
    Clipper2Lib::PathsD paths;
    std::set<std::pair<int64_t, int64_t>> points;
    for (const Ring& ring : rings) {
        Clipper2Lib::PathD path;
        for (const auto& p : ring) {
            path.push_back({static_cast<double>(p.first), static_cast<double>(p.second)});
            points.insert(p);
        }
        paths.push_back(std::move(path));
    }
    Clipper2Lib::PathsD triangles;
    const Clipper2Lib::TriangulateResult result = Clipper2Lib::Triangulate(paths, 0, triangles, true);
    if (result != Clipper2Lib::TriangulateResult::success) {
        NQ_FUZZ_CHECK(triangles.empty(), "a failed triangulation left triangles");
        return;
    }
    int64_t total = 0;
    for (const Clipper2Lib::PathD& t : triangles) {
        NQ_FUZZ_CHECK(t.size() == 3);
        Ring corners;
        for (const Clipper2Lib::PointD& p : t) {
            const std::pair<int64_t, int64_t> corner{static_cast<int64_t>(p.x), static_cast<int64_t>(p.y)};
            NQ_FUZZ_CHECK(static_cast<double>(corner.first) == p.x && static_cast<double>(corner.second) == p.y);
            NQ_FUZZ_CHECK(points.count(corner) == 1, "corner (%f, %f) is no input point", p.x, p.y);
            corners.push_back(corner);
        }
        const int64_t area = DoubleArea(corners);
        NQ_FUZZ_CHECK(area > 0, "a triangle is not counter-clockwise");
        total += area;
    }
    // The triangles' area is a whole number of half units; the sweep's
    // rounding stays far below half a unit at these coordinates.
    const long double expected = DoubleEvenOddArea(rings);
    NQ_FUZZ_CHECK(std::fabs(static_cast<long double>(total) - expected) < 0.5L, "triangles cover %lld, the outlines %.3Lf",
                  static_cast<long long>(total), expected);
}

void CheckMesh(const std::vector<Ring>& rings, uint16_t choice) {
    SourceContours contours;
    for (const Ring& ring : rings) {
        ContourInfo info;
        info.firstPoint = static_cast<int32_t>(contours.points.size());
        for (const auto& p : ring) {
            contours.points.emplace_back(static_cast<float>(p.first), static_cast<float>(p.second));
        }
        contours.points.push_back(contours.points[static_cast<size_t>(info.firstPoint)]);
        info.pointCount = static_cast<int32_t>(ring.size() + 1);
        info.endPoint = info.firstPoint + info.pointCount;
        info.isOuter = DoubleArea(ring) > 0 ? 1 : 0;
        contours.contours.push_back(info);
    }
    contours.size = glm::vec2(256.0f, 128.0f);
    const float zB = static_cast<float>(choice & 7) - 3.0f;
    const ContourMeshParts parts{(choice & 8) != 0, (choice & 16) != 0, (choice & 32) != 0};
    const Mesh mesh = BuildContourMesh(contours, 0.0f, zB, parts);
    NQ_FUZZ_CHECK(mesh.indices.size() % 3 == 0);
    NQ_FUZZ_CHECK(mesh.texCoords.size() == mesh.indices.size());
    for (const uint32_t index : mesh.indices) {
        NQ_FUZZ_CHECK(index < mesh.positions.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Ring> rings(1);
    uint16_t choice = 0x3F;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        int16_t x, y;
        std::memcpy(&x, data + i, 2);
        std::memcpy(&y, data + i + 2, 2);
        if (x == INT16_MIN) {
            choice = static_cast<uint16_t>(y);
            rings.emplace_back();
            continue;
        }
        rings.back().emplace_back(x, y);
    }
    std::erase_if(rings, [](const Ring& ring) { return ring.empty(); });
    CheckTriangulation(rings);
    CheckMesh(rings, choice);
    return 0;
}
