// Whole hierarchy builds on the device against the CPU reference: links,
// leaves and every box; the root box is the mesh box; depths and the deepest
// level; a smaller rebuild in the buffers of a larger one.

#include "BoundingVolumeGpuTest.h"

#include <PluginBase/RenderUtils/LBVHBuilder.h>

#include <algorithm>
#include <optional>

namespace {

using namespace lbvhtest;
using nq::LBVHBuilder;

class LBVHBuilderGpuTest : public BoundingVolumeGpuTest {
protected:
    void SetUp() override {
        BoundingVolumeGpuTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Making the sorter probes the device on the thread's own context.
        mContext.emplace(Device());
        mBuilder = std::make_unique<LBVHBuilder>(Device());
    }

    void TearDown() override {
        mBuilder.reset();
        mContext.reset();
        BoundingVolumeGpuTest::TearDown();
    }

    void Build(const MeshBuffers& buffers, int32_t indexCount, int32_t stride) {
        Record([&](nq::CommandListWrapper& list) {
            mBuilder->BuildLBVH(list, buffers.vertexes.get(), buffers.indexes.get(), indexCount, stride);
        });
    }

    std::vector<LBVHNode> Nodes(int32_t triangles) {
        return Read<LBVHNode>(*mBuilder->GetNodesBuffer(), static_cast<size_t>(2 * triangles - 1));
    }

    std::optional<nq::render::CurrentThreadContextGuard> mContext;
    std::unique_ptr<LBVHBuilder> mBuilder;
};

AABBMinMax BoxOf(const LBVHNode& node) {
    AABBMinMax box{};
    box.mMinPos = node.mBoundsMin;
    box.mMaxPos = node.mBoundsMax;
    return box;
}

struct HierarchyCase {
    const char* name;
    Mesh mesh;
    // Indices past the last whole triangle, which the build ignores.
    int32_t extraIndexes = 0;
    // The tree is at least this deep.
    uint32_t minDeepest = 0;
};

void PrintTo(const HierarchyCase& value, std::ostream* out) {
    *out << value.name;
}


// Single points (three equal vertices) whose Morton codes are 0 and each
// power of two from 1 to 2^29, then `repeats` more at the origin: a chain of
// thirty code prefixes with the tree of the equal codes below it, deeper than
// four bands.
Mesh DeepChainMesh(int32_t repeats) {
    Mesh mesh;
    const auto addPoint = [&](float x, float y, float z) {
        const auto first = static_cast<uint32_t>(mesh.vertexes.size() / 3);
        mesh.vertexes.insert(mesh.vertexes.end(), {x, y, z, x, y, z, x, y, z});
        mesh.indexes.insert(mesh.indexes.end(), {first, first + 1, first + 2});
    };
    // The far corner makes the mesh box 1024 wide: a coordinate of 2^i gives
    // the quantized value 2^i, whose bit i lands at code bit 3 i + axis.
    addPoint(1024.0f, 1024.0f, 1024.0f);
    for (int32_t bit = 0; bit < 30; ++bit) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        position[bit % 3] = static_cast<float>(1 << (bit / 3));
        addPoint(position[0], position[1], position[2]);
    }
    for (int32_t i = 0; i < repeats; ++i) {
        addPoint(0.0f, 0.0f, 0.0f);
    }
    return mesh;
}

std::vector<HierarchyCase> HierarchyCases() {
    return {
        {"OneTriangle", RandomMesh(1, 21u, 4, 3.0f, 1e30f)},
        {"TwoTriangles", RandomMesh(2, 22u)},
        {"TwoTrianglesAndOneIndex", RandomMesh(2, 23u), 1},
        {"SevenTriangles", RandomMesh(7, 24u, 4, 5.0f, -1e30f)},
        {"BalancedEight", CubeCornersMesh()},
        {"Random10000", RandomMesh(10000, 25u, 3, 500.0f)},
        {"EqualCentroids", EqualCentroidsMesh(777)},
        {"DeepChain", DeepChainMesh(2000), 0, 37},
    };
}

class LBVHHierarchyGpuTest : public LBVHBuilderGpuTest, public ::testing::WithParamInterface<HierarchyCase> {};

