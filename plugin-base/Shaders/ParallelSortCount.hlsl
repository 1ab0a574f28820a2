// Counts the keys of each 4-bit digit in the blocks of one thread group and
// writes the 16 totals to the sum table at bin x numThreadGroups + group. Each
// thread counts its own keys in registers; the group adds the threads' counts
// up once at the end (with wave sums in the wave variant).
// Root parameters: 0 SRV t0 in_constants, 1 CBV b1 cbShift, 2 UAV u2
// rw_source_keys, 3 UAV u6 rw_sum_table.

#include "ParallelSortCommon.hlsli"

[[vk::binding(0, 0)]] StructuredBuffer<cbParallelSort> in_constants : register(t0);
[[vk::binding(1, 0)]] ConstantBuffer<ShiftConstants> cbShift : register(b1);
[[vk::binding(2, 0)]] RWStructuredBuffer<uint> rw_source_keys : register(u2);
[[vk::binding(3, 0)]] RWStructuredBuffer<uint> rw_sum_table : register(u6);

// Per-thread packed counts: bins 2w and 2w + 1 in the low and high 16 bits of
// word w (a thread counts at most 4 keys per block, far below 65,536 for any
// 32-bit key count). Words 0-3 travel in low, 4-7 in high.
void FfxParallelSortCountDigit(uint digit, inout uint4 low, inout uint4 high)
{
    uint add = 1u << ((digit & 1u) * 16u);
    uint word = digit >> 1u;
    low += uint4(word == 0u ? add : 0u, word == 1u ? add : 0u, word == 2u ? add : 0u, word == 3u ? add : 0u);
    high += uint4(word == 4u ? add : 0u, word == 5u ? add : 0u, word == 6u ? add : 0u, word == 7u ? add : 0u);
}

uint FfxParallelSortCountOf(uint bin, uint4 low, uint4 high)
{
    uint word = bin >> 1u;
    uint4 half = word < 4u ? low : high;
    uint quarter = word & 3u;
    uint packed = quarter == 0u ? half.x : quarter == 1u ? half.y : quarter == 2u ? half.z : half.w;
    return (packed >> ((bin & 1u) * 16u)) & 0xFFFFu;
}

// The group's counts per bin: one entry per thread, or per wave.
groupshared uint gs_FFX_PARALLELSORT_Histogram[FFX_PARALLELSORT_SORT_BIN_COUNT * FFX_PARALLELSORT_THREADGROUP_SIZE];

[numthreads(FFX_PARALLELSORT_THREADGROUP_SIZE, 1, 1)]
void FfxParallelSortCount(uint localId : SV_GroupThreadID, uint groupId : SV_GroupID)
{
    cbParallelSort c = in_constants[0];
    uint shift = cbShift.shift;

    uint4 low = uint4(0u, 0u, 0u, 0u);
    uint4 high = uint4(0u, 0u, 0u, 0u);
    uint firstBlock;
    uint blockCount;
    FfxParallelSortGroupBlocks(c, groupId, firstBlock, blockCount);
    for (uint block = 0; block < blockCount; ++block)
    {
        uint blockStart = (firstBlock + block) * FFX_PARALLELSORT_BLOCK_SIZE;
        [unroll]
        for (uint k = 0; k < FFX_PARALLELSORT_ELEMENTS_PER_THREAD; ++k)
        {
            uint index = blockStart + localId + k * FFX_PARALLELSORT_THREADGROUP_SIZE;
            if (index < c.numKeys)
            {
                FfxParallelSortCountDigit((rw_source_keys[index] >> shift) & (FFX_PARALLELSORT_SORT_BIN_COUNT - 1),
                                          low, high);
            }
        }
    }

#ifdef SHADER_AVAILABLE_WAVEBASIC
    uint waveIndex = localId / WaveGetLaneCount();
    [unroll]
    for (uint waveBin = 0; waveBin < FFX_PARALLELSORT_SORT_BIN_COUNT; ++waveBin)
    {
        uint waveSum = WaveActiveSum(FfxParallelSortCountOf(waveBin, low, high));
        if (WaveIsFirstLane())
        {
            gs_FFX_PARALLELSORT_Histogram[waveBin * FFX_PARALLELSORT_THREADGROUP_SIZE + waveIndex] = waveSum;
        }
    }
    uint entries = FfxParallelSortWaveCount();
#else
    [unroll]
    for (uint bin = 0; bin < FFX_PARALLELSORT_SORT_BIN_COUNT; ++bin)
    {
        gs_FFX_PARALLELSORT_Histogram[bin * FFX_PARALLELSORT_THREADGROUP_SIZE + localId] =
            FfxParallelSortCountOf(bin, low, high);
    }
    uint entries = FFX_PARALLELSORT_THREADGROUP_SIZE;
#endif
    GroupMemoryBarrierWithGroupSync();

    if (localId < FFX_PARALLELSORT_SORT_BIN_COUNT)
    {
        uint sum = 0;
        for (uint i = 0; i < entries; ++i)
        {
            sum += gs_FFX_PARALLELSORT_Histogram[localId * FFX_PARALLELSORT_THREADGROUP_SIZE + i];
        }
        rw_sum_table[localId * c.numThreadGroups + groupId] = sum;
    }
}
