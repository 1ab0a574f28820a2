// Depth of each internal node: the parent steps from it to the root. The
// node buffer is only read, but is bound for unordered access.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<LBVHBuildConstants> Constants : register(b0);
[[vk::binding(1, 0)]] RWStructuredBuffer<LBVHNode> _InOutLBVHNodes : register(u0);
[[vk::binding(5, 0)]] RWStructuredBuffer<uint> _OutLBVHNodeLevels : register(u1);

[numthreads(256, 1, 1)]
void CSComputeLBVHBoundsNodeLevels(uint3 threadId : SV_DispatchThreadID)
{
    uint i = threadId.x;
    if (i >= (uint)Constants.mInternalCount)
    {
        return;
    }
    uint depth = 0;
    uint parent = _InOutLBVHNodes[(uint)Constants.mLeafCount + i].mParent;
    while (parent != kLBVHNullIndex)
    {
        ++depth;
        parent = _InOutLBVHNodes[parent].mParent;
    }
    _OutLBVHNodeLevels[i] = depth;
}
