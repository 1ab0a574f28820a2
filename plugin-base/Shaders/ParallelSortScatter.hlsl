// Moves each key and its payload to its place for the current digit. Each
// group walks its blocks; in a block, thread t holds the keys at block start +
// t + 128 k for the rounds k = 0 .. 3. A key's place is the running offset of
// its bin, plus the keys of its bin in the block's earlier rounds, plus those
// of lower threads in its own round: so keys of one bin keep their input
// order and the sort stays stable. The counts of a round travel packed, 8 bits
// per bin (at most 128 per bin). Slots beyond numKeys count nothing and are
// never written.
//
// Wave variant: a key's rank among the lower lanes of its wave comes from a
// wave prefix sum; after one barrier, 16 threads (one per bin) walk the waves'
// counts round by round and write where each wave's keys of each bin start;
// after a second barrier every thread writes its keys. Shared state is kept
// twice, by block parity, so two barriers per block suffice.
// Plain variant: a log-step scan of the packed counts over the group's
// threads.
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

#ifdef SHADER_AVAILABLE_WAVEBASIC
// Waves have at least 4 lanes (the sorter picks the plain variant for fewer),
// so a group has at most 32 of them.
#define FFX_PARALLELSORT_MAX_WAVES 32
// Per block parity, each wave's packed counts per round, at (parity x waves +
// wave) x rounds + round.
groupshared uint4 gs_FFX_PARALLELSORT_WaveCounts[2 * FFX_PARALLELSORT_MAX_WAVES * FFX_PARALLELSORT_ROUNDS];
// Per block parity, the first output position of the keys of each round, wave
// and bin, at ((parity x rounds + round) x waves + wave) x bins + bin.
groupshared uint gs_FFX_PARALLELSORT_WaveStarts[2 * FFX_PARALLELSORT_ROUNDS * FFX_PARALLELSORT_MAX_WAVES *
                                                FFX_PARALLELSORT_SORT_BIN_COUNT];
#else
// Running output position of each bin for the group's next key.
groupshared uint gs_FFX_PARALLELSORT_BinOffsets[FFX_PARALLELSORT_SORT_BIN_COUNT];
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

// The block's keys of this thread: key, payload, digit, whether it exists,
// and its packed count, for rounds 0 .. 3.
void FfxParallelSortLoadBlock(cbParallelSort c, uint shift, uint blockStart, uint localId,
                              out uint keys[FFX_PARALLELSORT_ROUNDS], out uint payloads[FFX_PARALLELSORT_ROUNDS],
                              out uint digits[FFX_PARALLELSORT_ROUNDS], out bool valid[FFX_PARALLELSORT_ROUNDS],
                              out uint4 counts[FFX_PARALLELSORT_ROUNDS])
{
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
}

#ifdef SHADER_AVAILABLE_WAVEBASIC
[numthreads(FFX_PARALLELSORT_THREADGROUP_SIZE, 1, 1)]
void FfxParallelSortScatter(uint localId : SV_GroupThreadID, uint groupId : SV_GroupID)
{
    cbParallelSort c = in_constants[0];
    uint shift = cbShift.shift;
    uint waveIndex = localId / WaveGetLaneCount();
    uint waveCount = FfxParallelSortWaveCount();
    uint lastLane = min(WaveGetLaneCount(), FFX_PARALLELSORT_THREADGROUP_SIZE - waveIndex * WaveGetLaneCount()) - 1;

    // Thread b < 16 keeps the running output position of bin b.
    uint binOffset = 0;
    if (localId < FFX_PARALLELSORT_SORT_BIN_COUNT)
    {
        binOffset = rw_sum_table[localId * c.numThreadGroups + groupId];
    }

    uint firstBlock;
    uint blockCount;
    FfxParallelSortGroupBlocks(c, groupId, firstBlock, blockCount);
    for (uint block = 0; block < blockCount; ++block)
    {
        uint blockStart = (firstBlock + block) * FFX_PARALLELSORT_BLOCK_SIZE;
        uint parity = block & 1u;
        uint keys[FFX_PARALLELSORT_ROUNDS];
        uint payloads[FFX_PARALLELSORT_ROUNDS];
        uint digits[FFX_PARALLELSORT_ROUNDS];
        bool valid[FFX_PARALLELSORT_ROUNDS];
        uint4 counts[FFX_PARALLELSORT_ROUNDS];
        FfxParallelSortLoadBlock(c, shift, blockStart, localId, keys, payloads, digits, valid, counts);

        uint4 lanePrefix[FFX_PARALLELSORT_ROUNDS];
        [unroll]
        for (uint r = 0; r < FFX_PARALLELSORT_ROUNDS; ++r)
        {
            lanePrefix[r] = FfxParallelSortWaveExclusivePrefix4(counts[r]);
            // The wave's last lane holds the wave's total in its inclusive sum.
            if (WaveGetLaneIndex() == lastLane)
            {
                gs_FFX_PARALLELSORT_WaveCounts[(parity * FFX_PARALLELSORT_MAX_WAVES + waveIndex) *
                                                   FFX_PARALLELSORT_ROUNDS + r] = lanePrefix[r] + counts[r];
            }
        }
        GroupMemoryBarrierWithGroupSync();

        if (localId < FFX_PARALLELSORT_SORT_BIN_COUNT)
        {
            [unroll]
            for (uint round = 0; round < FFX_PARALLELSORT_ROUNDS; ++round)
            {
                uint starts = ((parity * FFX_PARALLELSORT_ROUNDS + round) * FFX_PARALLELSORT_MAX_WAVES) *
                              FFX_PARALLELSORT_SORT_BIN_COUNT + localId;
                for (uint wave = 0; wave < waveCount; ++wave)
                {
                    gs_FFX_PARALLELSORT_WaveStarts[starts + wave * FFX_PARALLELSORT_SORT_BIN_COUNT] = binOffset;
                    binOffset += FfxParallelSortPackedCount(
                        gs_FFX_PARALLELSORT_WaveCounts[(parity * FFX_PARALLELSORT_MAX_WAVES + wave) *
                                                           FFX_PARALLELSORT_ROUNDS + round],
                        localId);
                }
            }
        }
        GroupMemoryBarrierWithGroupSync();

        [unroll]
        for (uint w = 0; w < FFX_PARALLELSORT_ROUNDS; ++w)
        {
            if (valid[w])
            {
                uint digit = digits[w];
                uint destination =
                    gs_FFX_PARALLELSORT_WaveStarts[((parity * FFX_PARALLELSORT_ROUNDS + w) * FFX_PARALLELSORT_MAX_WAVES +
                                                    waveIndex) * FFX_PARALLELSORT_SORT_BIN_COUNT + digit] +
                    FfxParallelSortPackedCount(lanePrefix[w], digit);
                rw_dest_keys[destination] = keys[w];
                rw_dest_payloads[destination] = payloads[w];
            }
        }
    }
}
#else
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
        FfxParallelSortLoadBlock(c, shift, blockStart, localId, keys, payloads, digits, valid, counts);

        // Exclusive prefix over the group's threads and totals, per round.
        uint4 prefix[FFX_PARALLELSORT_ROUNDS];
        uint4 totals[FFX_PARALLELSORT_ROUNDS];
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
#endif
