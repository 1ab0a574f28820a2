// Outlines as the tracer or a hostile layer could give them, into the
// polygon triangulator and the contour mesh. The bytes are points of 16-bit
// whole coordinates (four bytes each); a point whose x is -32768 starts the
// next outline, its y's low bits choose the mesh's depth and switches.
//
// The triangulator never throws; when it succeeds, its triangles are wound
// counter-clockwise, made of input points, and cover exactly the even-odd
// area of the outlines (all checked in whole numbers, wherever the nesting of
// outlines that touch can be told from a point on no other outline). The mesh
// never throws, and its indices and texture coordinates stay consistent.

#include "FuzzSupport.h"

#include <ContourMesh.h>

#include <NqTriangulation/PolygonTriangulator.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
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

// p lies on an edge of the ring.
bool OnBoundary(const std::pair<int64_t, int64_t>& p, const Ring& ring) {
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto& a = ring[j];
        const auto& b = ring[i];
        const int64_t cross = (b.first - a.first) * (p.second - a.second) - (b.second - a.second) * (p.first - a.first);
        if (cross == 0 && std::min(a.first, b.first) <= p.first && p.first <= std::max(a.first, b.first) &&
            std::min(a.second, b.second) <= p.second && p.second <= std::max(a.second, b.second)) {
            return true;
        }
    }
    return false;
}

// p, which lies on no edge of the ring, is inside it (even-odd).
bool Inside(const std::pair<int64_t, int64_t>& p, const Ring& ring) {
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const auto& a = ring[j];
        const auto& b = ring[i];
        if ((a.second > p.second) != (b.second > p.second)) {
            const int64_t cross = (b.first - a.first) * (p.second - a.second) - (b.second - a.second) * (p.first - a.first);
            if (b.second > a.second ? cross > 0 : cross < 0) {
                inside = !inside;
            }
        }
    }
    return inside;
}

Ring Doubled(const Ring& ring) {
    Ring doubled;
    for (const auto& p : ring) {
        doubled.emplace_back(2 * p.first, 2 * p.second);
    }
    return doubled;
}

// Twice the even-odd area: rings without area enclose nothing and are left
// out, the others count with the sign of their nesting depth. Rings of a
// successful triangulation do not cross, but they may touch: a ring's depth
// is decided at one of its corners or edge midpoints that lies on no other
// ring (in doubled coordinates, so midpoints stay whole). None when every
// such point of a ring lies on another ring.
std::optional<int64_t> DoubleEvenOddArea(const std::vector<Ring>& rings) {
    std::vector<Ring> real;
    for (const Ring& ring : rings) {
        if (DoubleArea(ring) != 0) {
            real.push_back(Doubled(ring));
        }
    }
    int64_t total = 0;
    for (const Ring& ring : real) {
        std::optional<std::pair<int64_t, int64_t>> probe;
        for (size_t i = 0; i < ring.size() && !probe; ++i) {
            const auto& a = ring[i];
            const auto& b = ring[(i + 1) % ring.size()];
            const std::pair<int64_t, int64_t> midpoint{(a.first + b.first) / 2, (a.second + b.second) / 2};
            for (const auto& candidate : {a, midpoint}) {
                if (std::none_of(real.begin(), real.end(), [&](const Ring& other) {
                        return &other != &ring && OnBoundary(candidate, other);
                    })) {
                    probe = candidate;
                    break;
                }
            }
        }
        if (!probe) {
            return std::nullopt;
        }
        int depth = 0;
        for (const Ring& other : real) {
            depth += &other != &ring && Inside(*probe, other) ? 1 : 0;
        }
        const int64_t area = DoubleArea(ring) / 4;
        total += (depth % 2 == 0 ? 1 : -1) * (area < 0 ? -area : area);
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
    if (const std::optional<int64_t> expected = DoubleEvenOddArea(rings)) {
        NQ_FUZZ_CHECK(total == *expected, "triangles cover %lld, the outlines %lld", static_cast<long long>(total),
                      static_cast<long long>(*expected));
    }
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
