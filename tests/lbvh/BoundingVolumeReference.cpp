/*
 * Builds the CPU expectations for the GPU bounds and hierarchy passes: test meshes, per-triangle
 * boxes and centroids, 30-bit Morton codes over the mesh box, a stable code order, and a linked
 * tree whose internal bounds are filled afterwards. BuildHierarchy chains these as codes,
 * SortedOrder, BuildLinks, FillBounds. FillBounds and InternalDepths follow parent and child
 * links, so BuildLinks must run first. All nodes share one array: leaves at [0, n) in sorted code
 * order, internal node i at n + i, and the root at n. The equality operators and PrintTo overloads
 * let gtest compare GPU read-backs exactly, by float ==, and print them field by field.
 */
#include "BoundingVolumeReference.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <random>
#include <string>
#include <stdexcept>
#include <utility>

namespace lbvhtest {

namespace {

// The largest finite float, used by UnionOf to start from an inverted box.
constexpr float kFloatMax = 3.402823466e+38f;

// Length of the common prefix of sorted keys i and j, equal codes told
// apart by their positions; -1 outside the keys.
int32_t Delta(const std::vector<uint32_t>& codes, int64_t i, int64_t j) {
    const auto n = static_cast<int64_t>(codes.size());
    // Only j is range-checked; BuildLinks only ever passes i below n.
    if (j < 0 || j >= n) {
        return -1;
    }
    const uint32_t a = codes[static_cast<size_t>(i)];
    const uint32_t b = codes[static_cast<size_t>(j)];
    // Distinct codes give the leading bits their XOR shares, at most 31. Equal codes give 32 plus
    // the shared bits of their positions, so adjacent keys never tie. Example: codes 1 and 2 give
    // countl_zero(3) = 30; equal codes at positions 2 and 3 give 32 + countl_zero(1) = 63.
    if (a != b) {
        return std::countl_zero(a ^ b);
    }
    return 32 + std::countl_zero(static_cast<uint32_t>(i) ^ static_cast<uint32_t>(j));
}

// Internal nodes keep these (0, 0, 0, 1) bounds until FillBounds, and the GPU tests upload them in
// that state.
LBVHNode EmptyNode() {
    return {{0, 0, 0, 1}, {0, 0, 0, 1}, kLBVHNullIndex, kLBVHNullIndex, kLBVHNullIndex, kLBVHNullIndex};
}

}  // namespace

std::array<float, 3> Mesh::Position(uint32_t vertex) const {
    // at() turns a vertex index past the data into std::out_of_range instead of a stray read.
    const size_t base = static_cast<size_t>(vertex) * static_cast<size_t>(strideFloats);
    return {vertexes.at(base), vertexes.at(base + 1), vertexes.at(base + 2)};
}

Mesh RandomMesh(int32_t triangles, uint32_t seed, int32_t strideFloats, float range, float filler) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-range, range);
    Mesh mesh;
    mesh.strideFloats = strideFloats;
    const auto vertexCount = static_cast<uint32_t>(triangles) * 3;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        for (int32_t f = 0; f < strideFloats; ++f) {
            // Filler floats draw no random numbers, so with the same engine a seed gives the same
            // positions at any stride of three or more.
            mesh.vertexes.push_back(f < 3 ? coordinate(random) : filler);
        }
    }
    // Vertices shuffled, so triangles do not read consecutive vertices.
    mesh.indexes.resize(vertexCount);
    std::iota(mesh.indexes.begin(), mesh.indexes.end(), 0u);
    // The indexes are a permutation of all vertices, so each vertex is used by exactly one
    // triangle corner.
    std::shuffle(mesh.indexes.begin(), mesh.indexes.end(), random);
    return mesh;
}

Mesh EqualCentroidsMesh(int32_t triangles) {
    Mesh mesh;
    // The triangle has zero z extent, which MortonCode clamps to 1e-6. Every triangle gets the
    // same code, so only the position part of Delta shapes the tree.
    mesh.vertexes = {-1.0f, 0.0f, 2.0f, 1.0f, 0.5f, 2.0f, 0.0f, -0.5f, 2.0f};
    for (int32_t t = 0; t < triangles; ++t) {
        // Alternating vertex order: same centroid and box, different indexes.
        mesh.indexes.insert(mesh.indexes.end(), t % 2 == 0 ? std::initializer_list<uint32_t>{0, 1, 2}
                                                           : std::initializer_list<uint32_t>{2, 0, 1});
    }
    return mesh;
}

