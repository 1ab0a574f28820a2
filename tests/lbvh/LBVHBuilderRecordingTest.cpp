// The hierarchy builder on a recording device: what a build records and
// creates, the level bands, grow-only buffers, and failures that leave the
// debug scopes balanced.

#include <gtest/gtest.h>

#include <PluginBase/RenderUtils/CommandListWrapper.h>
#include <PluginBase/RenderUtils/LBVHBuilder.h>

#include "ExpectThrow.h"
#include "FakeRender.h"

#include <algorithm>
#include <utility>

namespace {

using namespace nq::test;
using nq::LBVHBuilder;

// Each test runs the builder on a fake device that logs every creation, scope and binding as a
// text line; a test takes the log size as a mark and reads only the lines logged after it.
class LBVHBuilderRecordingTest : public ::testing::Test {
protected:
    // This thread is the user of the device's context from SetUp until TearDown ends that use, so
    // every build in a test runs inside it.
    void SetUp() override { mDevice.BeginUsingContextByCurrentThread(); }
    void TearDown() override { mDevice.EndUsingContextByCurrentThread(); }

    UniquePtr<Buffer> MakeBuffer(const char* name, uint64_t size) {
        // Mesh inputs are storage buffers with unordered access in the default heap, starting in
        // the Common state, so a test can make them any byte size, including too short.
        return mDevice.CreateBuffer(name, size, HeapType::Default, {BufferUsage::Storage}, BufferState::Common,
                                    BufferFlags::AllowUnorderedAccess);
    }

    // The builder's own buffers created since `mark` (constant slots of the
    // passes grow on their own and are left out).
    std::vector<std::string> CreatedBuffers(size_t mark) const {
        std::vector<std::string> created;
        // The filter picks the creation lines of buffers named LBVH..., which leaves out the
        // test's own Vertexes, Indexes and Short buffers.
        for (const auto& line : mDevice.Lines(mark, "create Buffer LBVH")) {
            if (line.find("Constants") == std::string::npos) {
                // What remains is the name and byte size, such as "LBVHNodes of 912", the form the
                // expected lists use.
                created.push_back(line.substr(std::string("create Buffer ").size()));
            }
        }
        return created;
    }

    // The pipelines bound outside the sort, in order.
    std::vector<std::string> PassesOutsideSort(size_t mark) const {
        std::vector<std::string> passes;
        // A GpuSorting scope starts a skip that lasts to the next EndEvent, so the sorter's own
        // pipelines stay out of the list.
        bool inSort = false;
        for (const auto& line : mDevice.Lines(mark)) {
            if (line == "BeginEvent(GpuSorting)") {
                inSort = true;
            } else if (inSort && line == "EndEvent") {
                inSort = false;
            } else if (!inSort && line.rfind("compute.Pipeline(", 0) == 0) {
                // 17 is the length of "compute.Pipeline("; with the trailing "PipelineState)" cut
                // too, "compute.Pipeline(ReduceAABBPipelineState)" gives "ReduceAABB".
                passes.push_back(line.substr(17, line.size() - 17 - std::string("PipelineState)").size()));
            }
        }
        return passes;
    }

