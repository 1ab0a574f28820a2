// The box around each run of 256 input boxes: group g writes output element g.
// Elements past mCount count as the empty box.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<CountConstants> Constants : register(b0);
[[vk::binding(1, 0)]] StructuredBuffer<AABBMinMax> _InAABBData : register(t0);
[[vk::binding(2, 0)]] RWStructuredBuffer<AABBMinMax> _OutAABBMinMax : register(u0);

groupshared float3 gsMinPos[256];
groupshared float3 gsMaxPos[256];

[numthreads(256, 1, 1)]
void CSReduceAABB(uint3 groupId : SV_GroupID, uint3 groupThreadId : SV_GroupThreadID)
{
    uint i = groupThreadId.x;
    uint element = groupId.x * 256 + i;
    float3 minPos = float3(kFloatMax, kFloatMax, kFloatMax);
    float3 maxPos = -minPos;
    if (element < (uint)Constants.mCount)
    {
        AABBMinMax box = _InAABBData[element];
        minPos = box.mMinPos.xyz;
        maxPos = box.mMaxPos.xyz;
    }
    gsMinPos[i] = minPos;
    gsMaxPos[i] = maxPos;
    GroupMemoryBarrierWithGroupSync();

    [unroll]
    for (uint s = 128; s > 0; s >>= 1)
    {
        if (i < s)
        {
            gsMinPos[i] = min(gsMinPos[i], gsMinPos[i + s]);
            gsMaxPos[i] = max(gsMaxPos[i], gsMaxPos[i + s]);
        }
        GroupMemoryBarrierWithGroupSync();
    }

    if (i == 0)
    {
        AABBMinMax box;
        box.mMinPos = float4(gsMinPos[0], 1.0f);
        box.mMaxPos = float4(gsMaxPos[0], 1.0f);
        _OutAABBMinMax[groupId.x] = box;
    }
}
