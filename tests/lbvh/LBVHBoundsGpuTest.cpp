// The bounds passes on the device over trees linked on the CPU: depths and
// the deepest level, subtree roots and indirect arguments of a band, and the
// boxes a band writes and leaves alone.

#include "BoundingVolumeGpuTest.h"

#include <PluginBase/RenderUtils/LBVHBoundsWrappers.h>

#include <algorithm>
#include <memory>

namespace {

using namespace lbvhtest;
using nq::render::Buffer;
using nq::render::UniquePtr;

// Drives the bounds passes. Load, or a test itself, fills the buffers. RecordDepths writes each
// internal node's depth and the deepest level. RecordBand collects the subtree roots of one depth
// band, turns their count into indirect arguments, and has the range pass write boxes. The results
// are read back and compared with the CPU nodes.
class LBVHBoundsGpuTest : public BoundingVolumeGpuTest {
protected:
    // Uploads the mesh's linked nodes (internal boxes still empty) and makes
    // the bounds buffers.
    void Load(const Mesh& mesh) {
        mPasses = std::make_unique<Passes>(Device());
        mLeafCount = mesh.TriangleCount();
        const auto codes = MortonCodes(mesh);
        const auto order = SortedOrder(codes);
        std::vector<uint32_t> sorted;
        for (uint32_t t : order) {
            sorted.push_back(codes[t]);
        }
        mLinked = BuildLinks(sorted, order, TriangleBoxes(mesh));
        // mLinked is exactly what is uploaded, with internal boxes (0, 0, 0, 1); mFinished is the
        // CPU result once every band has run.
        mFinished = mLinked;
        FillBounds(mFinished, mLeafCount);
        // Levels and root ids get one uint32 per internal node.
        const auto internal = static_cast<uint64_t>(mLeafCount - 1);
        mNodes = MakeStorageWith(mLinked, "nodes");
        mLevels = MakeStorage(4 * internal, "levels");
        mMaxDepth = MakeStorage(4, "max depth");
        mRootCount = MakeStorage(4, "root count");
        mRootNodes = MakeStorage(4 * internal, "root nodes");
        // Sixteen bytes: x, y, z group counts and a padding word, read back as
        // DispatchIndirectArguments. Indirect usage lets the range pass dispatch from this buffer.
        mArguments = Device().CreateBuffer("arguments", 16, nq::render::HeapType::Default,
                                           {nq::render::BufferUsage::Storage, nq::render::BufferUsage::Indirect},
                                           nq::render::BufferState::Common,
                                           nq::render::BufferFlags::AllowUnorderedAccess);
    }

    LBVHBuildConstants Constants(int32_t begin = 0, int32_t end = 0) const {
        // In order: leaf count, internal count, and the band's first and last depth. With band 0-1
        // the tests expect depth-1 nodes written, so both ends count.
        return {mLeafCount, mLeafCount - 1, begin, end};
    }

    void RecordDepths(nq::CommandListWrapper& list) {
        // Levels are written first because findMaxDepth reads them; the max-depth word is reset
        // between the two.
        mPasses->nodeLevels.SetConstants(Constants());
        mPasses->nodeLevels.SetInOutLBVHNodes(mNodes.get());
        mPasses->nodeLevels.SetOutLBVHNodeLevels(mLevels.get());
        mPasses->nodeLevels.Dispatch(list, mLeafCount - 1, 1, 1);
        mPasses->resetMaxDepth.SetInOutLBVHMaxDepth(mMaxDepth.get());
        mPasses->resetMaxDepth.Dispatch(list, 1, 1, 1);
        mPasses->findMaxDepth.SetConstants(Constants());
        mPasses->findMaxDepth.SetInLBVHNodeLevels(mLevels.get());
        mPasses->findMaxDepth.SetInOutLBVHMaxDepth(mMaxDepth.get());
        mPasses->findMaxDepth.Dispatch(list, mLeafCount - 1, 1, 1);
    }

