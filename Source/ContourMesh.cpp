/*
 * Builds an extruded mesh from 2-D contours, lying between depths zA and zB. CollectOutlines
 * cleans each contour into an outline. CapTriangles triangulates all outlines in one Clipper2 call
 * and puts the corners back on the original points. AddCap and AddWalls then write triangles
 * through MeshWriter, which appends fresh vertices for every triangle (none are shared) and gives
 * each index a texture coordinate scaled to the contours' box. BuildContourMesh chooses the caps
 * and walls from ContourMeshParts and from whether the two depths differ.
 */
#include "ContourMesh.h"

#include <NqTriangulation/PolygonTriangulator.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace {

// Per-axis tolerance, in contour units, below which two points count as one.
constexpr float kSamePoint = 0.0001f;
constexpr int kDecimalPlaces = 4;
// It must stay equal to 10^kDecimalPlaces, so that GridKey rounds onto the same grid the
// triangulation uses.
constexpr double kGridScale = 10000.0;  // 10^kDecimalPlaces

std::pair<int64_t, int64_t> GridKey(double x, double y);
bool Triangulate(const Clipper2Lib::PathsD& paths, Clipper2Lib::PathsD& triangles);

bool SamePoint(const glm::vec2& a, const glm::vec2& b) {
    return std::fabs(a.x - b.x) <= kSamePoint && std::fabs(a.y - b.y) <= kSamePoint;
}

struct Outline {
    std::vector<glm::vec2> points;
    bool isOuter = false;
};

// Skips contours whose range is invalid (negative start, empty, or end past the point array;
// endPoint is exclusive). It drops repeated neighbours and a closing point equal to the first, and
// keeps only outlines with at least 3 points: A, A, B, C, A becomes A, B, C.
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
            outlines.push_back(std::move(outline));
        }
    }
    return outlines;
}

// Returns no triangles when both triangulation attempts fail; the caller then builds walls only.
Clipper2Lib::PathsD CapTriangles(const std::vector<Outline>& outlines) {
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
    Clipper2Lib::PathsD triangles;
    if (!Triangulate(paths, triangles)) {
        return triangles;
    }
    // Triangle corners come back on the triangulation's decimal grid; each
    // is put back on the outline point it came from, so that the caps meet
    // the walls (built from the same points) without a gap.
    std::map<std::pair<int64_t, int64_t>, glm::vec2> originals;
    for (const Outline& outline : outlines) {
        for (const glm::vec2& p : outline.points) {
            // emplace keeps the first point of each grid cell, so outline points closer than the
            // grid step all map back to the first one.
            originals.emplace(GridKey(p.x, p.y), p);
        }
    }
    for (Clipper2Lib::PathD& triangle : triangles) {
        for (Clipper2Lib::PointD& corner : triangle) {
            // A corner with no outline point in its cell, such as a point the triangulation added,
            // keeps its rounded position.
            const auto found = originals.find(GridKey(corner.x, corner.y));
            if (found != originals.end()) {
                corner = {static_cast<double>(found->second.x), static_cast<double>(found->second.y)};
            }
        }
    }
    return triangles;
}

// Rounds each coordinate to the nearest 1/10000; for example (0.00004, 2.5) gives (0, 25000). A
// non-finite value or one too large for llround maps to 0 instead.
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
        // A failed attempt may leave partial output, so it is cleared before the retry and again
        // on the final failure.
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
    // Sizes below 1, including 0, are clamped to 1 to avoid dividing by zero. With origin (10, 20)
    // and size (200, 100), the point (110, 70) gets the texture coordinate (0.5, 0.5).
    MeshWriter(Mesh& mesh, const SourceContours& contours)
        : mMesh(mesh),
          mOrigin(contours.origin),
          mScale(1.0f / std::max(contours.size.x, 1.0f), 1.0f / std::max(contours.size.y, 1.0f)) {}

    // Every call appends a new vertex with w = 1 and returns its index, so consecutive calls
    // return consecutive indices.
    uint32_t AddVertex(float x, float y, float z) {
        mMesh.positions.emplace_back(x, y, z, 1.0f);
        return static_cast<uint32_t>(mMesh.positions.size() - 1);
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

// Triangles whose signed area h > 0 are wound as given when `flag`, else
// reversed, so that the whole cap faces one way.
void AddCap(MeshWriter& writer, const Clipper2Lib::PathsD& triangles, float z, bool flag) {
    for (const Clipper2Lib::PathD& t : triangles) {
        if (t.size() < 3) {
            continue;
        }
        // h is twice the signed area. For (0,0), (1,0), (0,1) it is 1*1 - 0*0 = 1 > 0.
        // Near-degenerate triangles with |h| at most 1e-12 are dropped.
        const double h = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
        if (std::fabs(h) <= 1e-12) {
            continue;
        }
        // The three vertices are appended back to back, so they are k, k + 1 and k + 2.
        const uint32_t k = writer.AddVertex(static_cast<float>(t[0].x), static_cast<float>(t[0].y), z);
        writer.AddVertex(static_cast<float>(t[1].x), static_cast<float>(t[1].y), z);
        writer.AddVertex(static_cast<float>(t[2].x), static_cast<float>(t[2].y), z);
        if ((h > 0.0) == flag) {
            writer.AddTriangle(k, k + 1, k + 2);
        } else {
            writer.AddTriangle(k, k + 2, k + 1);
        }
    }
}

// Each edge, including the closing edge from the last point to the first, becomes a quad of four
// new vertices split into two triangles. The winding is reversed when zA > zB, so it follows the
// order of the depths.
void AddWalls(MeshWriter& writer, const std::vector<Outline>& outlines, float zA, float zB) {
    for (const Outline& outline : outlines) {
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
            if (zA <= zB) {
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

// Returns an empty mesh when no outline survives. When the depths differ by at most 1e-6, only one
// cap is written at zA: cap A if requested, otherwise cap B with B's winding. With zA = 0 and zB =
// 5, aInFront is false, so cap A is wound with flag false and cap B with true. When the
// triangulation fails, only walls can be written.
Mesh BuildContourMesh(const SourceContours& contours, float zA, float zB, const ContourMeshParts& parts) {
    Mesh mesh;
    const std::vector<Outline> outlines = CollectOutlines(contours);
    if (outlines.empty()) {
        return mesh;
    }
    const Clipper2Lib::PathsD triangles = CapTriangles(outlines);
    const bool distinct = std::fabs(zA - zB) > 0.000001f;
    const bool aInFront = zA >= zB;
    MeshWriter writer(mesh, contours);
    if (!triangles.empty()) {
        if (parts.capA) {
            AddCap(writer, triangles, zA, aInFront);
        }
        if (distinct) {
            if (parts.capB) {
                AddCap(writer, triangles, zB, !aInFront);
            }
            if (parts.walls) {
                AddWalls(writer, outlines, zA, zB);
            }
        } else if (!parts.capA && parts.capB) {
            AddCap(writer, triangles, zA, !aInFront);
        }
    } else if (distinct && parts.walls) {
        AddWalls(writer, outlines, zA, zB);
    }
    return mesh;
}
