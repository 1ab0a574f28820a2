#pragma once

// CPU reference of the GPU bounding boxes and hierarchy, written in the same
// float arithmetic as the kernels so that results compare exactly. The
// hierarchy is built top down (each range split where adjacent keys share
// the shortest prefix), independently of the per-node search the GPU does.

#include <PluginBase/RenderUtils/BoundingVolumeRecords.h>

#include <array>
#include <ostream>
#include <cstdint>
#include <vector>

namespace lbvhtest {

// An indexed mesh with positions in the first three floats of each vertex.
struct Mesh {
    std::vector<uint32_t> indexes;
    // strideFloats floats per vertex.
    std::vector<float> vertexes;
    int32_t strideFloats = 3;

    int32_t TriangleCount() const { return static_cast<int32_t>(indexes.size() / 3); }
    int32_t StrideBytes() const { return strideFloats * 4; }
    std::array<float, 3> Position(uint32_t vertex) const;
};

// `triangles` triangles of independent random vertices in [-range, range];
// the floats past the position hold `filler`.
Mesh RandomMesh(int32_t triangles, uint32_t seed, int32_t strideFloats = 3, float range = 10.0f,
                float filler = 0.0f);
// Every triangle is the same one, translated by nothing: one centroid.
Mesh EqualCentroidsMesh(int32_t triangles);
// Eight small triangles at the corners of a cube: Morton codes that split
// evenly into a balanced tree of depth 3.
Mesh CubeCornersMesh();

AABBMinMax TriangleBox(const Mesh& mesh, int32_t triangle);
std::vector<AABBMinMax> TriangleBoxes(const Mesh& mesh);
AABBMinMax Union(const AABBMinMax& a, const AABBMinMax& b);
AABBMinMax UnionOf(const std::vector<AABBMinMax>& boxes, size_t first, size_t count);

std::array<float, 4> Centroid(const Mesh& mesh, int32_t triangle);
uint32_t MortonCode(const std::array<float, 4>& centroid, const AABBMinMax& meshBox);
std::vector<uint32_t> MortonCodes(const Mesh& mesh);

// Triangle indexes in ascending code order, equal codes by triangle index.
std::vector<uint32_t> SortedOrder(const std::vector<uint32_t>& codes);

// Nodes with links and leaf primitives; internal bounds left (0, 0, 0, 1).
std::vector<LBVHNode> BuildLinks(const std::vector<uint32_t>& sortedCodes, const std::vector<uint32_t>& order,
                                 const std::vector<AABBMinMax>& triangleBoxes);
// Internal bounds as unions of their children, bottom up.
void FillBounds(std::vector<LBVHNode>& nodes, int32_t leafCount);
// Depth of each internal node (root 0).
std::vector<uint32_t> InternalDepths(const std::vector<LBVHNode>& nodes, int32_t leafCount);

// The whole hierarchy of a mesh.
std::vector<LBVHNode> BuildHierarchy(const Mesh& mesh);

}  // namespace lbvhtest

// Exact comparison of GPU records, with readable failures.
bool operator==(const AABBMinMax& a, const AABBMinMax& b);
bool operator==(const LBVHNode& a, const LBVHNode& b);
void PrintTo(const AABBMinMax& box, std::ostream* out);
void PrintTo(const LBVHNode& node, std::ostream* out);