    void RecordBand(nq::CommandListWrapper& list, int32_t begin, int32_t end) {
        // Each pass reads what the one before wrote: a zeroed count, the collected roots and
        // count, indirect arguments from that count, then the range pass over those roots.
        mPasses->resetRootCount.SetInOutLBVHRootCount(mRootCount.get());
        mPasses->resetRootCount.Dispatch(list, 1, 1, 1);
        mPasses->collectRoots.SetConstants(Constants(begin, end));
        mPasses->collectRoots.SetInLBVHMaxDepth(mMaxDepth.get());
        mPasses->collectRoots.SetInLBVHNodeLevels(mLevels.get());
        mPasses->collectRoots.SetOutLBVHRootNodeIds(mRootNodes.get());
        mPasses->collectRoots.SetInOutLBVHRootCount(mRootCount.get());
        mPasses->collectRoots.Dispatch(list, mLeafCount - 1, 1, 1);
        mPasses->buildArguments.SetConstants(Constants(begin, end));
        mPasses->buildArguments.SetInLBVHMaxDepth(mMaxDepth.get());
        mPasses->buildArguments.SetInLBVHRootCount(mRootCount.get());
        mPasses->buildArguments.SetOutDispatchArgs(mArguments.get());
        mPasses->buildArguments.Dispatch(list, 1, 1, 1);
        mPasses->range.SetConstants(Constants(begin, end));
        mPasses->range.SetInLBVHMaxDepth(mMaxDepth.get());
        mPasses->range.SetInLBVHRootNodeIds(mRootNodes.get());
        mPasses->range.SetInLBVHRootCount(mRootCount.get());
        mPasses->range.SetInOutLBVHNodes(mNodes.get());
        // The group count comes from buildArguments on the device, so the root count never returns
        // to the CPU here.
        mPasses->range.DispatchIndirect(list, *mArguments, 0);
    }

    // Reads back exactly as many nodes as were uploaded.
    std::vector<LBVHNode> ReadNodes() { return Read<LBVHNode>(*mNodes, mLinked.size()); }
    uint32_t ReadOne(Buffer& buffer) { return Read<uint32_t>(buffer, 1).at(0); }

    void TearDown() override {
        // Passes and buffers are released before the base tear-down drops the queue and device.
        mPasses.reset();
        mNodes.reset();
        mLevels.reset();
        mMaxDepth.reset();
        mRootCount.reset();
        mRootNodes.reset();
        mArguments.reset();
        BoundingVolumeGpuTest::TearDown();
    }

