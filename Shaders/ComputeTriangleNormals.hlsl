// The unit normal of each triangle of the prepared mesh (right-handed in the
// index order), one thread per triangle; the fallback normal for a triangle
// with an index past the vertices or without area.

#include "ModelPreparationRecords.h"

[[vk::binding(0, 0)]] ConstantBuffer<ComputeTriangleNormalsConstants> Constants : register(b0);
[[vk::binding(1, 0)]] StructuredBuffer<uint> _Indexes : register(t0);
[[vk::binding(2, 0)]] ByteAddressBuffer _Positions : register(t1);
[[vk::binding(3, 0)]] RWStructuredBuffer<float4> _OutTriangleNormals : register(u0);

float3 FallbackNormal()
{
    float3 fallback = Constants.mFallbackNormal.xyz;
    float lengthSq = dot(fallback, fallback);
    return lengthSq > 1e-20f ? fallback * rsqrt(lengthSq) : float3(0.0f, 0.0f, 1.0f);
}

[numthreads(256, 1, 1)]
void CSComputeTriangleNormals(uint3 threadId : SV_DispatchThreadID)
{
    uint t = threadId.x;
    if (t >= Constants.mTriangleCount)
    {
        return;
    }
    uint i0 = _Indexes[3u * t];
    uint i1 = _Indexes[3u * t + 1u];
    uint i2 = _Indexes[3u * t + 2u];
    float3 normal = FallbackNormal();
    if (i0 < Constants.mVertexCount && i1 < Constants.mVertexCount && i2 < Constants.mVertexCount)
    {
        float3 p0 = asfloat(_Positions.Load3(16u * i0));
        float3 p1 = asfloat(_Positions.Load3(16u * i1));
        float3 p2 = asfloat(_Positions.Load3(16u * i2));
        float3 c = cross(p1 - p0, p2 - p0);
        float lengthSq = dot(c, c);
        if (lengthSq > Constants.mDegenerateEpsilon && !isinf(lengthSq))
        {
            normal = c * rsqrt(lengthSq);
        }
    }
    _OutTriangleNormals[t] = float4(normal, 0.0f);
}
