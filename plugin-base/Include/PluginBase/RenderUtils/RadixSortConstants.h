#pragma once

// The dispatch arithmetic of the GPU radix sort: 4-bit digits sorted least
// significant first, eight passes over 32-bit keys. Each thread group of the
// per-block kernels handles whole blocks of 512 keys; at most 800 groups run,
// larger inputs give each group more blocks. The same values are derived on the
// GPU by the FfxParallelSortCalcConstants kernel; both must agree.

#include <array>
#include <cstdint>

namespace nq {

inline constexpr uint32_t kParallelSortKeysPerThread = 4;
inline constexpr uint32_t kParallelSortThreadGroupSize = 128;
inline constexpr uint32_t kParallelSortBlockSize = kParallelSortKeysPerThread * kParallelSortThreadGroupSize;
inline constexpr uint32_t kParallelSortBinCount = 16;
inline constexpr uint32_t kParallelSortBitsPerPass = 4;
inline constexpr uint32_t kParallelSortPassCount = 32 / kParallelSortBitsPerPass;
inline constexpr uint32_t kParallelSortMaxThreadGroups = 800;
// Thread groups of the per-block kernels covered by one reduce group.
inline constexpr uint32_t kParallelSortReduceCoverage = 512;
// Bytes between the shift values of consecutive passes in the shift buffer.
inline constexpr uint32_t kParallelSortShiftSlotSize = 256;

// The sort constants record, as the kernels read it (stride 32).
struct ParallelSortConstants {
    uint32_t numKeys = 0;
    int32_t numBlocksPerThreadGroup = 0;
    uint32_t numThreadGroups = 0;
    uint32_t numThreadGroupsWithAdditionalBlocks = 0;
    uint32_t numReduceThreadgroupPerBin = 0;
    uint32_t numScanValues = 0;
    uint32_t padding[2] = {0, 0};
};
static_assert(sizeof(ParallelSortConstants) == 32, "the kernels read the constants with a stride of 32");

// One indirect dispatch record: group counts x, y, z and a padding word.
struct ParallelSortDispatchArguments {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t z = 0;
    uint32_t padding = 0;
};

// Byte sizes of the sorter's scratch buffers for a key count.
struct ParallelSortScratchSizes {
    uint64_t sortScratch = 0;     // ping-pong partner of the keys
    uint64_t payloadScratch = 0;  // ping-pong partner of the payload
    uint64_t sumTable = 0;        // 16 counts per block
    uint64_t reduceTable = 0;     // 16 sums per 512 blocks
};

// Number of 512-key blocks holding count keys.
uint32_t ParallelSortBlockCount(uint32_t count) noexcept;

// The constants record for count keys (padding left 0).
ParallelSortConstants ComputeParallelSortConstants(uint32_t count) noexcept;

// Element 0 dispatches Count and Scatter, element 1 Reduce and ScanAdd.
std::array<ParallelSortDispatchArguments, 2> ComputeParallelSortIndirectArguments(
    const ParallelSortConstants& constants) noexcept;

ParallelSortScratchSizes ComputeParallelSortScratchSizes(uint32_t count) noexcept;

}  // namespace nq