    int32_t mLeafCount = 0;
    std::vector<LBVHNode> mLinked;
    std::vector<LBVHNode> mFinished;
    UniquePtr<Buffer> mNodes, mLevels, mMaxDepth, mRootCount, mRootNodes, mArguments;
    struct Passes {
        explicit Passes(nq::render::Device& device)
            : nodeLevels(device), resetMaxDepth(device), findMaxDepth(device), resetRootCount(device),
              collectRoots(device), buildArguments(device), range(device) {}
        ComputeLBVHBoundsNodeLevels nodeLevels;
        ComputeLBVHBoundsResetMaxDepth resetMaxDepth;
        ComputeLBVHBoundsFindMaxDepth findMaxDepth;
        ComputeLBVHBoundsResetRootCount resetRootCount;
        ComputeLBVHBoundsCollectRoots collectRoots;
        ComputeLBVHBoundsBuildDispatchArgs buildArguments;
        ComputeLBVHBoundsRangeInGroup range;
    };
    // Made with the device; gone before it.
    std::unique_ptr<Passes> mPasses;
};

TEST_F(LBVHBoundsGpuTest, DepthsAndTheDeepestLevelEqualTheLinks) {
    // 5000 random triangles give a deep, uneven tree to check depths against the CPU parent walk.
    Load(RandomMesh(5000, 41u, 3, 100.0f));
    Record([&](nq::CommandListWrapper& list) { RecordDepths(list); });
    const auto depths = InternalDepths(mLinked, mLeafCount);
    EXPECT_EQ(Read<uint32_t>(*mLevels, depths.size()), depths);
    EXPECT_EQ(ReadOne(*mMaxDepth), *std::max_element(depths.begin(), depths.end()));
}

// In a balanced tree of eight leaves the walk of band 0-1 stops above the
// depth-2 nodes and reads their boxes from memory: run alone, it unites
// empty boxes; after band 2-8 it finishes the tree.
TEST_F(LBVHBoundsGpuTest, TopBandReadsTheBoxesTheBandBelowFinished) {
    Load(CubeCornersMesh());
    Record([&](nq::CommandListWrapper& list) {
        RecordDepths(list);
        RecordBand(list, 0, 1);
    });
    EXPECT_EQ(ReadOne(*mMaxDepth), 2u);
    EXPECT_EQ(ReadOne(*mRootCount), 1u);
    // With 8 leaves the root is node 8 + 0, the only depth-0 node.
    EXPECT_EQ(ReadOne(*mRootNodes), 8u);
    EXPECT_EQ(Read<DispatchIndirectArguments>(*mArguments, 1).at(0).mThreadGroupCountX, 1u);
    const auto depths = InternalDepths(mLinked, mLeafCount);
    const auto topOnly = ReadNodes();
    for (size_t i = 0; i < depths.size(); ++i) {
        const LBVHNode& node = topOnly[8 + i];
        // Depth-2 nodes lie below band 0-1, so they must still hold their uploaded empty boxes.
        if (depths[i] == 2) {
            EXPECT_EQ(node, mLinked[8 + i]) << "depth-2 node " << 8 + i << " is below the band";
        } else {
            // Unions of the empty (0, 0, 0) boxes below.
            EXPECT_EQ(node.mBoundsMin[0], 0.0f);
            EXPECT_EQ(node.mBoundsMax[2], 0.0f);
            EXPECT_EQ(node.mBoundsMin[3], 1.0f);
        }
    }

    // Levels and max depth stay in their buffers from the first recording, so RecordDepths is not
    // repeated. Band 2-8 goes first because band 0-1 reads its boxes from memory.
    Record([&](nq::CommandListWrapper& list) {
        RecordBand(list, 2, 8);
        RecordBand(list, 0, 1);
    });
    EXPECT_EQ(ReadNodes(), mFinished);
}

TEST_F(LBVHBoundsGpuTest, BandAboveTheDeepestLevelDispatchesOneIdleGroup) {
    Load(CubeCornersMesh());
    Record([&](nq::CommandListWrapper& list) {
        RecordDepths(list);
        // Max depth is 2, so depths 9 to 15 hold no nodes.
        RecordBand(list, 9, 15);
    });
    EXPECT_EQ(ReadOne(*mRootCount), 0u);
    const auto arguments = Read<DispatchIndirectArguments>(*mArguments, 1).at(0);
    // Even with no roots the arguments ask for one group of 1×1×1, and that group writes nothing.
    EXPECT_EQ(std::vector<uint32_t>({arguments.mThreadGroupCountX, arguments.mThreadGroupCountY,
                                     arguments.mThreadGroupCountZ, arguments.mPadding0}),
              std::vector<uint32_t>({1, 1, 1, 0}));
    EXPECT_EQ(ReadNodes(), mLinked);
}

// Two leaves: the root alone, its children read as frontier boxes.
TEST_F(LBVHBoundsGpuTest, RootOfTwoLeavesUnitesBothTriangles) {
    // Two leaves give one internal node, the root at depth 0.
    Load(RandomMesh(2, 42u));
    Record([&](nq::CommandListWrapper& list) {
        RecordDepths(list);
        RecordBand(list, 0, 1);
    });
    EXPECT_EQ(ReadOne(*mMaxDepth), 0u);
    EXPECT_EQ(ReadNodes(), mFinished);
}

// Many subtree roots in one band, 256 to a group: 70,000 internal nodes, each
// over two leaves of its own, all roots of one band; the last group is part
// full.
TEST_F(LBVHBoundsGpuTest, BandWithManyRootsFinishesEveryRoot) {
    constexpr uint32_t kRoots = 70000;
    constexpr uint32_t kLeaves = 2 * kRoots;
    const Mesh mesh = RandomMesh(static_cast<int32_t>(kLeaves), 43u, 3, 10.0f);
    const auto boxes = TriangleBoxes(mesh);
    // Every node starts unlinked with (0, 0, 0, 1) bounds, the same as EmptyNode.
    std::vector<LBVHNode> nodes(2 * kLeaves - 1, {{0, 0, 0, 1}, {0, 0, 0, 1}, kLBVHNullIndex, kLBVHNullIndex,
                                                  kLBVHNullIndex, kLBVHNullIndex});
    std::vector<uint32_t> roots;
    for (uint32_t leaf = 0; leaf < kLeaves; ++leaf) {
        nodes[leaf].mBoundsMin = boxes[leaf].mMinPos;
        nodes[leaf].mBoundsMax = boxes[leaf].mMaxPos;
        nodes[leaf].mPrimitiveIndex = leaf;
        // Only leaves get parents; internal nodes keep null parents, so all sit at depth 0 and are
        // all roots.
        nodes[leaf].mParent = kLeaves + leaf / 2;
    }
    for (uint32_t i = 0; i < kRoots; ++i) {
        nodes[kLeaves + i].mChildL = 2 * i;
        nodes[kLeaves + i].mChildR = 2 * i + 1;
        roots.push_back(kLeaves + i);
    }
    mPasses = std::make_unique<Passes>(Device());
    mLeafCount = static_cast<int32_t>(kLeaves);
    mNodes = MakeStorageWith(nodes, "nodes");
    // The depth, count and root inputs are uploaded directly, so the level and collection passes
    // are skipped. mLevels and mArguments stay empty; a local arguments buffer is used.
    mMaxDepth = MakeStorageWith(std::vector<uint32_t>{0}, "max depth");
    mRootCount = MakeStorageWith(std::vector<uint32_t>{kRoots}, "root count");
    mRootNodes = MakeStorageWith(roots, "root nodes");
    auto arguments = Device().CreateBuffer("arguments", 16, nq::render::HeapType::Default,
                                           {nq::render::BufferUsage::Storage, nq::render::BufferUsage::Indirect},
                                           nq::render::BufferState::Common,
                                           nq::render::BufferFlags::AllowUnorderedAccess);

    Record([&](nq::CommandListWrapper& list) {
        auto& build = mPasses->buildArguments;
        build.SetConstants(Constants(0, 6));
        build.SetInLBVHMaxDepth(mMaxDepth.get());
        build.SetInLBVHRootCount(mRootCount.get());
        build.SetOutDispatchArgs(arguments.get());
        build.Dispatch(list, 1, 1, 1);
        auto& range = mPasses->range;
        range.SetConstants(Constants(0, 6));
        range.SetInLBVHMaxDepth(mMaxDepth.get());
        range.SetInLBVHRootNodeIds(mRootNodes.get());
        range.SetInLBVHRootCount(mRootCount.get());
        range.SetInOutLBVHNodes(mNodes.get());
        range.DispatchIndirect(list, *arguments, 0);
    });

    // 70000 roots at 256 per group need 274 groups, and the last holds 112 roots.
    EXPECT_EQ(Read<DispatchIndirectArguments>(*arguments, 1).at(0).mThreadGroupCountX, (kRoots + 255) / 256);
    const auto result = Read<LBVHNode>(*mNodes, nodes.size());
    for (uint32_t i = 0; i < kRoots; ++i) {
        LBVHNode expected = nodes[kLeaves + i];
        const AABBMinMax box = Union(boxes[2 * i], boxes[2 * i + 1]);
        expected.mBoundsMin = box.mMinPos;
        expected.mBoundsMax = box.mMaxPos;
        // ASSERT stops at the first wrong root rather than reporting thousands.
        ASSERT_EQ(result[kLeaves + i], expected) << "root " << i;
    }
}

}  // namespace
