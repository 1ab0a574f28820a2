// The subtree roots of a band: the internal nodes at its top level, in the
// order the counter hands out their slots.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<LBVHBuildConstants> Constants : register(b0);
[[vk::binding(6, 0)]] StructuredBuffer<uint> _InLBVHMaxDepth : register(t0);
[[vk::binding(9, 0)]] StructuredBuffer<uint> _InLBVHNodeLevels : register(t1);
[[vk::binding(3, 0)]] RWStructuredBuffer<uint> _OutLBVHRootNodeIds : register(u0);
[[vk::binding(4, 0)]] RWStructuredBuffer<uint> _InOutLBVHRootCount : register(u1);

[numthreads(256, 1, 1)]
void CSComputeLBVHBoundsCollectRoots(uint3 threadId : SV_DispatchThreadID)
{
    uint i = threadId.x;
    if (i >= (uint)Constants.mInternalCount)
    {
        return;
    }
    uint begin = (uint)max(Constants.mLevelBegin, 0);
    if (begin > _InLBVHMaxDepth[0] || _InLBVHNodeLevels[i] != begin)
    {
        return;
    }
    uint slot;
    InterlockedAdd(_InOutLBVHRootCount[0], 1u, slot);
    _OutLBVHRootNodeIds[slot] = (uint)Constants.mLeafCount + i;
}
