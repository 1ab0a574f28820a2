// Moves each key and its payload to its place for the current digit. Each
// group walks its blocks; in a block, thread t holds the keys at block start +
// t + 128 k for the rounds k = 0 .. 3. A key's place is the running offset of
// its bin, plus the keys of its bin in the block's earlier rounds, plus those
// of lower threads in its own round: so keys of one bin keep their input
// order and the sort stays stable. The counts of a round travel packed, 8 bits
// per bin (at most 128 per bin), and one group-wide exclusive prefix sum of
// the four rounds' packed counts gives every key its rank. Slots beyond
// numKeys count nothing and are never written.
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

#define FFX_PARALLELSORT_ROUNDS FFX_PARALLELSORT_ELEMENTS_PER_THREAD
#define FFX_PARALLELSORT_DIGIT_MASK (FFX_PARALLELSORT_SORT_BIN_COUNT - 1)

// Running output position of each bin for the group's next key.
groupshared uint gs_FFX_PARALLELSORT_BinOffsets[FFX_PARALLELSORT_SORT_BIN_COUNT];

#ifdef SHADER_AVAILABLE_WAVEBASIC
// Packed counts per wave and round, at wave x rounds + round.
groupshared uint4 gs_FFX_PARALLELSORT_RoundCounts[FFX_PARALLELSORT_ROUNDS * FFX_PARALLELSORT_THREADGROUP_SIZE];
#else
// Two halves of packed counts per round and thread, at half + round x 128 +
// thread, for the log-step scan.
#define FFX_PARALLELSORT_SCAN_HALF (FFX_PARALLELSORT_ROUNDS * FFX_PARALLELSORT_THREADGROUP_SIZE)
groupshared uint4 gs_FFX_PARALLELSORT_RoundCounts[2 * FFX_PARALLELSORT_SCAN_HALF];
#endif

// One key of digit in packed form: bin b is byte b mod 4 of word b / 4.
uint4 FfxParallelSortPackedDigit(uint digit)
{
    uint bit = 1u << ((digit & 3u) * 8u);
    uint word = digit >> 2u;
    return uint4(word == 0u ? bit : 0u, word == 1u ? bit : 0u, word == 2u ? bit : 0u, word == 3u ? bit : 0u);
}

uint FfxParallelSortPackedCount(uint4 packed, uint digit)
{
    uint word = digit >> 2u;
    uint value = word == 0u ? packed.x : word == 1u ? packed.y : word == 2u ? packed.z : packed.w;
    return (value >> ((digit & 3u) * 8u)) & 0xFFu;
}