TEST_P(LBVHHierarchyGpuTest, NodesEqualTheReferenceAndEveryBoxUnitesItsChildren) {
    Mesh mesh = GetParam().mesh;
    const int32_t n = mesh.TriangleCount();
    for (int32_t extra = 0; extra < GetParam().extraIndexes; ++extra) {
        mesh.indexes.push_back(0);
    }
    auto buffers = Upload(mesh);
    Build(buffers, static_cast<int32_t>(mesh.indexes.size()), mesh.StrideBytes());

    const auto nodes = Nodes(n);
    EXPECT_EQ(nodes, BuildHierarchy(mesh));

    const uint32_t root = n > 1 ? static_cast<uint32_t>(n) : 0u;
    const auto triangleBoxes = TriangleBoxes(mesh);
    EXPECT_EQ(BoxOf(nodes[root]), UnionOf(triangleBoxes, 0, triangleBoxes.size()));
    EXPECT_EQ(nodes[root].mParent, kLBVHNullIndex);
    for (size_t node = static_cast<size_t>(n); node < nodes.size(); ++node) {
        EXPECT_EQ(BoxOf(nodes[node]), Union(BoxOf(nodes[nodes[node].mChildL]), BoxOf(nodes[nodes[node].mChildR])))
            << "node " << node;
    }

    if (n > 1) {
        const auto depths = InternalDepths(BuildHierarchy(mesh), n);
        EXPECT_EQ(Read<uint32_t>(*mBuilder->GetBuffer(LBVHBuilder::kRangeNodeLevels), depths.size()), depths);
        const uint32_t deepest = *std::max_element(depths.begin(), depths.end());
        EXPECT_EQ(Read<uint32_t>(*mBuilder->GetBuffer(LBVHBuilder::kRangeMaxDepth), 1),
                  std::vector<uint32_t>{deepest});
        // The bands the build leaves out lie below every node.
        EXPECT_LE(deepest, static_cast<uint32_t>(LBVHBuilder::GetMaxInternalDepth(n)));
        EXPECT_GE(deepest, GetParam().minDeepest);
    } else {
        EXPECT_EQ(mBuilder->GetBuffer(LBVHBuilder::kRangeNodeLevels), nullptr);
        EXPECT_EQ(mBuilder->GetBuffer(LBVHBuilder::kRangeRootNodes), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Meshes, LBVHHierarchyGpuTest, ::testing::ValuesIn(HierarchyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LBVHBuilderGpuTest, BalancedTreeIsThreeLevelsDeep) {
    const Mesh mesh = CubeCornersMesh();
    auto buffers = Upload(mesh);
    Build(buffers, static_cast<int32_t>(mesh.indexes.size()), mesh.StrideBytes());

    // The root, two children, four grandchildren over the eight leaves.
    EXPECT_EQ(Read<uint32_t>(*mBuilder->GetBuffer(LBVHBuilder::kRangeNodeLevels), 7),
              InternalDepths(BuildHierarchy(mesh), 8));
    EXPECT_EQ(Read<uint32_t>(*mBuilder->GetBuffer(LBVHBuilder::kRangeMaxDepth), 1), std::vector<uint32_t>{2});
    // The last band found the root alone.
    EXPECT_EQ(Read<uint32_t>(*mBuilder->GetBuffer(LBVHBuilder::kRangeRootCount), 1), std::vector<uint32_t>{1});
    EXPECT_EQ(Read<uint32_t>(*mBuilder->GetBuffer(LBVHBuilder::kRangeRootNodes), 1), std::vector<uint32_t>{8});
    const auto nodes = Nodes(8);
    for (size_t leaf = 0; leaf < 8; ++leaf) {
        const auto depth = InternalDepths(nodes, 8)[nodes[leaf].mParent - 8];
        EXPECT_EQ(depth, 2u) << "leaf " << leaf;
    }
}

TEST_F(LBVHBuilderGpuTest, SmallerRebuildReusesTheBuffers) {
    const Mesh large = RandomMesh(3000, 31u, 3, 40.0f);
    const Mesh small = RandomMesh(7, 32u, 3, 2.0f);
    auto largeBuffers = Upload(large);
    auto smallBuffers = Upload(small);

    Build(largeBuffers, static_cast<int32_t>(large.indexes.size()), large.StrideBytes());
    std::vector<nq::render::Buffer*> before;
    for (int32_t id = 0; id < LBVHBuilder::kBufferCount; ++id) {
        before.push_back(mBuilder->GetBuffer(static_cast<LBVHBuilder::BufferId>(id)));
    }
    Build(smallBuffers, static_cast<int32_t>(small.indexes.size()), small.StrideBytes());

    for (int32_t id = 0; id < LBVHBuilder::kBufferCount; ++id) {
        EXPECT_EQ(mBuilder->GetBuffer(static_cast<LBVHBuilder::BufferId>(id)), before[static_cast<size_t>(id)])
            << LBVHBuilder::GetBufferName(static_cast<LBVHBuilder::BufferId>(id));
    }
    EXPECT_EQ(Nodes(7), BuildHierarchy(small));
    // The large build's sorted codes would show through if the small one
    // read past its own.
    auto codes = MortonCodes(small);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(Read<uint32_t>(*mBuilder->GetBuffer(LBVHBuilder::kMortonCodes), 7), codes);
}

}  // namespace