    FakeRender mRender{kWithOneDevice};
    FakeDevice& mDevice = *mRender.mDevice;
    // Made before the list: the list's finished callbacks return constant
    // slots to the builder's passes.
    LBVHBuilder mBuilder{mDevice};
    UniquePtr<CommandList> mList = mDevice.MakeCommandList("List");
    nq::CommandListWrapper mWrapper{*mList};
    // 300 vertices of 12 bytes and 300 four-byte indexes, a hundred triangles: enough for the
    // largest build here, 300 indexes at stride 12.
    UniquePtr<Buffer> mVertexes = MakeBuffer("Vertexes", 12 * 3 * 100);
    UniquePtr<Buffer> mIndexes = MakeBuffer("Indexes", 12 * 100);
};

// Counts below three, a negative one included, make no whole triangle: nothing is logged and no
// nodes buffer exists yet.
TEST_F(LBVHBuilderRecordingTest, FewerThanThreeIndexesRecordNothing) {
    for (int32_t indexCount : {0, 1, 2, -3}) {
        const size_t mark = mDevice.mLog.size();
        mBuilder.BuildLBVH(mWrapper, mVertexes.get(), mIndexes.get(), indexCount, 12);
        EXPECT_TRUE(mDevice.Lines(mark).empty()) << indexCount;
        EXPECT_EQ(mBuilder.GetNodesBuffer(), nullptr);
    }
    // After a build, an empty one keeps the previous nodes.
    mBuilder.BuildLBVH(mWrapper, mVertexes.get(), mIndexes.get(), 30, 12);
    Buffer* nodes = mBuilder.GetNodesBuffer();
    ASSERT_NE(nodes, nullptr);
    const size_t mark = mDevice.mLog.size();
    mBuilder.BuildLBVH(mWrapper, mVertexes.get(), mIndexes.get(), 2, 12);
    EXPECT_TRUE(mDevice.Lines(mark).empty());
    EXPECT_EQ(mBuilder.GetNodesBuffer(), nodes);
}

// Six passes run for any build; a tree with internal nodes adds the hierarchy, the node levels and
// the deepest-level search, then four passes for each band that is run.
std::vector<std::string> ExpectedPasses(bool withHierarchy, int32_t bands) {
    std::vector<std::string> passes = {"ComputeTriangleCentroids", "ComputeTriangleAABB", "ReduceAABB",
                                       "ComputeMortonCodes", "SetIndexesWrapped", "ComputeLBVHInitNodes"};
    if (!withHierarchy) {
        return passes;
    }
    passes.insert(passes.end(), {"ComputeLBVHHierarchy", "ComputeLBVHBoundsNodeLevels",
                                 "ComputeLBVHBoundsResetMaxDepth", "ComputeLBVHBoundsFindMaxDepth"});
    for (int32_t band = 0; band < bands; ++band) {
        passes.insert(passes.end(), {"ComputeLBVHBoundsResetRootCount", "ComputeLBVHBoundsCollectRoots",
                                     "ComputeLBVHBoundsBuildDispatchArgs", "ComputeLBVHBoundsRangeInGroup"});
    }
    return passes;
}

struct BuildCase {
    int32_t indexCount;
    std::vector<std::string> buffers;
    // Whether the build has internal nodes, which takes two triangles or more.
    bool hierarchy;
    // Bands at or above the deepest level the tree can have.
    int32_t bands = 0;
};

void PrintTo(const BuildCase& value, std::ostream* out) {
    *out << value.indexCount << " indexes";
}


class LBVHBuildSequenceTest : public LBVHBuilderRecordingTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(LBVHBuildSequenceTest, CreatesItsBuffersAndRecordsThePassesInOrder) {
    const size_t mark = mDevice.mLog.size();
    mBuilder.BuildLBVH(mWrapper, mVertexes.get(), mIndexes.get(), GetParam().indexCount, 12);

    EXPECT_EQ(CreatedBuffers(mark), GetParam().buffers);
    EXPECT_EQ(PassesOutsideSort(mark), ExpectedPasses(GetParam().hierarchy, GetParam().bands));

    const auto lines = mDevice.Lines(mark);
    // The whole build sits in one BuildLBVH scope holding exactly one sort scope, and every scope
    // begun is ended.
    EXPECT_EQ(lines.front(), "BeginEvent(BuildLBVH)");
    EXPECT_EQ(lines.back(), "EndEvent");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BeginEvent(GpuSorting)"), 1);
    const auto begins = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind("BeginEvent(", 0) == 0; });
    EXPECT_EQ(begins, std::count(lines.begin(), lines.end(), "EndEvent"));
    // The band pass takes its group count from the GPU, every time.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "compute.DispatchIndirect(LBVHRangeDispatchArgs, 0)"),
              GetParam().bands);
}

// Sizes follow the triangle count n: centroids 16 n, codes and indexes 4 n, boxes 32 n, nodes 48
// (2 n - 1), root nodes and levels 4 (n - 1); ten triangles give 160, 40, 320, 912 and 36, and one
// triangle gets neither of the last two.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LBVHBuildSequenceTest,
    ::testing::Values(
        // One triangle (the extra indices ignored): no internal nodes.
        BuildCase{5,
                  {"LBVHTriangleCentroids of 16", "LBVHMortonCodes of 4", "LBVHMortonIndexes of 4",
                   "LBVHTriangleAABBs of 32", "LBVHMeshAABB of 32", "LBVHNodes of 48", "LBVHRangeRootCount of 4",
                   "LBVHRangeMaxDepth of 4", "LBVHRangeDispatchArgs of 16"},
                  false},
        // Ten triangles: no internal node deeper than 8, bands 2-8 and 0-1.
        BuildCase{30,
                  {"LBVHTriangleCentroids of 160", "LBVHMortonCodes of 40", "LBVHMortonIndexes of 40",
                   "LBVHTriangleAABBs of 320", "LBVHMeshAABB of 32", "LBVHNodes of 912", "LBVHRangeRootNodes of 36",
                   "LBVHRangeNodeLevels of 36", "LBVHRangeRootCount of 4", "LBVHRangeMaxDepth of 4",
                   "LBVHRangeDispatchArgs of 16"},
                  true, 2},
        // A hundred: 30 code prefixes and 7 index bits, none deeper than 36;
        // the six bands from 30-36 down.
        BuildCase{300,
                  {"LBVHTriangleCentroids of 1600", "LBVHMortonCodes of 400", "LBVHMortonIndexes of 400",
                   "LBVHTriangleAABBs of 3200", "LBVHMeshAABB of 32", "LBVHNodes of 9552",
                   "LBVHRangeRootNodes of 396", "LBVHRangeNodeLevels of 396", "LBVHRangeRootCount of 4",
                   "LBVHRangeMaxDepth of 4", "LBVHRangeDispatchArgs of 16"},
                  true, 6}),
    [](const auto& info) { return std::to_string(info.param.indexCount) + "Indexes"; });

