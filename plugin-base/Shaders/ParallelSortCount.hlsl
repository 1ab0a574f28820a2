// Counts the keys of each 4-bit digit in the blocks of one thread group and
// writes the 16 totals to the sum table at bin x numThreadGroups + group.
// Root parameters: 0 SRV t0 in_constants, 1 CBV b1 cbShift, 2 UAV u2
// rw_source_keys, 3 UAV u6 rw_sum_table.

#include "ParallelSortCommon.hlsli"

[[vk::binding(0, 0)]] StructuredBuffer<cbParallelSort> in_constants : register(t0);
[[vk::binding(1, 0)]] ConstantBuffer<ShiftConstants> cbShift : register(b1);
[[vk::binding(2, 0)]] RWStructuredBuffer<uint> rw_source_keys : register(u2);
[[vk::binding(3, 0)]] RWStructuredBuffer<uint> rw_sum_table : register(u6);

// One counter per bin and thread, so no thread contends for another's.
groupshared uint gs_FFX_PARALLELSORT_Histogram[FFX_PARALLELSORT_SORT_BIN_COUNT * FFX_PARALLELSORT_THREADGROUP_SIZE];

[numthreads(FFX_PARALLELSORT_THREADGROUP_SIZE, 1, 1)]
void FfxParallelSortCount(uint localId : SV_GroupThreadID, uint groupId : SV_GroupID)
{
    cbParallelSort c = in_constants[0];
    uint shift = cbShift.shift;

    for (uint bin = 0; bin < FFX_PARALLELSORT_SORT_BIN_COUNT; ++bin)
    {
        gs_FFX_PARALLELSORT_Histogram[bin * FFX_PARALLELSORT_THREADGROUP_SIZE + localId] = 0;
    }

    uint firstBlock;
    uint blockCount;
    FfxParallelSortGroupBlocks(c, groupId, firstBlock, blockCount);
    for (uint block = 0; block < blockCount; ++block)
    {
        uint blockStart = (firstBlock + block) * FFX_PARALLELSORT_BLOCK_SIZE;
        for (uint k = 0; k < FFX_PARALLELSORT_ELEMENTS_PER_THREAD; ++k)
        {
            uint index = blockStart + localId + k * FFX_PARALLELSORT_THREADGROUP_SIZE;
            if (index < c.numKeys)
            {
                uint digit = (rw_source_keys[index] >> shift) & (FFX_PARALLELSORT_SORT_BIN_COUNT - 1);
                gs_FFX_PARALLELSORT_Histogram[digit * FFX_PARALLELSORT_THREADGROUP_SIZE + localId] += 1;
            }
        }
    }
    GroupMemoryBarrierWithGroupSync();

    if (localId < FFX_PARALLELSORT_SORT_BIN_COUNT)
    {
        uint sum = 0;
        for (uint i = 0; i < FFX_PARALLELSORT_THREADGROUP_SIZE; ++i)
        {
            sum += gs_FFX_PARALLELSORT_Histogram[localId * FFX_PARALLELSORT_THREADGROUP_SIZE + i];
        }
        rw_sum_table[localId * c.numThreadGroups + groupId] = sum;
    }
}
