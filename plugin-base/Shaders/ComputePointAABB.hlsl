// One degenerate box per point. Positions are three floats at byte
// i * mStructSizeBytes (unsigned 32-bit arithmetic) of a raw buffer.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<ComputePointAABBConstants> Constants : register(b0);
[[vk::binding(1, 0)]] ByteAddressBuffer _Positions : register(t0);
[[vk::binding(2, 0)]] RWStructuredBuffer<AABBMinMax> _OutPointAABBs : register(u0);

[numthreads(256, 1, 1)]
void CSComputePointAABB(uint3 threadId : SV_DispatchThreadID)
{
    uint i = threadId.x;
    if (i >= (uint)Constants.mCount)
    {
        return;
    }
    float3 p = asfloat(_Positions.Load3(i * (uint)Constants.mStructSizeBytes));
    AABBMinMax box;
    box.mMinPos = float4(p, 1.0f);
    box.mMaxPos = float4(p, 1.0f);
    _OutPointAABBs[i] = box;
}
