// One group per 256 subtree roots of the band, at least one group and no more
// than a dispatch may have.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<LBVHBuildConstants> Constants : register(b0);
[[vk::binding(6, 0)]] StructuredBuffer<uint> _InLBVHMaxDepth : register(t0);
[[vk::binding(8, 0)]] StructuredBuffer<uint> _InLBVHRootCount : register(t1);
[[vk::binding(10, 0)]] RWStructuredBuffer<DispatchIndirectArguments> _OutDispatchArgs : register(u0);

[numthreads(1, 1, 1)]
void CSComputeLBVHBoundsBuildDispatchArgs(uint3 threadId : SV_DispatchThreadID)
{
    if (threadId.x != 0)
    {
        return;
    }
    uint begin = (uint)max(Constants.mLevelBegin, 0);
    uint count = begin <= _InLBVHMaxDepth[0] ? _InLBVHRootCount[0] : 0u;
    DispatchIndirectArguments arguments;
    uint groups = (count + kLBVHRangeRootsPerGroup - 1) / kLBVHRangeRootsPerGroup;
    arguments.mThreadGroupCountX = clamp(groups, 1u, kLBVHMaxBandGroups);
    arguments.mThreadGroupCountY = 1;
    arguments.mThreadGroupCountZ = 1;
    arguments.mPadding0 = 0;
    _OutDispatchArgs[0] = arguments;
}
