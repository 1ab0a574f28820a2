// Moves each key and its payload to its place for the current digit. Each
// group walks its blocks in rounds of 128 keys, orders a round by digit with
// two stable 2-bit counting steps, and writes every key at the running offset
// of its bin plus its rank in the round; the sort stays stable. Slots beyond
// numKeys hold the key with all bits set and are never written.
// Root parameters: 0 SRV t0 in_constants, 1 CBV b1 cbShift, 2 UAV u2
// rw_source_keys, 3 UAV u3 rw_dest_keys, 4 UAV u4 rw_source_payloads, 5 UAV
// u5 rw_dest_payloads, 6 UAV u6 rw_sum_table.

#include "ParallelSortCommon.hlsli"

[[vk::binding(0, 0)]] StructuredBuffer<cbParallelSort> in_constants : register(t0);
[[vk::binding(1, 0)]] ConstantBuffer<ShiftConstants> cbShift : register(b1);
[[vk::binding(2, 0)]] RWStructuredBuffer<uint> rw_source_keys : register(u2);
[[vk::binding(3, 0)]] RWStructuredBuffer<uint> rw_dest_keys : register(u3);
[[vk::binding(4, 0)]] RWStructuredBuffer<uint> rw_source_payloads : register(u4);
[[vk::binding(5, 0)]] RWStructuredBuffer<uint> rw_dest_payloads : register(u5);
[[vk::binding(6, 0)]] RWStructuredBuffer<uint> rw_sum_table : register(u6);

groupshared uint gs_FFX_PARALLELSORT_BinOffsets[FFX_PARALLELSORT_SORT_BIN_COUNT];
groupshared uint gs_FFX_PARALLELSORT_LocalStart[FFX_PARALLELSORT_SORT_BIN_COUNT];
groupshared uint gs_FFX_PARALLELSORT_LocalEnd[FFX_PARALLELSORT_SORT_BIN_COUNT];
groupshared uint gs_FFX_PARALLELSORT_Keys[FFX_PARALLELSORT_THREADGROUP_SIZE];
groupshared uint gs_FFX_PARALLELSORT_Payloads[FFX_PARALLELSORT_THREADGROUP_SIZE];

#define FFX_PARALLELSORT_DIGIT_MASK (FFX_PARALLELSORT_SORT_BIN_COUNT - 1)

[numthreads(FFX_PARALLELSORT_THREADGROUP_SIZE, 1, 1)]
void FfxParallelSortScatter(uint localId : SV_GroupThreadID, uint groupId : SV_GroupID)
{
    cbParallelSort c = in_constants[0];
    uint shift = cbShift.shift;

    if (localId < FFX_PARALLELSORT_SORT_BIN_COUNT)
    {
        gs_FFX_PARALLELSORT_BinOffsets[localId] = rw_sum_table[localId * c.numThreadGroups + groupId];
    }

    uint firstBlock;
    uint blockCount;
    FfxParallelSortGroupBlocks(c, groupId, firstBlock, blockCount);
    for (uint block = 0; block < blockCount; ++block)
    {
        uint blockStart = (firstBlock + block) * FFX_PARALLELSORT_BLOCK_SIZE;
        for (uint roundIndex = 0; roundIndex < FFX_PARALLELSORT_ELEMENTS_PER_THREAD; ++roundIndex)
        {
            uint index = blockStart + localId + roundIndex * FFX_PARALLELSORT_THREADGROUP_SIZE;
            uint key = 0xFFFFFFFFu;
            uint payload = 0;
            if (index < c.numKeys)
            {
                key = rw_source_keys[index];
                payload = rw_source_payloads[index];
            }
            if (localId < FFX_PARALLELSORT_SORT_BIN_COUNT)
            {
                gs_FFX_PARALLELSORT_LocalStart[localId] = 0;
                gs_FFX_PARALLELSORT_LocalEnd[localId] = 0;
            }

            // Two stable counting steps on 2 bits each. The four per-value
            // counts of a step travel packed in one word, 8 bits each (at most
            // 128 per value, so no byte carries into the next).
            for (uint bitShift = 0; bitShift < FFX_PARALLELSORT_SORT_BITS_PER_PASS; bitShift += 2)
            {
                uint value = (key >> (shift + bitShift)) & 3u;
                uint packed = 1u << (value * 8u);
                uint packedTotal;
                uint packedPrefix = FfxParallelSortGroupExclusivePrefix(packed, localId, packedTotal);
                uint position = (packedPrefix >> (value * 8u)) & 0xFFu;
                for (uint lower = 0; lower < value; ++lower)
                {
                    position += (packedTotal >> (lower * 8u)) & 0xFFu;
                }
                // Earlier readers of the roundIndex arrays are done (the prefix holds barriers).
                gs_FFX_PARALLELSORT_Keys[position] = key;
                gs_FFX_PARALLELSORT_Payloads[position] = payload;
                GroupMemoryBarrierWithGroupSync();
                key = gs_FFX_PARALLELSORT_Keys[localId];
                payload = gs_FFX_PARALLELSORT_Payloads[localId];
            }

            // The roundIndex is now ordered by digit: mark where each digit's run
            // starts and ends.
            uint digit = (key >> shift) & FFX_PARALLELSORT_DIGIT_MASK;
            if (localId == 0 ||
                ((gs_FFX_PARALLELSORT_Keys[localId - 1] >> shift) & FFX_PARALLELSORT_DIGIT_MASK) != digit)
            {
                gs_FFX_PARALLELSORT_LocalStart[digit] = localId;
            }
            if (localId == FFX_PARALLELSORT_THREADGROUP_SIZE - 1 ||
                ((gs_FFX_PARALLELSORT_Keys[localId + 1] >> shift) & FFX_PARALLELSORT_DIGIT_MASK) != digit)
            {
                gs_FFX_PARALLELSORT_LocalEnd[digit] = localId + 1;
            }
            GroupMemoryBarrierWithGroupSync();

            uint destination = gs_FFX_PARALLELSORT_BinOffsets[digit] + localId - gs_FFX_PARALLELSORT_LocalStart[digit];
            if (destination < c.numKeys)
            {
                rw_dest_keys[destination] = key;
                rw_dest_payloads[destination] = payload;
            }
            GroupMemoryBarrierWithGroupSync();

            if (localId < FFX_PARALLELSORT_SORT_BIN_COUNT)
            {
                gs_FFX_PARALLELSORT_BinOffsets[localId] +=
                    gs_FFX_PARALLELSORT_LocalEnd[localId] - gs_FFX_PARALLELSORT_LocalStart[localId];
            }
            GroupMemoryBarrierWithGroupSync();
        }
    }
}
