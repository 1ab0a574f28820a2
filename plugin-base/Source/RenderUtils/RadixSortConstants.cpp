/*
 * Pure host arithmetic that turns a key count into the radix sort's dispatch sizes, indirect
 * arguments and scratch buffer sizes.
 */
#include <PluginBase/RenderUtils/RadixSortConstants.h>

namespace nq {

// Rounds up; for example, a count one above kParallelSortBlockSize gives 2 blocks.
uint32_t ParallelSortBlockCount(uint32_t count) noexcept {
    // 64-bit so that counts within one block of the 32-bit limit do not wrap to 0.
    return static_cast<uint32_t>((uint64_t{count} + kParallelSortBlockSize - 1) / kParallelSortBlockSize);
}

ParallelSortConstants ComputeParallelSortConstants(uint32_t count) noexcept {
    ParallelSortConstants constants;
    constants.numKeys = count;
    const uint32_t blocks = ParallelSortBlockCount(count);
    // Above the group limit, each group takes blocks / max blocks and the first blocks % max
    // groups take one more. For example, 2 * max + 5 blocks gives 2 blocks per group, with 5
    // groups taking a third.
    if (blocks >= kParallelSortMaxThreadGroups) {
        constants.numBlocksPerThreadGroup = static_cast<int32_t>(blocks / kParallelSortMaxThreadGroups);
        constants.numThreadGroups = kParallelSortMaxThreadGroups;
        constants.numThreadGroupsWithAdditionalBlocks = blocks % kParallelSortMaxThreadGroups;
    } else {
        constants.numBlocksPerThreadGroup = 1;
        constants.numThreadGroups = blocks;
        constants.numThreadGroupsWithAdditionalBlocks = 0;
    }
    // The minimum is one value per bin. Once there are at least kParallelSortReduceCoverage
    // groups, each bin gets ceil(groups / coverage) reduce groups.
    uint32_t scanValues = kParallelSortBinCount;
    if (constants.numThreadGroups >= kParallelSortReduceCoverage) {
        const uint32_t reduceGroups =
            (constants.numThreadGroups + kParallelSortReduceCoverage - 1) / kParallelSortReduceCoverage;
        scanValues = kParallelSortBinCount * reduceGroups;
    }
    constants.numReduceThreadgroupPerBin = scanValues / kParallelSortBinCount;
    constants.numScanValues = scanValues;
    return constants;
}

// The first dispatch is sized for the per-group kernels and the second for the per-scan-value
// kernels, matching the counts Sort uses directly.
std::array<ParallelSortDispatchArguments, 2> ComputeParallelSortIndirectArguments(
    const ParallelSortConstants& constants) noexcept {
    return {ParallelSortDispatchArguments{constants.numThreadGroups, 1, 1, 0},
            ParallelSortDispatchArguments{constants.numScanValues, 1, 1, 0}};
}

// sumTable holds one bin histogram per block. reduceTable holds one per
// kParallelSortReduceCoverage blocks, rounded up. The key and payload scratch each copy the whole
// input.
ParallelSortScratchSizes ComputeParallelSortScratchSizes(uint32_t count) noexcept {
    const uint64_t blocks = ParallelSortBlockCount(count);
    const uint64_t binBytes = uint64_t{kParallelSortBinCount} * sizeof(uint32_t);
    ParallelSortScratchSizes sizes;
    sizes.sortScratch = uint64_t{count} * sizeof(uint32_t);
    sizes.payloadScratch = sizes.sortScratch;
    sizes.sumTable = binBytes * blocks;
    sizes.reduceTable = binBytes * ((blocks + kParallelSortReduceCoverage - 1) / kParallelSortReduceCoverage);
    return sizes;
}

}  // namespace nq
