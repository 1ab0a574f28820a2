// Centroid of each indexed triangle, ((p1 + p0) + p2) / 3 with w = 1.
// Positions are three floats at byte index * mStructSizeBytes (unsigned
// 32-bit arithmetic) of a raw buffer. _Indexes is only read, but is bound
// for unordered access.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<ComputeTriangleCentroidsConstants> Constants : register(b0);
[[vk::binding(2, 0)]] ByteAddressBuffer _Positions : register(t0);
[[vk::binding(1, 0)]] RWStructuredBuffer<uint> _Indexes : register(u0);
[[vk::binding(3, 0)]] RWStructuredBuffer<float4> _OutCentroids : register(u1);

float3 LoadPosition(uint vertex)
{
    return asfloat(_Positions.Load3(vertex * (uint)Constants.mStructSizeBytes));
}

[numthreads(256, 1, 1)]
void CSComputeTriangleCentroids(uint3 threadId : SV_DispatchThreadID)
{
    uint t = threadId.x;
    if (t >= (uint)Constants.mCount)
    {
        return;
    }
    float3 p0 = LoadPosition(_Indexes[3 * t]);
    float3 p1 = LoadPosition(_Indexes[3 * t + 1]);
    float3 p2 = LoadPosition(_Indexes[3 * t + 2]);
    // The float nearest to 1/3, spelled out so no compiler rounds it otherwise.
    const float third = asfloat(0x3EAAAAABu);
    _OutCentroids[t] = float4(((p1 + p0) + p2) * third, 1.0f);
}
