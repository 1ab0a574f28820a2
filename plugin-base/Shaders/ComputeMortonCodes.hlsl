// 30-bit Morton code of each centroid: its position within the mesh box in
// 10 bits per axis, interleaved x, y, z from bit 0 up.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<CountConstants> Constants : register(b0);
[[vk::binding(1, 0)]] StructuredBuffer<float4> _InPositions : register(t0);
[[vk::binding(2, 0)]] StructuredBuffer<AABBMinMax> _InAABBMinMax : register(t1);
[[vk::binding(3, 0)]] RWStructuredBuffer<uint> _OutMortonCodes : register(u0);

// Bit i of v moved to bit 3i.
uint SpreadBits(uint v)
{
    v &= 0x3FFu;
    v = (v | (v << 16)) & 0x030000FFu;
    v = (v | (v << 8)) & 0x0300F00Fu;
    v = (v | (v << 4)) & 0x030C30C3u;
    v = (v | (v << 2)) & 0x09249249u;
    return v;
}

[numthreads(256, 1, 1)]
void CSComputeMortonCodes(uint3 threadId : SV_DispatchThreadID)
{
    uint t = threadId.x;
    if (t >= (uint)Constants.mCount)
    {
        return;
    }
    float3 position = _InPositions[t].xyz;
    AABBMinMax box = _InAABBMinMax[0];
    // A flat or single-point mesh keeps a finite division.
    float3 extent = max(box.mMaxPos.xyz - box.mMinPos.xyz, 1e-6f);
    float3 normalised = (position - box.mMinPos.xyz) / extent;
    uint3 q = (uint3)clamp(normalised * 1024.0f, 0.0f, 1023.0f);
    _OutMortonCodes[t] = SpreadBits(q.x) | (SpreadBits(q.y) << 1) | (SpreadBits(q.z) << 2);
}