[numthreads(FFX_PARALLELSORT_THREADGROUP_SIZE, 1, 1)]
void FfxParallelSortScatter(uint localId : SV_GroupThreadID, uint groupId : SV_GroupID)
{
    cbParallelSort c = in_constants[0];
    uint shift = cbShift.shift;

    // Read by every thread only after the first block's barrier.
    if (localId < FFX_PARALLELSORT_SORT_BIN_COUNT)
    {
        gs_FFX_PARALLELSORT_BinOffsets[localId] = rw_sum_table[localId * c.numThreadGroups + groupId];
    }
#ifdef SHADER_AVAILABLE_WAVEBASIC
    uint waveIndex = localId / WaveGetLaneCount();
    uint waveCount = FfxParallelSortWaveCount();
#endif

    uint firstBlock;
    uint blockCount;
    FfxParallelSortGroupBlocks(c, groupId, firstBlock, blockCount);
    for (uint block = 0; block < blockCount; ++block)
    {
        uint blockStart = (firstBlock + block) * FFX_PARALLELSORT_BLOCK_SIZE;
        uint keys[FFX_PARALLELSORT_ROUNDS];
        uint payloads[FFX_PARALLELSORT_ROUNDS];
        uint digits[FFX_PARALLELSORT_ROUNDS];
        bool valid[FFX_PARALLELSORT_ROUNDS];
        uint4 counts[FFX_PARALLELSORT_ROUNDS];
        [unroll]
        for (uint k = 0; k < FFX_PARALLELSORT_ROUNDS; ++k)
        {
            uint index = blockStart + localId + k * FFX_PARALLELSORT_THREADGROUP_SIZE;
            valid[k] = index < c.numKeys;
            keys[k] = 0u;
            payloads[k] = 0u;
            if (valid[k])
            {
                keys[k] = rw_source_keys[index];
                payloads[k] = rw_source_payloads[index];
            }
            digits[k] = (keys[k] >> shift) & FFX_PARALLELSORT_DIGIT_MASK;
            counts[k] = valid[k] ? FfxParallelSortPackedDigit(digits[k]) : uint4(0u, 0u, 0u, 0u);
        }

        // Exclusive prefix over the group's threads and totals, per round.
        uint4 prefix[FFX_PARALLELSORT_ROUNDS];
        uint4 totals[FFX_PARALLELSORT_ROUNDS];
#ifdef SHADER_AVAILABLE_WAVEBASIC
        [unroll]
        for (uint w = 0; w < FFX_PARALLELSORT_ROUNDS; ++w)
        {
            prefix[w] = FfxParallelSortWaveExclusivePrefix4(counts[w]);
            uint4 waveTotal = WaveActiveSum(counts[w]);
            if (WaveIsFirstLane())
            {
                gs_FFX_PARALLELSORT_RoundCounts[waveIndex * FFX_PARALLELSORT_ROUNDS + w] = waveTotal;
            }
            totals[w] = uint4(0u, 0u, 0u, 0u);
        }
        GroupMemoryBarrierWithGroupSync();
        for (uint wave = 0; wave < waveCount; ++wave)
        {
            [unroll]
            for (uint r = 0; r < FFX_PARALLELSORT_ROUNDS; ++r)
            {
                uint4 entry = gs_FFX_PARALLELSORT_RoundCounts[wave * FFX_PARALLELSORT_ROUNDS + r];
                totals[r] += entry;
                prefix[r] += wave < waveIndex ? entry : uint4(0u, 0u, 0u, 0u);
            }
        }
#else
        uint4 inclusive[FFX_PARALLELSORT_ROUNDS];
        [unroll]
        for (uint r0 = 0; r0 < FFX_PARALLELSORT_ROUNDS; ++r0)
        {
            inclusive[r0] = counts[r0];
            gs_FFX_PARALLELSORT_RoundCounts[r0 * FFX_PARALLELSORT_THREADGROUP_SIZE + localId] = counts[r0];
        }
        GroupMemoryBarrierWithGroupSync();
        uint source = 0;
        [unroll]
        for (uint step = 1; step < FFX_PARALLELSORT_THREADGROUP_SIZE; step <<= 1)
        {
            [unroll]
            for (uint r1 = 0; r1 < FFX_PARALLELSORT_ROUNDS; ++r1)
            {
                if (localId >= step)
                {
                    inclusive[r1] +=
                        gs_FFX_PARALLELSORT_RoundCounts[source + r1 * FFX_PARALLELSORT_THREADGROUP_SIZE + localId - step];
                }
            }
            source ^= FFX_PARALLELSORT_SCAN_HALF;
            [unroll]
            for (uint r2 = 0; r2 < FFX_PARALLELSORT_ROUNDS; ++r2)
            {
                gs_FFX_PARALLELSORT_RoundCounts[source + r2 * FFX_PARALLELSORT_THREADGROUP_SIZE + localId] =
                    inclusive[r2];
            }
            GroupMemoryBarrierWithGroupSync();
        }
        [unroll]
        for (uint r3 = 0; r3 < FFX_PARALLELSORT_ROUNDS; ++r3)
        {
            prefix[r3] = inclusive[r3] - counts[r3];
            totals[r3] = gs_FFX_PARALLELSORT_RoundCounts[source + r3 * FFX_PARALLELSORT_THREADGROUP_SIZE +
                                                         FFX_PARALLELSORT_THREADGROUP_SIZE - 1];
        }
#endif

        [unroll]
        for (uint round = 0; round < FFX_PARALLELSORT_ROUNDS; ++round)
        {
            uint digit = digits[round];
            uint rank = FfxParallelSortPackedCount(prefix[round], digit);
            [unroll]
            for (uint earlier = 0; earlier < round; ++earlier)
            {
                rank += FfxParallelSortPackedCount(totals[earlier], digit);
            }
            if (valid[round])
            {
                uint destination = gs_FFX_PARALLELSORT_BinOffsets[digit] + rank;
                rw_dest_keys[destination] = keys[round];
                rw_dest_payloads[destination] = payloads[round];
            }
        }
        // Every thread has read the offsets and counts before they change.
        GroupMemoryBarrierWithGroupSync();
        if (localId < FFX_PARALLELSORT_SORT_BIN_COUNT)
        {
            uint added = 0;
            [unroll]
            for (uint r4 = 0; r4 < FFX_PARALLELSORT_ROUNDS; ++r4)
            {
                added += FfxParallelSortPackedCount(totals[r4], localId);
            }
            gs_FFX_PARALLELSORT_BinOffsets[localId] += added;
        }
    }
}
