#include "ContourMesh.h"

#include <NqTriangulation/PolygonTriangulator.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

constexpr float kSamePoint = 0.0001f;
constexpr int kDecimalPlaces = 4;
constexpr double kGridScale = 10000.0;  // 10^kDecimalPlaces

std::pair<int64_t, int64_t> GridKey(double x, double y);

// The outline points by their place on the triangulation's grid: one flat
// table with linear probing, sized once, the first point kept for a place.
class GridPoints {
public:
    explicit GridPoints(size_t count) {
        size_t capacity = 16;
        while (capacity < 2 * count) {
            capacity *= 2;
        }
        mSlots.resize(capacity);
        mMask = capacity - 1;
    }

    void Add(const glm::vec2& p) {
        const std::pair<int64_t, int64_t> key = GridKey(p.x, p.y);
        Slot& slot = mSlots[Find(key)];
        if (!slot.used) {
            slot = {key.first, key.second, p, true};
        }
    }

    // The outline point at the grid place of (x, y), else (x, y) as floats.
    glm::vec2 Original(double x, double y) const {
        const Slot& slot = mSlots[Find(GridKey(x, y))];
        return slot.used ? slot.point : glm::vec2(static_cast<float>(x), static_cast<float>(y));
    }

private:
    struct Slot {
        int64_t x = 0;
        int64_t y = 0;
        glm::vec2 point{0.0f};
        bool used = false;
    };

