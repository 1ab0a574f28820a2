#pragma once

// CPU references of the model-preparation tests, in double precision: the
// closest point of a mesh by trying every triangle, triangle areas, and small
// meshes with chosen areas.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "Mesh.h"

namespace meshtest {

// The closest point on the triangle (a, b, c) to p, by projecting onto the
// plane and, outside the triangle, onto its three edges.
inline glm::dvec3 ClosestOnSegment(const glm::dvec3& p, const glm::dvec3& a, const glm::dvec3& b) {
    const glm::dvec3 ab = b - a;
    const double lengthSq = glm::dot(ab, ab);
    if (lengthSq <= 0.0) {
        return a;
    }
    const double t = std::clamp(glm::dot(p - a, ab) / lengthSq, 0.0, 1.0);
    return a + t * ab;
}

inline glm::dvec3 ClosestOnTriangle(const glm::dvec3& p, const glm::dvec3& a, const glm::dvec3& b,
                                    const glm::dvec3& c) {
    const glm::dvec3 n = glm::cross(b - a, c - a);
    const double nn = glm::dot(n, n);
    if (nn > 0.0) {
        const glm::dvec3 onPlane = p - n * (glm::dot(p - a, n) / nn);
        // Inside when the point is on the inner side of all three edges.
        const bool inside = glm::dot(glm::cross(b - a, onPlane - a), n) >= 0.0 &&
                            glm::dot(glm::cross(c - b, onPlane - b), n) >= 0.0 &&
                            glm::dot(glm::cross(a - c, onPlane - c), n) >= 0.0;
        if (inside) {
            return onPlane;
        }
    }
    glm::dvec3 best = ClosestOnSegment(p, a, b);
    for (const glm::dvec3& candidate : {ClosestOnSegment(p, b, c), ClosestOnSegment(p, c, a)}) {
        if (glm::dot(candidate - p, candidate - p) < glm::dot(best - p, best - p)) {
            best = candidate;
        }
    }
    return best;
}

// Positions of a mesh after a model matrix, in doubles.
inline std::vector<glm::dvec3> Placed(const Mesh& mesh, const glm::mat4& model) {
    std::vector<glm::dvec3> placed;
    placed.reserve(mesh.positions.size());
    for (const glm::vec4& p : mesh.positions) {
        placed.emplace_back(glm::dvec3(model * glm::vec4(glm::vec3(p), 1.0f)));
    }
    return placed;
}

// The distance from p to the nearest point of the mesh, trying every
// triangle.
inline double DistanceToMesh(const glm::dvec3& p, const std::vector<glm::dvec3>& positions,
                             const std::vector<uint32_t>& indices) {
    double best = std::numeric_limits<double>::max();
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const glm::dvec3 c =
            ClosestOnTriangle(p, positions[indices[t]], positions[indices[t + 1]], positions[indices[t + 2]]);
        best = std::min(best, glm::length(c - p));
    }
    return best;
}

// A right triangle in the plane z = `z` with legs `area` along x and 2 along
// y from `corner` (area `area`); a leg of 0 makes it degenerate.
inline void AddTriangle(Mesh& mesh, const glm::vec3& corner, float area) {
    const auto base = static_cast<uint32_t>(mesh.positions.size());
    mesh.positions.emplace_back(corner, 1.0f);
    mesh.positions.emplace_back(corner + glm::vec3(area, 0.0f, 0.0f), 1.0f);
    mesh.positions.emplace_back(corner + glm::vec3(0.0f, 2.0f, 0.0f), 1.0f);
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2});
}

// Bounds of the positions.
struct Bounds {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{-std::numeric_limits<float>::max()};
};

inline Bounds MeshBounds(const Mesh& mesh) {
    Bounds bounds;
    for (const glm::vec4& p : mesh.positions) {
        bounds.min = glm::min(bounds.min, glm::vec3(p));
        bounds.max = glm::max(bounds.max, glm::vec3(p));
    }
    return bounds;
}

}  // namespace meshtest