Mesh CubeCornersMesh() {
    Mesh mesh;
    // Corners in an order unrelated to their codes.
    const int corners[8][3] = {{1, 1, 1}, {0, 0, 0}, {1, 0, 1}, {0, 1, 0},
                               {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 0}};
    uint32_t vertex = 0;
    for (const auto& corner : corners) {
        // Worked x axis: the mesh box runs from -0.5 to 8.5, so centroid x 0 quantises to 0.5 / 9
        // * 1024 → 56 and x 8 to 967. Bit 9 is 0 versus 1, and y (30, 993) and z (20, 983) behave
        // the same way, so each corner's top three code bits are its z, y and x.
        const float x = corner[0] * 8.0f;
        const float y = corner[1] * 8.0f;
        const float z = corner[2] * 8.0f;
        const float triangle[9] = {x - 0.5f, y, z, x + 0.5f, y + 0.25f, z, x, y - 0.25f, z + 0.5f};
        mesh.vertexes.insert(mesh.vertexes.end(), std::begin(triangle), std::end(triangle));
        mesh.indexes.insert(mesh.indexes.end(), {vertex, vertex + 1, vertex + 2});
        vertex += 3;
    }
    return mesh;
}

AABBMinMax TriangleBox(const Mesh& mesh, int32_t triangle) {
    const auto t = static_cast<size_t>(triangle);
    const auto p0 = mesh.Position(mesh.indexes[3 * t]);
    const auto p1 = mesh.Position(mesh.indexes[3 * t + 1]);
    const auto p2 = mesh.Position(mesh.indexes[3 * t + 2]);
    AABBMinMax box{};
    for (int a = 0; a < 3; ++a) {
        box.mMinPos[a] = std::min(p0[a], std::min(p1[a], p2[a]));
        box.mMaxPos[a] = std::max(p0[a], std::max(p1[a], p2[a]));
    }
    // w is 1 in every box built here, matching the GPU records compared against.
    box.mMinPos[3] = 1.0f;
    box.mMaxPos[3] = 1.0f;
    return box;
}

std::vector<AABBMinMax> TriangleBoxes(const Mesh& mesh) {
    std::vector<AABBMinMax> boxes;
    for (int32_t t = 0; t < mesh.TriangleCount(); ++t) {
        boxes.push_back(TriangleBox(mesh, t));
    }
    return boxes;
}

AABBMinMax Union(const AABBMinMax& a, const AABBMinMax& b) {
    AABBMinMax box{};
    for (int i = 0; i < 3; ++i) {
        box.mMinPos[i] = std::min(a.mMinPos[i], b.mMinPos[i]);
        box.mMaxPos[i] = std::max(a.mMaxPos[i], b.mMaxPos[i]);
    }
    box.mMinPos[3] = 1.0f;
    box.mMaxPos[3] = 1.0f;
    return box;
}

AABBMinMax UnionOf(const std::vector<AABBMinMax>& boxes, size_t first, size_t count) {
    // The box starts inverted, so a zero count returns min +kFloatMax and max -kFloatMax, and the
    // first Union simply takes the first box. The loop also stops at the vector's end when first +
    // count runs past it.
    AABBMinMax box = {{kFloatMax, kFloatMax, kFloatMax, 1.0f}, {-kFloatMax, -kFloatMax, -kFloatMax, 1.0f}};
    for (size_t i = first; i < first + count && i < boxes.size(); ++i) {
        box = Union(box, boxes[i]);
    }
    return box;
}

std::array<float, 4> Centroid(const Mesh& mesh, int32_t triangle) {
    const auto t = static_cast<size_t>(triangle);
    const auto p0 = mesh.Position(mesh.indexes[3 * t]);
    const auto p1 = mesh.Position(mesh.indexes[3 * t + 1]);
    const auto p2 = mesh.Position(mesh.indexes[3 * t + 2]);
    const float third = 1.0f / 3.0f;
    std::array<float, 4> centroid{0, 0, 0, 1.0f};
    for (int a = 0; a < 3; ++a) {
        // This grouping and the multiply by a third are kept as written: regrouping the sum or
        // dividing by 3 can change the last bit and break exact comparison with the device.
        const float sum = (p1[a] + p0[a]) + p2[a];
        centroid[a] = sum * third;
    }
    return centroid;
}

