// Group r sums the 512 sum-table entries of bin r / numReduceThreadgroupPerBin
// starting at group 512 x (r mod numReduceThreadgroupPerBin) and writes the
// total to reduce-table entry r. Root parameters: 0 SRV t0 in_constants,
// 1 UAV u6 rw_sum_table, 2 UAV u7 rw_reduce_table.

#include "ParallelSortCommon.hlsli"

[[vk::binding(0, 0)]] StructuredBuffer<cbParallelSort> in_constants : register(t0);
[[vk::binding(1, 0)]] RWStructuredBuffer<uint> rw_sum_table : register(u6);
[[vk::binding(2, 0)]] RWStructuredBuffer<uint> rw_reduce_table : register(u7);

[numthreads(FFX_PARALLELSORT_THREADGROUP_SIZE, 1, 1)]
void FfxParallelSortReduce(uint localId : SV_GroupThreadID, uint groupId : SV_GroupID)
{
    cbParallelSort c = in_constants[0];
    uint bin = groupId / c.numReduceThreadgroupPerBin;
    uint firstGroup = (groupId % c.numReduceThreadgroupPerBin) * FFX_PARALLELSORT_REDUCE_COVERAGE;

    uint sum = 0;
    for (uint k = 0; k < FFX_PARALLELSORT_ELEMENTS_PER_THREAD; ++k)
    {
        uint group = firstGroup + localId * FFX_PARALLELSORT_ELEMENTS_PER_THREAD + k;
        if (group < c.numThreadGroups)
        {
            sum += rw_sum_table[bin * c.numThreadGroups + group];
        }
    }
    uint total = FfxParallelSortGroupTotal(sum, localId);
    if (localId == 0)
    {
        rw_reduce_table[groupId] = total;
    }
}
