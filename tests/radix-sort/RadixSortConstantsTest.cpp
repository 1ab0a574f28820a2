// Dispatch arithmetic of the GPU radix sort: block split over at most 800
// thread groups, reduce-group counts and scratch sizes, checked against
// worked values at the boundaries where the split changes.

#include <PluginBase/RenderUtils/RadixSortConstants.h>

#include <gtest/gtest.h>

namespace {

struct ConstantsCase {
    uint32_t count;
    uint32_t blocks;
    int32_t blocksPerGroup;
    uint32_t groups;
    uint32_t groupsWithAdditionalBlock;
    uint32_t reduceGroupsPerBin;
    uint32_t scanValues;
};

const ConstantsCase kConstantsCases[] = {
    {1, 1, 1, 1, 0, 1, 16},
    {512, 1, 1, 1, 0, 1, 16},
    {513, 2, 1, 2, 0, 1, 16},
    {261'632, 511, 1, 511, 0, 1, 16},    // last block count below one reduce group's coverage
    {262'144, 512, 1, 512, 0, 1, 16},    // exactly one reduce group per bin
    {262'145, 513, 1, 513, 0, 2, 32},    // second reduce group per bin
    {409'599, 800, 1, 800, 0, 2, 32},
    {409'600, 800, 1, 800, 0, 2, 32},    // 800 groups of one block
    {409'601, 801, 1, 800, 1, 2, 32},    // the last group takes two blocks
    {1'000'000, 1954, 2, 800, 354, 2, 32},
    {0xFFFF'FFFFu, 8'388'608, 10'485, 800, 608, 2, 32},  // the block count must not wrap
};

TEST(RadixSortConstants, BlockSplitAndScanSizesMatchWorkedValues) {
    for (const auto& c : kConstantsCases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(nq::ParallelSortBlockCount(c.count), c.blocks);
        const auto constants = nq::ComputeParallelSortConstants(c.count);
        EXPECT_EQ(constants.numKeys, c.count);
        EXPECT_EQ(constants.numBlocksPerThreadGroup, c.blocksPerGroup);
        EXPECT_EQ(constants.numThreadGroups, c.groups);
        EXPECT_EQ(constants.numThreadGroupsWithAdditionalBlocks, c.groupsWithAdditionalBlock);
        EXPECT_EQ(constants.numReduceThreadgroupPerBin, c.reduceGroupsPerBin);
        EXPECT_EQ(constants.numScanValues, c.scanValues);
        EXPECT_EQ(constants.padding[0], 0u);
        EXPECT_EQ(constants.padding[1], 0u);
    }
}

TEST(RadixSortConstants, GroupsCoverEveryBlockOnceAndReduceGroupsCoverEveryGroup) {
    for (uint32_t count : {1u, 511u, 4096u, 100'000u, 409'600u, 409'601u, 777'777u, 5'000'000u, 0xFFFF'FFFFu}) {
        SCOPED_TRACE(count);
        const auto c = nq::ComputeParallelSortConstants(count);
        const uint64_t blocks = uint64_t(c.numBlocksPerThreadGroup) * c.numThreadGroups +
                                c.numThreadGroupsWithAdditionalBlocks;
        EXPECT_EQ(blocks, nq::ParallelSortBlockCount(count));
        EXPECT_LE(c.numThreadGroups, nq::kParallelSortMaxThreadGroups);
        EXPECT_LT(c.numThreadGroupsWithAdditionalBlocks, c.numThreadGroups);
        EXPECT_GE(uint64_t(c.numReduceThreadgroupPerBin) * nq::kParallelSortReduceCoverage, c.numThreadGroups);
        EXPECT_EQ(c.numScanValues, c.numReduceThreadgroupPerBin * nq::kParallelSortBinCount);
        // One scan group of 128 threads, 4 values each.
        EXPECT_LE(c.numScanValues, nq::kParallelSortBlockSize);
    }
}

TEST(RadixSortConstants, IndirectArgumentsDispatchPerBlockAndReduceKernels) {
    const auto args = nq::ComputeParallelSortIndirectArguments(nq::ComputeParallelSortConstants(409'601));
    EXPECT_EQ(args[0].x, 800u);
    EXPECT_EQ(args[0].y, 1u);
    EXPECT_EQ(args[0].z, 1u);
    EXPECT_EQ(args[0].padding, 0u);
    EXPECT_EQ(args[1].x, 32u);
    EXPECT_EQ(args[1].y, 1u);
    EXPECT_EQ(args[1].z, 1u);
    EXPECT_EQ(args[1].padding, 0u);
    static_assert(sizeof(args[0]) == 16);
}

TEST(RadixSortConstants, ScratchSizesHoldKeysSumTableAndReduceTable) {
    struct SizeCase {
        uint32_t count;
        uint64_t keys;
        uint64_t sumTable;
        uint64_t reduceTable;
    };
    const SizeCase cases[] = {
        {1, 4, 64, 64},
        {409'601, 1'638'404, 51'264, 128},
        {1'000'000, 4'000'000, 125'056, 256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto sizes = nq::ComputeParallelSortScratchSizes(c.count);
        EXPECT_EQ(sizes.sortScratch, c.keys);
        EXPECT_EQ(sizes.payloadScratch, c.keys);
        EXPECT_EQ(sizes.sumTable, c.sumTable);
        EXPECT_EQ(sizes.reduceTable, c.reduceTable);
        // The kernels index the sum table as bin x groups + group, the reduce table up to the scan size.
        const auto constants = nq::ComputeParallelSortConstants(c.count);
        EXPECT_GE(sizes.sumTable, uint64_t{16} * 4 * constants.numThreadGroups);
        EXPECT_GE(sizes.reduceTable, uint64_t{4} * constants.numScanValues);
    }
}

}  // namespace
