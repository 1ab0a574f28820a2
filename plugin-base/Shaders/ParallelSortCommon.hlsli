// Shared definitions of the radix sort kernels: 4-bit digits, blocks of 512
// keys (4 per thread, 128 threads per group), the constants record, and the
// group-level sums of Reduce, Scan, ScanAdd, Scatter and Count. With
// SHADER_AVAILABLE_WAVEBASIC the sums use wave intrinsics and are correct for
// any lane count (waves of 8 lanes included); otherwise they are log-step
// scans in group-shared memory.
//
// Loops that run per key or per block are kept few and short: the software
// Vulkan device ends any shader invocation's loops silently once 65,535
// iterations have run in it (all loops together), and a group handles up to
// 82 blocks at the largest count its buffers allow.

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

#define FFX_PARALLELSORT_WAVE_SCRATCH FFX_PARALLELSORT_THREADGROUP_SIZE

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

uint4 FfxParallelSortWaveExclusivePrefix4(uint4 value)
{
#ifdef VULKAN
    return WavePrefixSum(value) - value;
#else
    return WavePrefixSum(value);
#endif
}

// Waves are consecutive runs of lane-count threads of the group.
uint FfxParallelSortWaveCount()
{
    uint laneCount = WaveGetLaneCount();
    return (FFX_PARALLELSORT_THREADGROUP_SIZE + laneCount - 1) / laneCount;
}
#endif

// Scratch of the scalar group sums: one entry per wave, or per thread.
groupshared uint gs_FFX_PARALLELSORT_LDSSums[2 * FFX_PARALLELSORT_THREADGROUP_SIZE];

// Every thread of the group calls this together, once per group (the scratch
// is not guarded for a second use). Returns the sum of value over the threads
// below localId; total receives the sum over the whole group.
uint FfxParallelSortGroupExclusivePrefix(uint value, uint localId, out uint total)
{
#ifdef SHADER_AVAILABLE_WAVEBASIC
    uint waveIndex = localId / WaveGetLaneCount();
    uint wavePrefix = FfxParallelSortWaveExclusivePrefix(value);
    uint waveTotal = WaveActiveSum(value);
    if (WaveIsFirstLane())
    {
        gs_FFX_PARALLELSORT_LDSSums[waveIndex] = waveTotal;
    }
    GroupMemoryBarrierWithGroupSync();
    uint below = 0;
    uint sum = 0;
    uint waveCount = FfxParallelSortWaveCount();
    for (uint wave = 0; wave < waveCount; ++wave)
    {
        uint entry = gs_FFX_PARALLELSORT_LDSSums[wave];
        below += wave < waveIndex ? entry : 0u;
        sum += entry;
    }
    total = sum;
    return below + wavePrefix;
#else
    // Log-step inclusive scan, ping-ponging between the two halves.
    uint inclusive = value;
    uint source = 0;
    gs_FFX_PARALLELSORT_LDSSums[localId] = inclusive;
    GroupMemoryBarrierWithGroupSync();
    [unroll]
    for (uint step = 1; step < FFX_PARALLELSORT_THREADGROUP_SIZE; step <<= 1)
    {
        if (localId >= step)
        {
            inclusive += gs_FFX_PARALLELSORT_LDSSums[source + localId - step];
        }
        source ^= FFX_PARALLELSORT_THREADGROUP_SIZE;
        gs_FFX_PARALLELSORT_LDSSums[source + localId] = inclusive;
        GroupMemoryBarrierWithGroupSync();
    }
    total = gs_FFX_PARALLELSORT_LDSSums[source + FFX_PARALLELSORT_THREADGROUP_SIZE - 1];
    return inclusive - value;
#endif
}

uint FfxParallelSortGroupTotal(uint value, uint localId)
{
    uint total;
    FfxParallelSortGroupExclusivePrefix(value, localId, total);
    return total;
}

#endif
