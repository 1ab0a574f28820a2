// Shared definitions of the radix sort kernels: 4-bit digits, blocks of 512
// keys (4 per thread, 128 threads per group), the constants record, and the
// group-level total and exclusive prefix sum used by Reduce, Scan, ScanAdd and
// Scatter. With SHADER_AVAILABLE_WAVEBASIC the sums use wave intrinsics and
// need at least 16 lanes per wave; otherwise group-shared loops.

#ifndef PARALLEL_SORT_COMMON_HLSLI
#define PARALLEL_SORT_COMMON_HLSLI

#define FFX_PARALLELSORT_SORT_BITS_PER_PASS 4
#define FFX_PARALLELSORT_SORT_BIN_COUNT 16
#define FFX_PARALLELSORT_ELEMENTS_PER_THREAD 4
#define FFX_PARALLELSORT_THREADGROUP_SIZE 128
#define FFX_PARALLELSORT_BLOCK_SIZE (FFX_PARALLELSORT_ELEMENTS_PER_THREAD * FFX_PARALLELSORT_THREADGROUP_SIZE)
#define FFX_PARALLELSORT_MAX_THREADGROUPS_TO_RUN 800
#define FFX_PARALLELSORT_REDUCE_COVERAGE 512

// 32 bytes; element 0 of the structured buffers that carry it.
struct cbParallelSort
{
    uint numKeys;
    int numBlocksPerThreadGroup;
    uint numThreadGroups;
    uint numThreadGroupsWithAdditionalBlocks;
    uint numReduceThreadgroupPerBin;
    uint numScanValues;
    uint padding0;
    uint padding1;
};

struct ShiftConstants
{
    uint shift;
};

// Blocks of one thread group of the per-block kernels: the last
// numThreadGroupsWithAdditionalBlocks groups take one block more.
void FfxParallelSortGroupBlocks(cbParallelSort c, uint group, out uint firstBlock, out uint blockCount)
{
    uint perGroup = (uint)c.numBlocksPerThreadGroup;
    uint plainGroups = c.numThreadGroups - c.numThreadGroupsWithAdditionalBlocks;
    firstBlock = group * perGroup;
    blockCount = perGroup;
    if (group >= plainGroups)
    {
        firstBlock += group - plainGroups;
        blockCount += 1;
    }
}

// Scratch of the group-level sums, one entry per thread (or per wave).
groupshared uint gs_FFX_PARALLELSORT_LDSSums[FFX_PARALLELSORT_THREADGROUP_SIZE];
groupshared uint gs_FFX_PARALLELSORT_LDSTotal;

#ifdef SHADER_AVAILABLE_WAVEBASIC
// The exclusive prefix sum of value over the lanes below this one. HLSL's
// WavePrefixSum is exclusive, but glslang's HLSL front end (the one compiler
// here that defines VULKAN) emits an inclusive scan for it; the lane's own
// value comes off there.
uint FfxParallelSortWaveExclusivePrefix(uint value)
{
#ifdef VULKAN
    return WavePrefixSum(value) - value;
#else
    return WavePrefixSum(value);
#endif
}
#endif

// Every thread of the group calls these together (they hold group barriers).
// Returns the sum of value over the threads below localId; total receives the
// sum over the whole group.
uint FfxParallelSortGroupExclusivePrefix(uint value, uint localId, out uint total)
{
    // Earlier users of the scratch must be done before it is written again.
    GroupMemoryBarrierWithGroupSync();
#ifdef SHADER_AVAILABLE_WAVEBASIC
    uint laneCount = WaveGetLaneCount();
    uint waveCount = (FFX_PARALLELSORT_THREADGROUP_SIZE + laneCount - 1) / laneCount;
    uint waveIndex = localId / laneCount;
    uint wavePrefix = FfxParallelSortWaveExclusivePrefix(value);
    uint waveTotal = WaveActiveSum(value);
    if (WaveIsFirstLane())
    {
        gs_FFX_PARALLELSORT_LDSSums[waveIndex] = waveTotal;
    }
    GroupMemoryBarrierWithGroupSync();
    // The first wave combines the wave totals.
    uint combinedPrefix = 0;
    uint combinedTotal = 0;
    if (localId < laneCount)
    {
        uint waveValue = localId < waveCount ? gs_FFX_PARALLELSORT_LDSSums[localId] : 0u;
        combinedPrefix = FfxParallelSortWaveExclusivePrefix(waveValue);
        combinedTotal = WaveActiveSum(waveValue);
    }
    GroupMemoryBarrierWithGroupSync();
    if (localId < waveCount)
    {
        gs_FFX_PARALLELSORT_LDSSums[localId] = combinedPrefix;
    }
    if (localId == 0)
    {
        gs_FFX_PARALLELSORT_LDSTotal = combinedTotal;
    }
    GroupMemoryBarrierWithGroupSync();
    total = gs_FFX_PARALLELSORT_LDSTotal;
    return gs_FFX_PARALLELSORT_LDSSums[waveIndex] + wavePrefix;
#else
    gs_FFX_PARALLELSORT_LDSSums[localId] = value;
    GroupMemoryBarrierWithGroupSync();
    uint prefix = 0;
    uint sum = 0;
    for (uint i = 0; i < FFX_PARALLELSORT_THREADGROUP_SIZE; ++i)
    {
        uint entry = gs_FFX_PARALLELSORT_LDSSums[i];
        prefix += i < localId ? entry : 0u;
        sum += entry;
    }
    total = sum;
    return prefix;
#endif
}

uint FfxParallelSortGroupTotal(uint value, uint localId)
{
    uint total;
    FfxParallelSortGroupExclusivePrefix(value, localId, total);
    return total;
}

#endif