TEST_F(LBVHBuilderRecordingTest, BuffersOnlyGrow) {
    // 60 indexes make twenty triangles; the following build of ten creates nothing and keeps the
    // same nodes buffer.
    mBuilder.BuildLBVH(mWrapper, mVertexes.get(), mIndexes.get(), 60, 12);
    Buffer* nodes = mBuilder.GetNodesBuffer();

    size_t mark = mDevice.mLog.size();
    mBuilder.BuildLBVH(mWrapper, mVertexes.get(), mIndexes.get(), 30, 12);
    EXPECT_TRUE(CreatedBuffers(mark).empty());
    EXPECT_EQ(mBuilder.GetNodesBuffer(), nodes);

    mark = mDevice.mLog.size();
    // Thirty triangles need 2 × 30 - 1 = 59 nodes of 48 bytes, 2832, more than the first build
    // made, so a nodes buffer of that size is created.
    mBuilder.BuildLBVH(mWrapper, mVertexes.get(), mIndexes.get(), 90, 12);
    const auto grown = CreatedBuffers(mark);
    EXPECT_NE(std::find(grown.begin(), grown.end(), "LBVHNodes of 2832"), grown.end());
    // The same buffer feeds DispatchIndirect, so it carries the Indirect usage besides Storage.
    EXPECT_EQ(mBuilder.GetBuffer(LBVHBuilder::kRangeDispatchArgs)->GetUsages(),
              (BufferUsages{BufferUsage::Storage, BufferUsage::Indirect}));
}

TEST_F(LBVHBuilderRecordingTest, BandsRunDeepestFirstAndCoverLevelsZeroToSixtyFour) {
    // Ten bands of seven levels each from 64 down to 2, then one holding levels 0 and 1; a build
    // runs only those from the band holding its deepest level down, two for ten triangles (deepest
    // 8) and six for a hundred (deepest 36).
    const std::vector<std::pair<int32_t, int32_t>> expected = {{58, 64}, {51, 57}, {44, 50}, {37, 43}, {30, 36},
                                                               {23, 29}, {16, 22}, {9, 15},  {2, 8},   {0, 1}};
    std::vector<std::pair<int32_t, int32_t>> bands;
    for (int32_t band = 0; band < LBVHBuilder::kBandCount; ++band) {
        bands.emplace_back(LBVHBuilder::GetBandBegin(band), LBVHBuilder::GetBandEnd(band));
    }
    EXPECT_EQ(bands, expected);
}

struct FailureCase {
    const char* name;
    int32_t indexCount;
    int32_t stride;
    uint64_t indexBytes;
    uint64_t vertexBytes;
    // The text the thrown error must carry; the two byte sizes above set the short mesh buffers.
    const char* message;
};

void PrintTo(const FailureCase& value, std::ostream* out) {
    *out << value.name;
}


