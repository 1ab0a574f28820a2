// The boxes of one band subtree per group. Thread 0 lists the subtree's
// internal nodes breadth first, down to L levels below the root, and the
// nodes just below them (leaves, or internal nodes an earlier band already
// finished) as the frontier. The frontier boxes are read from memory, the
// listed nodes' boxes are united level by level from the deepest up in
// group-shared slots, and written back. Links are left as they are. A band
// has at most kLBVHMaxBandGroups groups: group g takes roots g,
// g + kLBVHMaxBandGroups, and so on.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<LBVHBuildConstants> Constants : register(b0);
[[vk::binding(6, 0)]] StructuredBuffer<uint> _InLBVHMaxDepth : register(t0);
[[vk::binding(7, 0)]] StructuredBuffer<uint> _InLBVHRootNodeIds : register(t1);
[[vk::binding(8, 0)]] StructuredBuffer<uint> _InLBVHRootCount : register(t2);
[[vk::binding(1, 0)]] RWStructuredBuffer<LBVHNode> _InOutLBVHNodes : register(u0);

// A full binary tree of seven levels has 127 internal nodes and 128
// children below its last level: no walk of at most seven levels needs more.
#define RANGE_MAX_LEVELS 7
#define RANGE_MAX_INTERNAL 127
#define RANGE_MAX_FRONTIER 128
#define RANGE_SLOTS (RANGE_MAX_INTERNAL + RANGE_MAX_FRONTIER)

groupshared uint gRangeInternalNodeIds[RANGE_MAX_INTERNAL];
groupshared uint gRangeInternalDepths[RANGE_MAX_INTERNAL];
groupshared uint gRangeChildSlotsL[RANGE_MAX_INTERNAL];
groupshared uint gRangeChildSlotsR[RANGE_MAX_INTERNAL];
groupshared uint gRangeFrontierNodeIds[RANGE_MAX_FRONTIER];
groupshared uint gRangeInternalCount;
groupshared uint gRangeFrontierCount;
groupshared float4 gRangeBoundsMin[RANGE_SLOTS];
groupshared float4 gRangeBoundsMax[RANGE_SLOTS];

// The slot a child's box will be found in: a listed internal node's own, or
// a frontier slot.
uint AddChild(uint child, uint childDepth, uint levels, uint leafCount)
{
    if (childDepth < levels && child != kLBVHNullIndex && child >= leafCount)
    {
        uint position = gRangeInternalCount;
        gRangeInternalNodeIds[position] = child;
        gRangeInternalDepths[position] = childDepth;
        gRangeInternalCount = position + 1;
        return position;
    }
    uint frontier = gRangeFrontierCount;
    gRangeFrontierNodeIds[frontier] = child;
    gRangeFrontierCount = frontier + 1;
    return RANGE_MAX_INTERNAL + frontier;
}

[numthreads(256, 1, 1)]
void CSComputeLBVHBoundsRangeInGroup(uint3 groupId : SV_GroupID, uint3 groupThreadId : SV_GroupThreadID)
{
    uint g = groupId.x;
    uint t = groupThreadId.x;
    uint begin = (uint)max(Constants.mLevelBegin, 0);
    // Uniform across the group, so every thread leaves or none does.
    if (Constants.mInternalCount == 0 || begin > _InLBVHMaxDepth[0] || g >= _InLBVHRootCount[0])
    {
        return;
    }
    uint levels = min((uint)(max(Constants.mLevelEnd, Constants.mLevelBegin) - (int)begin + 1), RANGE_MAX_LEVELS);
    if (levels == 0)
    {
        return;
    }
    uint leafCount = (uint)Constants.mLeafCount;

    uint rootCount = _InLBVHRootCount[0];
    for (uint root = g; root < rootCount; root += kLBVHMaxBandGroups)
    {
        if (t < RANGE_MAX_INTERNAL)
        {
            gRangeInternalNodeIds[t] = kLBVHNullIndex;
            gRangeInternalDepths[t] = 0;
            gRangeChildSlotsL[t] = kLBVHNullIndex;
            gRangeChildSlotsR[t] = kLBVHNullIndex;
        }
        if (t < RANGE_MAX_FRONTIER)
        {
            gRangeFrontierNodeIds[t] = kLBVHNullIndex;
        }
        if (t < RANGE_SLOTS)
        {
            gRangeBoundsMin[t] = float4(0.0f, 0.0f, 0.0f, 0.0f);
            gRangeBoundsMax[t] = float4(0.0f, 0.0f, 0.0f, 0.0f);
        }
        GroupMemoryBarrierWithGroupSync();

        if (t == 0)
        {
            gRangeInternalNodeIds[0] = _InLBVHRootNodeIds[root];
            gRangeInternalDepths[0] = 0;
            gRangeInternalCount = 1;
            gRangeFrontierCount = 0;
            for (uint k = 0; k < gRangeInternalCount; ++k)
            {
                LBVHNode node = _InOutLBVHNodes[gRangeInternalNodeIds[k]];
                uint childDepth = gRangeInternalDepths[k] + 1;
                gRangeChildSlotsL[k] = AddChild(node.mChildL, childDepth, levels, leafCount);
                gRangeChildSlotsR[k] = AddChild(node.mChildR, childDepth, levels, leafCount);
            }
        }
        GroupMemoryBarrierWithGroupSync();

        uint frontierCount = gRangeFrontierCount;
        uint internalCount = gRangeInternalCount;
        if (t < frontierCount)
        {
            LBVHNode node = _InOutLBVHNodes[gRangeFrontierNodeIds[t]];
            gRangeBoundsMin[RANGE_MAX_INTERNAL + t] = node.mBoundsMin;
            gRangeBoundsMax[RANGE_MAX_INTERNAL + t] = node.mBoundsMax;
        }
        GroupMemoryBarrierWithGroupSync();

        for (int r = RANGE_MAX_LEVELS - 1; r >= 0; --r)
        {
            if ((uint)r < levels && t < internalCount && gRangeInternalDepths[t] == (uint)r)
            {
                uint left = gRangeChildSlotsL[t];
                uint right = gRangeChildSlotsR[t];
                gRangeBoundsMin[t] = float4(min(gRangeBoundsMin[left].xyz, gRangeBoundsMin[right].xyz), 1.0f);
                gRangeBoundsMax[t] = float4(max(gRangeBoundsMax[left].xyz, gRangeBoundsMax[right].xyz), 1.0f);
            }
            GroupMemoryBarrierWithGroupSync();
        }

        if (t < internalCount)
        {
            uint node = gRangeInternalNodeIds[t];
            _InOutLBVHNodes[node].mBoundsMin = gRangeBoundsMin[t];
            _InOutLBVHNodes[node].mBoundsMax = gRangeBoundsMax[t];
        }
        // The next root reuses the shared state the writes above still read.
        GroupMemoryBarrierWithGroupSync();
    }
}