uint32_t MortonCode(const std::array<float, 4>& centroid, const AABBMinMax& meshBox) {
    uint32_t q[3];
    for (int a = 0; a < 3; ++a) {
        // A flat axis would divide by zero, so the extent is at least 1e-6.
        const float extent = std::max(meshBox.mMaxPos[a] - meshBox.mMinPos[a], 1e-6f);
        const float normalised = (centroid[a] - meshBox.mMinPos[a]) / extent;
        // A centroid on the box maximum gives 1024, which is clamped to 1023, so each axis fits in
        // 10 bits.
        const float scaled = std::clamp(normalised * 1024.0f, 0.0f, 1023.0f);
        q[a] = static_cast<uint32_t>(scaled);
    }
    uint32_t code = 0;
    for (int bit = 0; bit < 10; ++bit) {
        for (int a = 0; a < 3; ++a) {
            // Bit b of axis a lands at bit 3b + a, with x lowest in each triple; the top two bits
            // stay 0. Example: q = (2, 0, 1) sets bit 3 from x and bit 2 from z, giving 12.
            code |= ((q[a] >> bit) & 1u) << (3 * bit + a);
        }
    }
    return code;
}

std::vector<uint32_t> MortonCodes(const Mesh& mesh) {
    const auto boxes = TriangleBoxes(mesh);
    // The mesh box is the union of triangle boxes, so it covers only referenced vertices.
    const AABBMinMax meshBox = UnionOf(boxes, 0, boxes.size());
    std::vector<uint32_t> codes;
    for (int32_t t = 0; t < mesh.TriangleCount(); ++t) {
        codes.push_back(MortonCode(Centroid(mesh, t), meshBox));
    }
    return codes;
}

std::vector<uint32_t> SortedOrder(const std::vector<uint32_t>& codes) {
    std::vector<uint32_t> order(codes.size());
    std::iota(order.begin(), order.end(), 0u);
    // The sort is stable, so equal codes keep ascending triangle order, which Delta's position
    // tiebreak relies on.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return codes[a] < codes[b]; });
    return order;
}

std::vector<LBVHNode> BuildLinks(const std::vector<uint32_t>& sortedCodes, const std::vector<uint32_t>& order,
                                 const std::vector<AABBMinMax>& triangleBoxes) {
    const auto n = static_cast<uint32_t>(sortedCodes.size());
    if (n == 0) {
        return {};
    }
    // For n leaves the array holds 2n - 1 nodes. One leaf gives a single node with no internal
    // nodes and nothing on the stack.
    std::vector<LBVHNode> nodes(2 * n - 1, EmptyNode());
    for (uint32_t k = 0; k < n; ++k) {
        // Leaf k takes the box and index of triangle order[k]; at() throws if the boxes and order
        // disagree in size.
        const AABBMinMax& box = triangleBoxes.at(order[k]);
        nodes[k].mBoundsMin = box.mMinPos;
        nodes[k].mBoundsMax = box.mMaxPos;
        nodes[k].mPrimitiveIndex = order[k];
    }
    // Internal node i covering [first, last]: split where the adjacent keys
    // share the shortest prefix (one place, as keys are made distinct).
    struct Range {
        uint32_t internal;
        uint32_t first;
        uint32_t last;
    };
    std::vector<Range> pending;
    if (n > 1) {
        pending.push_back({0, 0, n - 1});
    }
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        // The strict < keeps the first of equal minima, so the split is the leftmost shortest
        // prefix.
        uint32_t split = range.first;
        int32_t shortest = Delta(sortedCodes, range.first, range.first + 1);
        for (uint32_t k = range.first + 1; k < range.last; ++k) {
            const int32_t delta = Delta(sortedCodes, k, k + 1);
            if (delta < shortest) {
                shortest = delta;
                split = k;
            }
        }
        const uint32_t self = n + range.internal;
        // A one-key side is that leaf itself; otherwise the left side is internal node split and
        // the right side internal node split + 1. Example: codes 1, 2, 3 give Delta 30 then 31, so
        // the split is 0: leaf 0 on the left, internal 1 (node 4) on the right over keys 1 and 2.
        const uint32_t left = range.first == split ? split : n + split;
        const uint32_t right = range.last == split + 1 ? split + 1 : n + split + 1;
        nodes[self].mChildL = left;
        nodes[self].mChildR = right;
        nodes[left].mParent = self;
        nodes[right].mParent = self;
        // Only internal children are pushed, and an explicit stack keeps deep, unbalanced trees
        // off the call stack.
        if (left >= n) {
            pending.push_back({split, range.first, split});
        }
        if (right >= n) {
            pending.push_back({split + 1, split + 1, range.last});
        }
    }
    return nodes;
}

