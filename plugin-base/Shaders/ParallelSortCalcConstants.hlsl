// Derives the sort constants for the key count held in element 0 of in_count.
// Root parameters: 0 SRV t11 in_count, 1 UAV u13 out_constants.

#include "ParallelSortCommon.hlsli"

[[vk::binding(0, 0)]] StructuredBuffer<uint> in_count : register(t11);
[[vk::binding(1, 0)]] RWStructuredBuffer<cbParallelSort> out_constants : register(u13);

[numthreads(1, 1, 1)]
void FfxParallelSortCalcConstants(uint3 threadId : SV_DispatchThreadID)
{
    uint numKeys = in_count[0];
    // Rounded up without wrapping for counts near the 32-bit limit.
    uint blocks = numKeys / FFX_PARALLELSORT_BLOCK_SIZE + ((numKeys % FFX_PARALLELSORT_BLOCK_SIZE) != 0 ? 1u : 0u);

    cbParallelSort c;
    c.numKeys = numKeys;
    if (blocks >= FFX_PARALLELSORT_MAX_THREADGROUPS_TO_RUN)
    {
        c.numBlocksPerThreadGroup = (int)(blocks / FFX_PARALLELSORT_MAX_THREADGROUPS_TO_RUN);
        c.numThreadGroups = FFX_PARALLELSORT_MAX_THREADGROUPS_TO_RUN;
        c.numThreadGroupsWithAdditionalBlocks = blocks % FFX_PARALLELSORT_MAX_THREADGROUPS_TO_RUN;
    }
    else
    {
        c.numBlocksPerThreadGroup = 1;
        c.numThreadGroups = blocks;
        c.numThreadGroupsWithAdditionalBlocks = 0;
    }
    uint scanValues = FFX_PARALLELSORT_SORT_BIN_COUNT;
    if (c.numThreadGroups >= FFX_PARALLELSORT_REDUCE_COVERAGE)
    {
        scanValues = FFX_PARALLELSORT_SORT_BIN_COUNT *
            ((c.numThreadGroups + FFX_PARALLELSORT_REDUCE_COVERAGE - 1) / FFX_PARALLELSORT_REDUCE_COVERAGE);
    }
    c.numReduceThreadgroupPerBin = scanValues / FFX_PARALLELSORT_SORT_BIN_COUNT;
    c.numScanValues = scanValues;
    c.padding0 = 0;
    c.padding1 = 0;
    out_constants[0] = c;
}