class LBVHBuildFailureTest : public LBVHBuilderRecordingTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LBVHBuildFailureTest, ThrowsTheBoxCheckAndClosesEveryScope) {
    auto indexes = MakeBuffer("ShortIndexes", GetParam().indexBytes);
    auto vertexes = MakeBuffer("ShortVertexes", GetParam().vertexBytes);
    const size_t mark = mDevice.mLog.size();
    EXPECT_TRUE(Throws(
        [&] { mBuilder.BuildLBVH(mWrapper, vertexes.get(), indexes.get(), GetParam().indexCount, GetParam().stride); },
        GetParam().message));
    const auto lines = mDevice.Lines(mark);
    const auto begins = std::count_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind("BeginEvent(", 0) == 0; });
    // The failure comes after two scopes have begun, and both are still ended, the last logged
    // line being the closing one.
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "EndEvent"), 2);
    EXPECT_EQ(lines.back(), "EndEvent");
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, LBVHBuildFailureTest,
    ::testing::Values(FailureCase{"ZeroStride", 30, 0, 120, 120, "AABB::Compute: vertexStructSizeBytes <= 0"},
                      FailureCase{"IndexesShort", 30, 12, 116, 120,
                                  "AABB::Compute: inIndexes buffer is too small for input range"},
                      FailureCase{"VertexesShort", 30, 16, 120, 12,
                                  "AABB::Compute: inVertexes buffer is too small for one vertex"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LBVHBuilderRecordingTest, MissingMeshBufferFailsByItsBindingName) {
    const size_t mark = mDevice.mLog.size();
    // A missing buffer is named by its shader binding; each of the two attempts opens and closes
    // the BuildLBVH scope once and records no dispatch.
    EXPECT_TRUE(Throws([&] { mBuilder.BuildLBVH(mWrapper, nullptr, mIndexes.get(), 30, 12); },
                              "Root parameter _Positions was not set"));
    EXPECT_TRUE(Throws([&] { mBuilder.BuildLBVH(mWrapper, mVertexes.get(), nullptr, 30, 12); },
                              "Root parameter _Indexes was not set"));
    const auto lines = mDevice.Lines(mark);
    EXPECT_TRUE(mDevice.Lines(mark, "compute.Dispatch").empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BeginEvent(BuildLBVH)"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "EndEvent"), 2);
}

TEST(LBVHBuilderLimits, DeepestInternalLevelFollowsPrefixLengthsAndNodeCount) {
    // {triangles, deepest}: N - 2 for small trees, else 29 + the bits of N - 1.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {1, 0}, {2, 0}, {3, 1}, {10, 8}, {33, 31}, {37, 35}, {38, 35}, {100, 36}, {1024, 39}, {1025, 40},
        {1048576, 49}, {INT32_MAX / 3, 59}};
    // The two rules meet near 37: 37 - 2 = 35 and 29 + the 6 bits of 36 = 35, while 38 gives 36
    // against 35, so the smaller one holds; 99 has 7 bits, giving 36 for a hundred, and one or two
    // triangles give 0.
    for (const auto& [triangles, deepest] : cases) {
        EXPECT_EQ(LBVHBuilder::GetMaxInternalDepth(triangles), deepest) << triangles << " triangles";
    }
}

// A mesh whose hierarchy needs a node buffer above the device's largest buffer
// is refused with both counts before anything is recorded or created.
TEST_F(LBVHBuilderRecordingTest, MeshAboveTheLargestBufferIsRefusedBeforeAnyWork) {
    // 912 bytes hold exactly the 19 nodes of ten triangles, so ten is the most this device takes.
    mDevice.SetMaxBufferSize(912);
    EXPECT_EQ(LBVHBuilder::GetMaxTriangleCount(mDevice), 10);
    const size_t mark = mDevice.mLog.size();
    // 33 indexes make eleven triangles, 21 nodes of 48 bytes, 1008.
    EXPECT_TRUE(Throws([&] { mBuilder.BuildLBVH(mWrapper, mVertexes.get(), mIndexes.get(), 33, 12); },
                       "A mesh of 11 triangles needs a hierarchy buffer \"LBVHNodes\" of 1008 bytes, above the "
                       "largest buffer of device \"FakeDevice\" (912 bytes); at most 10 triangles fit"));
    // The refusal leaves the log empty and the builder without a nodes buffer; a ten-triangle
    // build right after still succeeds.
    EXPECT_TRUE(mDevice.Lines(mark).empty());
    EXPECT_EQ(mBuilder.GetNodesBuffer(), nullptr);

    mBuilder.BuildLBVH(mWrapper, mVertexes.get(), mIndexes.get(), 30, 12);
    EXPECT_NE(mBuilder.GetNodesBuffer(), nullptr);

    // A device whose largest buffer holds no node takes no triangle; one
    // without a known limit takes as many as an int32 index count can name.
    mDevice.SetMaxBufferSize(47);
    // One node takes 48 bytes, so 47 fits none and 48 fits one triangle; a size of 0 is read as no
    // known limit.
    EXPECT_EQ(LBVHBuilder::GetMaxTriangleCount(mDevice), 0);
    mDevice.SetMaxBufferSize(48);
    EXPECT_EQ(LBVHBuilder::GetMaxTriangleCount(mDevice), 1);
    mDevice.SetMaxBufferSize(0);
    EXPECT_EQ(LBVHBuilder::GetMaxTriangleCount(mDevice), INT32_MAX / 3);
}

}  // namespace
