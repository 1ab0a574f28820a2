// Group r replaces the sum-table entries that Reduce group r summed by their
// exclusive prefix sums plus the scanned reduce-table entry r: afterwards the
// entry at (bin, group) is the first output position of that group's keys of
// that bin. Root parameters: 0 SRV t0 in_constants, 1 UAV u8 rw_scan_source,
// 2 UAV u9 rw_scan_dest, 3 UAV u10 rw_scan_scratch.

#include "ParallelSortCommon.hlsli"

[[vk::binding(0, 0)]] StructuredBuffer<cbParallelSort> in_constants : register(t0);
[[vk::binding(1, 0)]] RWStructuredBuffer<uint> rw_scan_source : register(u8);
[[vk::binding(2, 0)]] RWStructuredBuffer<uint> rw_scan_dest : register(u9);
[[vk::binding(3, 0)]] RWStructuredBuffer<uint> rw_scan_scratch : register(u10);

[numthreads(FFX_PARALLELSORT_THREADGROUP_SIZE, 1, 1)]
void FfxParallelSortScanAdd(uint localId : SV_GroupThreadID, uint groupId : SV_GroupID)
{
    cbParallelSort c = in_constants[0];
    uint bin = groupId / c.numReduceThreadgroupPerBin;
    uint firstGroup = (groupId % c.numReduceThreadgroupPerBin) * FFX_PARALLELSORT_REDUCE_COVERAGE;
    uint binStart = bin * c.numThreadGroups;

    uint values[FFX_PARALLELSORT_ELEMENTS_PER_THREAD];
    uint threadSum = 0;
    for (uint k = 0; k < FFX_PARALLELSORT_ELEMENTS_PER_THREAD; ++k)
    {
        uint group = firstGroup + localId * FFX_PARALLELSORT_ELEMENTS_PER_THREAD + k;
        values[k] = group < c.numThreadGroups ? rw_scan_source[binStart + group] : 0u;
        threadSum += values[k];
    }
    uint total;
    uint prefix = FfxParallelSortGroupExclusivePrefix(threadSum, localId, total) + rw_scan_scratch[groupId];
    for (uint j = 0; j < FFX_PARALLELSORT_ELEMENTS_PER_THREAD; ++j)
    {
        uint group = firstGroup + localId * FFX_PARALLELSORT_ELEMENTS_PER_THREAD + j;
        if (group < c.numThreadGroups)
        {
            rw_scan_dest[binStart + group] = prefix;
        }
        prefix += values[j];
    }
}
