// One box per indexed triangle. Positions are three floats at byte
// index * mStructSizeBytes (unsigned 32-bit arithmetic) of a raw buffer.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<ComputeTriangleAABBConstants> Constants : register(b0);
[[vk::binding(1, 0)]] StructuredBuffer<uint> _Indexes : register(t0);
[[vk::binding(2, 0)]] ByteAddressBuffer _Positions : register(t1);
[[vk::binding(3, 0)]] RWStructuredBuffer<AABBMinMax> _OutTriangleAABBs : register(u0);

float3 LoadPosition(uint vertex)
{
    return asfloat(_Positions.Load3(vertex * (uint)Constants.mStructSizeBytes));
}

[numthreads(256, 1, 1)]
void CSComputeTriangleAABB(uint3 threadId : SV_DispatchThreadID)
{
    uint t = threadId.x;
    if (t >= (uint)Constants.mCount)
    {
        return;
    }
    float3 p0 = LoadPosition(_Indexes[3 * t]);
    float3 p1 = LoadPosition(_Indexes[3 * t + 1]);
    float3 p2 = LoadPosition(_Indexes[3 * t + 2]);
    AABBMinMax box;
    box.mMinPos = float4(min(p0, min(p1, p2)), 1.0f);
    box.mMaxPos = float4(max(p0, max(p1, p2)), 1.0f);
    _OutTriangleAABBs[t] = box;
}