std::vector<uint32_t> InternalDepths(const std::vector<LBVHNode>& nodes, int32_t leafCount) {
    std::vector<uint32_t> depths;
    for (size_t node = static_cast<size_t>(leafCount); node < nodes.size(); ++node) {
        uint32_t depth = 0;
        // The root's null parent ends the walk at depth 0.
        for (uint32_t up = nodes[node].mParent; up != kLBVHNullIndex; up = nodes.at(up).mParent) {
            // A depth beyond the node count can only come from a parent cycle, which would
            // otherwise loop forever.
            if (++depth > nodes.size()) {
                throw std::logic_error("parent links form a cycle");
            }
        }
        depths.push_back(depth);
    }
    return depths;
}

void FillBounds(std::vector<LBVHNode>& nodes, int32_t leafCount) {
    const auto depths = InternalDepths(nodes, leafCount);
    std::vector<uint32_t> internal(depths.size());
    std::iota(internal.begin(), internal.end(), static_cast<uint32_t>(leafCount));
    // Deepest first: each child is one level deeper than its parent, so both child boxes are final
    // before the parent unites them.
    std::stable_sort(internal.begin(), internal.end(), [&](uint32_t a, uint32_t b) {
        return depths[a - static_cast<uint32_t>(leafCount)] > depths[b - static_cast<uint32_t>(leafCount)];
    });
    const auto boxOf = [&](uint32_t node) {
        AABBMinMax box{};
        box.mMinPos = nodes[node].mBoundsMin;
        box.mMaxPos = nodes[node].mBoundsMax;
        return box;
    };
    // Leaves already hold their triangle boxes from BuildLinks.
    for (uint32_t node : internal) {
        const AABBMinMax box = Union(boxOf(nodes[node].mChildL), boxOf(nodes[node].mChildR));
        nodes[node].mBoundsMin = box.mMinPos;
        nodes[node].mBoundsMax = box.mMaxPos;
    }
}

std::vector<LBVHNode> BuildHierarchy(const Mesh& mesh) {
    const auto codes = MortonCodes(mesh);
    const auto order = SortedOrder(codes);
    std::vector<uint32_t> sorted;
    for (uint32_t t : order) {
        sorted.push_back(codes[t]);
    }
    auto nodes = BuildLinks(sorted, order, TriangleBoxes(mesh));
    FillBounds(nodes, mesh.TriangleCount());
    return nodes;
}

}  // namespace lbvhtest

namespace {

bool SameFloats(const glm::vec4& a, const glm::vec4& b) {
    // Float == treats -0 and +0 as equal and never matches NaN.
    return std::equal(&a[0], &a[0] + 4, &b[0]);
}

}  // namespace

bool operator==(const AABBMinMax& a, const AABBMinMax& b) {
    return SameFloats(a.mMinPos, b.mMinPos) && SameFloats(a.mMaxPos, b.mMaxPos);
}

bool operator==(const LBVHNode& a, const LBVHNode& b) {
    return SameFloats(a.mBoundsMin, b.mBoundsMin) && SameFloats(a.mBoundsMax, b.mBoundsMax) &&
           a.mParent == b.mParent && a.mChildL == b.mChildL && a.mChildR == b.mChildR &&
           a.mPrimitiveIndex == b.mPrimitiveIndex;
}

void PrintTo(const AABBMinMax& box, std::ostream* out) {
    *out << "min(" << box.mMinPos[0] << ", " << box.mMinPos[1] << ", " << box.mMinPos[2] << ", " << box.mMinPos[3]
         << ") max(" << box.mMaxPos[0] << ", " << box.mMaxPos[1] << ", " << box.mMaxPos[2] << ", " << box.mMaxPos[3]
         << ")";
}

void PrintTo(const LBVHNode& node, std::ostream* out) {
    // Null links print as "-".
    const auto index = [](uint32_t value) { return value == kLBVHNullIndex ? std::string("-") : std::to_string(value); };
    *out << "min(" << node.mBoundsMin[0] << ", " << node.mBoundsMin[1] << ", " << node.mBoundsMin[2] << ", "
         << node.mBoundsMin[3] << ") max(" << node.mBoundsMax[0] << ", " << node.mBoundsMax[1] << ", "
         << node.mBoundsMax[2] << ", " << node.mBoundsMax[3] << ") parent " << index(node.mParent) << " children "
         << index(node.mChildL) << ", " << index(node.mChildR) << " primitive " << index(node.mPrimitiveIndex);
}
