// One group replaces the first numScanValues (at most 512) reduce-table
// entries by their exclusive prefix sums, in place when source and
// destination are the same buffer. Root parameters: 0 SRV t0 in_constants,
// 1 UAV u8 rw_scan_source, 2 UAV u9 rw_scan_dest.

#include "ParallelSortCommon.hlsli"

[[vk::binding(0, 0)]] StructuredBuffer<cbParallelSort> in_constants : register(t0);
[[vk::binding(1, 0)]] RWStructuredBuffer<uint> rw_scan_source : register(u8);
[[vk::binding(2, 0)]] RWStructuredBuffer<uint> rw_scan_dest : register(u9);

[numthreads(FFX_PARALLELSORT_THREADGROUP_SIZE, 1, 1)]
void FfxParallelSortScan(uint localId : SV_GroupThreadID)
{
    cbParallelSort c = in_constants[0];
    // Each thread owns 4 consecutive entries, so thread order is index order.
    uint values[FFX_PARALLELSORT_ELEMENTS_PER_THREAD];
    uint threadSum = 0;
    for (uint k = 0; k < FFX_PARALLELSORT_ELEMENTS_PER_THREAD; ++k)
    {
        uint index = localId * FFX_PARALLELSORT_ELEMENTS_PER_THREAD + k;
        values[k] = index < c.numScanValues ? rw_scan_source[index] : 0u;
        threadSum += values[k];
    }
    uint total;
    uint prefix = FfxParallelSortGroupExclusivePrefix(threadSum, localId, total);
    for (uint j = 0; j < FFX_PARALLELSORT_ELEMENTS_PER_THREAD; ++j)
    {
        uint index = localId * FFX_PARALLELSORT_ELEMENTS_PER_THREAD + j;
        if (index < c.numScanValues)
        {
            rw_scan_dest[index] = prefix;
        }
        prefix += values[j];
    }
}
