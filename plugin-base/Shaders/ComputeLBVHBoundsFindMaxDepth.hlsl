// The deepest level of any internal node.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<LBVHBuildConstants> Constants : register(b0);
[[vk::binding(9, 0)]] StructuredBuffer<uint> _InLBVHNodeLevels : register(t0);
[[vk::binding(2, 0)]] RWStructuredBuffer<uint> _InOutLBVHMaxDepth : register(u0);

[numthreads(256, 1, 1)]
void CSComputeLBVHBoundsFindMaxDepth(uint3 threadId : SV_DispatchThreadID)
{
    uint i = threadId.x;
    if (i >= (uint)Constants.mInternalCount)
    {
        return;
    }
    InterlockedMax(_InOutLBVHMaxDepth[0], _InLBVHNodeLevels[i]);
}
