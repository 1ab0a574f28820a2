// The passes of the hierarchy build on the device, each against the CPU:
// centroids, Morton codes and identity indexes from a mesh, and the leaves
// and links of the radix tree from codes sorted on the CPU.

#include "BoundingVolumeGpuTest.h"

#include <PluginBase/RenderUtils/AABBComputer.h>
#include <PluginBase/RenderUtils/LBVHWrappers.h>

#include <numeric>

namespace {

using namespace lbvhtest;
using nq::render::Buffer;
using nq::render::UniquePtr;

struct MeshCase {
    const char* name;
    Mesh mesh;
};

void PrintTo(const MeshCase& value, std::ostream* out) {
    *out << value.name;
}


std::vector<MeshCase> CodeCases() {
    return {
        {"OneTriangle", RandomMesh(1, 3u)},
        {"Random1000Stride16", RandomMesh(1000, 4u, 4, 25.0f, -1e30f)},
        {"EqualCentroids", EqualCentroidsMesh(300)},
        {"CubeCorners", CubeCornersMesh()},
    };
}

class MortonCodesGpuTest : public BoundingVolumeGpuTest, public ::testing::WithParamInterface<MeshCase> {};

// The passes run in the builder's order: centroids from positions and indexes, triangle and mesh
// boxes, codes from centroids within the mesh box, then identity indexes; each output is compared
// with the CPU.
TEST_P(MortonCodesGpuTest, CentroidsCodesAndIndexesEqualTheCpu) {
    const Mesh& mesh = GetParam().mesh;
    const int32_t n = mesh.TriangleCount();
    auto buffers = Upload(mesh);
    // A centroid is a float4 of 16 bytes, a box its minimum and maximum float4 in 32, a code or
    // index 4 bytes.
    auto centroids = MakeStorage(16ull * static_cast<uint64_t>(n), "centroids");
    auto boxes = MakeStorage(32ull * static_cast<uint64_t>(n), "boxes");
    auto meshBox = MakeStorage(32, "mesh box");
    auto codes = MakeStorage(4ull * static_cast<uint64_t>(n), "codes");
    auto indexes = MakeStorage(4ull * static_cast<uint64_t>(n), "identity");
    ComputeTriangleCentroids centroidPass(Device());
    ComputeMortonCodes codePass(Device());
    SetIndexesWrapped indexPass(Device());
    nq::AABBComputer computer(Device());

    Record([&](nq::CommandListWrapper& list) {
        centroidPass.SetConstants({n, mesh.StrideBytes()});
        centroidPass.SetPositions(buffers.vertexes.get());
        centroidPass.SetIndexes(buffers.indexes.get());
        centroidPass.SetOutCentroids(centroids.get());
        // Each pass runs one thread per triangle along x.
        centroidPass.Dispatch(list, n, 1, 1);
        // The box computer takes indexes before vertexes, the reverse of the centroid pass.
        computer.ComputeTriangles(list, buffers.indexes.get(), buffers.vertexes.get(), n, mesh.StrideBytes(),
                                  boxes.get(), meshBox.get());
        codePass.SetConstants({n});
        codePass.SetInPositions(centroids.get());
        codePass.SetInAABBMinMax(meshBox.get());
        codePass.SetOutMortonCodes(codes.get());
        codePass.Dispatch(list, n, 1, 1);
        indexPass.SetCount(n);
        indexPass.SetIndexes(indexes.get());
        indexPass.Dispatch(list, n, 1, 1);
    });

    std::vector<std::array<float, 4>> expectedCentroids;
    for (int32_t t = 0; t < n; ++t) {
        expectedCentroids.push_back(Centroid(mesh, t));
    }
    using Float4 = std::array<float, 4>;
    EXPECT_EQ(Read<Float4>(*centroids, static_cast<size_t>(n)), expectedCentroids);
    EXPECT_EQ(Read<uint32_t>(*codes, static_cast<size_t>(n)), MortonCodes(mesh));
    // Without indirection the pass writes 0, 1, ..., n - 1 into all n slots.
    std::vector<uint32_t> identity(static_cast<size_t>(n));
    std::iota(identity.begin(), identity.end(), 0u);
    EXPECT_EQ(Read<uint32_t>(*indexes, static_cast<size_t>(n)), identity);
}

INSTANTIATE_TEST_SUITE_P(Meshes, MortonCodesGpuTest, ::testing::ValuesIn(CodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoundingVolumeGpuTest, MortonCodesPlaceTheBoxCornersAtTheEndsOfEachAxis) {
    // Centroids at the box's minimum, maximum and middle, in a box that is
    // flat in z: the extent floor keeps z finite and at 0.
    const std::vector<std::array<float, 4>> centroids = {
        {-2.0f, 1.0f, 5.0f, 1.0f}, {6.0f, 3.0f, 5.0f, 1.0f}, {2.0f, 2.0f, 5.0f, 1.0f}};
    // The box's minimum is the first centroid and its maximum the second, with equal z on both
    // sides.
    const std::vector<AABBMinMax> box = {{{-2.0f, 1.0f, 5.0f, 1.0f}, {6.0f, 3.0f, 5.0f, 1.0f}}};
    auto centroidBuffer = MakeStorageWith(centroids, "centroids");
    auto boxBuffer = MakeStorageWith(box, "box");
    // 12 bytes hold the three 32-bit codes.
    auto codes = MakeStorage(12, "codes");
    ComputeMortonCodes pass(Device());
    pass.SetConstants({3});
    pass.SetInPositions(centroidBuffer.get());
    pass.SetInAABBMinMax(boxBuffer.get());
    pass.SetOutMortonCodes(codes.get());

    Record([&](nq::CommandListWrapper& list) { pass.Dispatch(list, 3, 1, 1); });

    // x and y all ones (1023, clamped from 1024) or the top bit alone (512).
    const uint32_t xy1023 = 0x1B6DB6DBu;
    // The top bit of each 10-bit axis lands at code bit 27 for x and 28 for y.
    const uint32_t xy512 = (1u << 27) | (1u << 28);
    // The centroid at the box minimum quantizes to 0 on every axis, giving code 0.
    EXPECT_EQ(Read<uint32_t>(*codes, 3), (std::vector<uint32_t>{0u, xy1023, xy512}));
}

TEST_F(BoundingVolumeGpuTest, IndirectIndexesTakeTheirCountFromTheGpu) {
    // The count comes from a GPU buffer holding 300 while 512 threads are dispatched: only the
    // first 300 slots take their index and the rest keep the fill 0xABCD.
    auto count = MakeStorageWith(std::vector<uint32_t>{300}, "count");
    auto indexes = MakeStorageWith(std::vector<uint32_t>(512, 0xABCDu), "indexes");
    SetIndexesWrapped pass(Device());
    pass.SetIndirect(true);
    pass.SetCountBuffer(count.get());
    pass.SetIndexes(indexes.get());

    Record([&](nq::CommandListWrapper& list) { pass.Dispatch(list, 512, 1, 1); });

    std::vector<uint32_t> expected(512, 0xABCDu);
    std::iota(expected.begin(), expected.begin() + 300, 0u);
    EXPECT_EQ(Read<uint32_t>(*indexes, 512), expected);
    // Indirect mode selects the shader variant with NQ_INDIRECT set to 1.
    EXPECT_EQ(pass.GetVariantKey(), "{NQ_INDIRECT=1}");
}

std::vector<MeshCase> TreeCases() {
    return {
        {"OneTriangle", RandomMesh(1, 5u)},
        {"TwoTriangles", RandomMesh(2, 6u)},
        {"SevenTriangles", RandomMesh(7, 7u)},
        {"BalancedEight", CubeCornersMesh()},
        {"Random10000", RandomMesh(10000, 9u, 3, 1000.0f)},
        {"EqualCentroids", EqualCentroidsMesh(1000)},
    };
}

class LinksGpuTest : public BoundingVolumeGpuTest, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(LinksGpuTest, LeavesAndLinksEqualTheTopDownRadixTree) {
    const Mesh& mesh = GetParam().mesh;
    const int32_t n = mesh.TriangleCount();
    const auto codes = MortonCodes(mesh);
    // SortedOrder gives the triangle indexes in code order; gathering the codes through it yields
    // the sorted codes the passes take as input.
    const auto order = SortedOrder(codes);
    std::vector<uint32_t> sortedCodes;
    for (uint32_t t : order) {
        sortedCodes.push_back(codes[t]);
    }
    const auto triangleBoxes = TriangleBoxes(mesh);
    auto codeBuffer = MakeStorageWith(sortedCodes, "sorted codes");
    auto orderBuffer = MakeStorageWith(order, "sorted indexes");
    auto boxBuffer = MakeStorageWith(triangleBoxes, "boxes");
    // Filled with a pattern first: every field must be written.
    auto nodes = MakeStorageWith(std::vector<uint8_t>(48ull * static_cast<uint64_t>(2 * n - 1), 0x5A), "nodes");
    ComputeLBVHInitNodes init(Device());
    ComputeLBVHHierarchy hierarchy(Device());
    // Both passes share these constants, led by the triangle count and n - 1.
    const LBVHBuildConstants constants = {n, n - 1, 0, 0};

    Record([&](nq::CommandListWrapper& list) {
        init.SetConstants(constants);
        init.SetInSortedPrimitiveIndexes(orderBuffer.get());
        init.SetInTriangleAABBs(boxBuffer.get());
        init.SetOutLBVHNodes(nodes.get());
        // The init pass writes all 2 n - 1 nodes; the hierarchy pass runs over the n - 1 internal
        // nodes only for two triangles or more, since one triangle is a lone leaf.
        init.Dispatch(list, 2 * n - 1, 1, 1);
        if (n > 1) {
            hierarchy.SetConstants(constants);
            hierarchy.SetInSortedMortonCodes(codeBuffer.get());
            hierarchy.SetInOutLBVHNodes(nodes.get());
            hierarchy.Dispatch(list, n - 1, 1, 1);
        }
    });

    // BuildLinks builds the tree top down on the CPU from the same sorted codes, order and boxes;
    // all 2 n - 1 nodes must match, so any field left unwritten would still show the fill pattern.
    const auto expected = BuildLinks(sortedCodes, order, triangleBoxes);
    EXPECT_EQ(Read<LBVHNode>(*nodes, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Meshes, LinksGpuTest, ::testing::ValuesIn(TreeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