    // The slot of the key, or the empty slot where it would go.
    size_t Find(const std::pair<int64_t, int64_t>& key) const {
        uint64_t h = static_cast<uint64_t>(key.first) * 0x9E3779B97F4A7C15ull ^
                     (static_cast<uint64_t>(key.second) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        h ^= h >> 29;
        for (size_t i = static_cast<size_t>(h) & mMask;; i = (i + 1) & mMask) {
            const Slot& slot = mSlots[i];
            if (!slot.used || (slot.x == key.first && slot.y == key.second)) {
                return i;
            }
        }
    }

    std::vector<Slot> mSlots;
    size_t mMask = 0;
};

bool Triangulate(const Clipper2Lib::PathsD& paths, Clipper2Lib::PathsD& triangles);

bool SamePoint(const glm::vec2& a, const glm::vec2& b) {
    return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

struct Outline {
    std::vector<glm::vec2> points;
    bool isOuter = false;
    // Whether the outline runs round the other way on the triangulation's
    // grid than in floats (a ring thinner than the grid's rounding): the
    // caps follow the grid, so its walls must too.
    bool turnsOnGrid = false;
};

// Whether the signed area of a ring has one sign in floats and the other on
// the triangulation's grid (summed exactly there).
bool TurnsOnGrid(const std::vector<glm::vec2>& ring) {
    double inFloats = 0.0;
    __int128 onGrid = 0;
    const glm::vec2& o = ring.front();
    const std::pair<int64_t, int64_t> go = GridKey(o.x, o.y);
    for (size_t i = 0; i < ring.size(); ++i) {
        const glm::vec2& a = ring[i];
        const glm::vec2& b = ring[(i + 1) % ring.size()];
        inFloats += (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
                    (static_cast<double>(b.x) - o.x) * (static_cast<double>(a.y) - o.y);
        const std::pair<int64_t, int64_t> ga = GridKey(a.x, a.y), gb = GridKey(b.x, b.y);
        onGrid += static_cast<__int128>(ga.first - go.first) * (gb.second - go.second) -
                  static_cast<__int128>(gb.first - go.first) * (ga.second - go.second);
    }
    return (inFloats > 0.0 && onGrid < 0) || (inFloats < 0.0 && onGrid > 0);
}

std::vector<Outline> CollectOutlines(const SourceContours& contours) {
    std::vector<Outline> outlines;
    const size_t pointCount = contours.points.size();
    for (const ContourInfo& info : contours.contours) {
        if (info.firstPoint < 0 || info.firstPoint >= info.endPoint || static_cast<size_t>(info.endPoint) > pointCount) {
            continue;
        }
        Outline outline;
        outline.isOuter = info.isOuter != 0;
        for (int32_t i = info.firstPoint; i < info.endPoint; ++i) {
            const glm::vec2& p = contours.points[static_cast<size_t>(i)];
            if (outline.points.empty() || !SamePoint(outline.points.back(), p)) {
                outline.points.push_back(p);
            }
        }
        if (outline.points.size() >= 2 && SamePoint(outline.points.back(), outline.points.front())) {
            outline.points.pop_back();
        }
        if (outline.points.size() >= 3) {
            outline.turnsOnGrid = TurnsOnGrid(outline.points);
            outlines.push_back(std::move(outline));
        }
    }
    return outlines;
}

// A cap triangle on the outline points it was cut from, in the order the
// triangulation gave it: counter-clockwise on its grid.
using CapTriangle = std::array<glm::vec2, 3>;

std::vector<CapTriangle> CapTriangles(const std::vector<Outline>& outlines) {
    Clipper2Lib::PathsD paths;
    paths.reserve(outlines.size());
    for (const Outline& outline : outlines) {
        Clipper2Lib::PathD path;
        path.reserve(outline.points.size());
        for (const glm::vec2& p : outline.points) {
            path.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
        }
        paths.push_back(std::move(path));
    }
    Clipper2Lib::PathsD grid;
    if (!Triangulate(paths, grid)) {
        return {};
    }
    // Triangle corners come back on the triangulation's decimal grid; each
    // is put back on the outline point it came from, so that the caps meet
    // the walls (built from the same points) without a gap. The winding is
    // decided on the grid, where the triangulation's predicates are exact:
    // a sliver whose corners move back to the outline may turn over in
    // floats, and winding it by its float area would leave its three edges
    // without their opposite in the neighbouring triangles.
    size_t pointCount = 0;
    for (const Outline& outline : outlines) {
        pointCount += outline.points.size();
    }
    GridPoints originals(pointCount);
    for (const Outline& outline : outlines) {
        for (const glm::vec2& p : outline.points) {
            originals.Add(p);
        }
    }
    std::vector<CapTriangle> triangles;
    triangles.reserve(grid.size());
    for (const Clipper2Lib::PathD& t : grid) {
        if (t.size() < 3) {
            continue;
        }
        const double h = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
        if (std::fabs(h) <= 1e-12) {
            continue;
        }
        CapTriangle triangle;
        for (size_t k = 0; k < 3; ++k) {
            triangle[k] = originals.Original(t[k].x, t[k].y);
        }
        if (h < 0.0) {
            std::swap(triangle[1], triangle[2]);
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

std::pair<int64_t, int64_t> GridKey(double x, double y) {
    const auto key = [](double v) {
        const double scaled = v * kGridScale;
        // Only points the triangulation accepted can come back.
        return std::isfinite(scaled) && std::fabs(scaled) < 0x1p62 ? std::llround(scaled) : int64_t{0};
    };
    return {key(x), key(y)};
}

// Once with Delaunay refinement and, when that fails, once without.
bool Triangulate(const Clipper2Lib::PathsD& paths, Clipper2Lib::PathsD& triangles) {
    if (Clipper2Lib::Triangulate(paths, kDecimalPlaces, triangles, true) != Clipper2Lib::TriangulateResult::success) {
        triangles.clear();
        if (Clipper2Lib::Triangulate(paths, kDecimalPlaces, triangles, false) !=
            Clipper2Lib::TriangulateResult::success) {
            triangles.clear();
            return false;
        }
    }
    return true;
}

class MeshWriter {
public:
    MeshWriter(Mesh& mesh, const SourceContours& contours)
        : mMesh(mesh),
          mOrigin(contours.origin),
          mScale(1.0f / std::max(contours.size.x, 1.0f), 1.0f / std::max(contours.size.y, 1.0f)) {}

    uint32_t AddVertex(float x, float y, float z) {
        mMesh.positions.emplace_back(x, y, z, 1.0f);
        return static_cast<uint32_t>(mMesh.positions.size() - 1);
    }

    // Room for `triangles` more triangles of their own three vertices.
    void Reserve(size_t triangles) {
        mMesh.positions.reserve(mMesh.positions.size() + 3 * triangles);
        mMesh.indices.reserve(mMesh.indices.size() + 3 * triangles);
        mMesh.texCoords.reserve(mMesh.texCoords.size() + 3 * triangles);
    }

    // One index entry with the texture coordinate of its corner.
    void AddCorner(uint32_t index) {
        const glm::vec4& p = mMesh.positions[index];
        mMesh.indices.push_back(index);
        mMesh.texCoords.emplace_back((p.x - mOrigin.x) * mScale.x, (p.y - mOrigin.y) * mScale.y, 1.0f, 0.0f);
    }

    void AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
        AddCorner(a);
        AddCorner(b);
        AddCorner(c);
    }

private:
    Mesh& mMesh;
    glm::vec2 mOrigin;
    glm::vec2 mScale;
};

// Every triangle comes counter-clockwise in x and y (y up); kept so when
// `flag`, else reversed, so that the whole cap faces one way.
void AddCap(MeshWriter& writer, const std::vector<CapTriangle>& triangles, float z, bool flag) {
    for (const CapTriangle& t : triangles) {
        const uint32_t k = writer.AddVertex(t[0].x, t[0].y, z);
        writer.AddVertex(t[1].x, t[1].y, z);
        writer.AddVertex(t[2].x, t[2].y, z);
        if (flag) {
            writer.AddTriangle(k, k + 1, k + 2);
        } else {
            writer.AddTriangle(k, k + 2, k + 1);
        }
    }
}

// With caps, an outline that turns on the grid gets its walls wound the other
// way, to meet the caps' edges.
void AddWalls(MeshWriter& writer, const std::vector<Outline>& outlines, float zA, float zB, bool withCaps) {
    for (const Outline& outline : outlines) {
        const bool forward = (zA <= zB) != (withCaps && outline.turnsOnGrid);
        const size_t m = outline.points.size();
        for (size_t i = 0; i < m; ++i) {
            const glm::vec2& qi = outline.points[i];
            const glm::vec2& qj = outline.points[(i + 1) % m];
            if (SamePoint(qi, qj)) {
                continue;
            }
            const uint32_t v0 = writer.AddVertex(qi.x, qi.y, zA);
            const uint32_t v1 = writer.AddVertex(qj.x, qj.y, zA);
            const uint32_t v2 = writer.AddVertex(qj.x, qj.y, zB);
            const uint32_t v3 = writer.AddVertex(qi.x, qi.y, zB);
            if (forward) {
                writer.AddTriangle(v0, v1, v2);
                writer.AddTriangle(v0, v2, v3);
            } else {
                writer.AddTriangle(v0, v2, v1);
                writer.AddTriangle(v0, v3, v2);
            }
        }
    }
}

}  // namespace

Mesh BuildContourMesh(const SourceContours& contours, float zA, float zB, const ContourMeshParts& parts) {
    Mesh mesh;
    const std::vector<Outline> outlines = CollectOutlines(contours);
    if (outlines.empty()) {
        return mesh;
    }
    const std::vector<CapTriangle> triangles = CapTriangles(outlines);
    const bool distinct = std::fabs(zA - zB) > 0.000001f;
    const bool aInFront = zA >= zB;
    MeshWriter writer(mesh, contours);
    size_t wallQuads = 0;
    for (const Outline& outline : outlines) {
        wallQuads += outline.points.size();
    }
    // At most both caps and the walls; a wall quad's four vertices serve two
    // triangles, so reserving six per quad is an overestimate by a third.
    writer.Reserve(2 * triangles.size() + 2 * wallQuads);
    if (!triangles.empty()) {
        if (parts.capA) {
            AddCap(writer, triangles, zA, aInFront);
        }
        if (distinct) {
            if (parts.capB) {
                AddCap(writer, triangles, zB, !aInFront);
            }
            if (parts.walls) {
                AddWalls(writer, outlines, zA, zB, true);
            }
        } else if (!parts.capA && parts.capB) {
            AddCap(writer, triangles, zA, !aInFront);
        }
    } else if (distinct && parts.walls) {
        AddWalls(writer, outlines, zA, zB, false);
    }
    return mesh;
}
