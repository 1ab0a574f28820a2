// Places the tubes of one batch in the order of the wires' batch indices.
// Wire records arrive in the order their threads reserved slots, which
// changes from run to run; placing the tubes by batch index instead makes the
// index buffer, and so the order in which the draw meets the triangles, the
// same in every run: where two tubes cover a pixel at the same depth, the one
// of the lower batch index wins, whatever the threads did.
//
// One group. The written slots are first filed by batch index; each thread
// then takes a contiguous run of batch indices and sums what its tubes need,
// an exclusive scan of those sums over the group gives every run its first
// placement, vertex and index, and each thread places its run's tubes. The
// totals go to VertIndCounters for the draw arguments.

#include "WireRecords.h"
#include "TubeSizes.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<TubePlacementConstants> Constants : register(b0);
[[vk::binding(1, 0)]] ByteAddressBuffer _WireCounters : register(t0);
[[vk::binding(2, 0)]] StructuredBuffer<Wire> _Wires : register(t1);
// Written and read back by different threads of the group.
[[vk::binding(3, 0)]] globallycoherent RWStructuredBuffer<uint> _WireSlots : register(u0);
[[vk::binding(4, 0)]] RWStructuredBuffer<TubePlacement> _TubePlacements : register(u1);
[[vk::binding(5, 0)]] RWByteAddressBuffer _VertIndCounters : register(u2);

static const uint kThreads = 256u;

groupshared uint sPlacements[kThreads];
groupshared uint sVertices[kThreads];
groupshared uint sIndices[kThreads];

[numthreads(256, 1, 1)]
void CSPlaceTubes(uint3 groupThreadId : SV_GroupThreadID)
{
    uint t = groupThreadId.x;
    uint count = (uint)max(Constants.mBatchIndexCount, 0);
    uint rings = (uint)max(Constants.mRadialSegments, 0);
    uint written = min(_WireCounters.Load(kWireCountersWiresCount), count);

    for (uint j = t; j < count; j += kThreads)
    {
        _WireSlots[j] = kNoWireSlot;
    }
    DeviceMemoryBarrierWithGroupSync();
    for (uint s = t; s < written; s += kThreads)
    {
        uint index = _Wires[s].batchIndex;
        if (index < count)
        {
            _WireSlots[index] = s;
        }
    }
    DeviceMemoryBarrierWithGroupSync();

    uint run = (count + kThreads - 1u) / kThreads;
    uint begin = min(t * run, count);
    uint end = min(begin + run, count);
    uint placements = 0u;
    uint vertices = 0u;
    uint indices = 0u;
    for (uint a = begin; a < end; ++a)
    {
        uint slot = _WireSlots[a];
        if (slot != kNoWireSlot)
        {
            uint dots = _Wires[slot].dotsCount;
            placements += 1u;
            vertices += TubeVertexCount(dots, rings);
            indices += TubeIndexCount(dots, rings);
        }
    }
    sPlacements[t] = placements;
    sVertices[t] = vertices;
    sIndices[t] = indices;
    GroupMemoryBarrierWithGroupSync();
    if (t == 0u)
    {
        uint3 sum = uint3(0u, 0u, 0u);
        for (uint k = 0u; k < kThreads; ++k)
        {
            uint3 own = uint3(sPlacements[k], sVertices[k], sIndices[k]);
            sPlacements[k] = sum.x;
            sVertices[k] = sum.y;
            sIndices[k] = sum.z;
            sum += own;
        }
        _VertIndCounters.Store2(kVertIndCountersVertsCount, sum.yz);
        // A record whose batch index is out of range or another's places no
        // tube: its entry says so, so that the tube pass never reads one
        // left from an earlier batch.
        for (uint p = sum.x; p < written; ++p)
        {
            TubePlacement none;
            none.wireSlot = kNoWireSlot;
            none.vertexBase = 0u;
            none.indexBase = 0u;
            none.padding = 0u;
            _TubePlacements[p] = none;
        }
    }
    GroupMemoryBarrierWithGroupSync();

    uint at = sPlacements[t];
    uint vertexBase = sVertices[t];
    uint indexBase = sIndices[t];
    for (uint b = begin; b < end; ++b)
    {
        uint slot = _WireSlots[b];
        if (slot != kNoWireSlot)
        {
            uint dots = _Wires[slot].dotsCount;
            TubePlacement placement;
            placement.wireSlot = slot;
            placement.vertexBase = vertexBase;
            placement.indexBase = indexBase;
            placement.padding = 0u;
            _TubePlacements[at] = placement;
            at += 1u;
            vertexBase += TubeVertexCount(dots, rings);
            indexBase += TubeIndexCount(dots, rings);
        }
    }
}
