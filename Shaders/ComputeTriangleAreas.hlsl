// The area of each triangle of the prepared mesh, one thread per triangle: 0
// for a triangle with an index past the vertices, below the smallest area,
// or with corners that give no finite area.

#include "ModelPreparationRecords.h"
#include "TriangleMeasure.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<ComputeTriangleAreaSumConstants> Constants : register(b0);
[[vk::binding(1, 0)]] StructuredBuffer<uint> _Indexes : register(t0);
[[vk::binding(2, 0)]] ByteAddressBuffer _Positions : register(t1);
[[vk::binding(4, 0)]] RWStructuredBuffer<float> _OutTriangleAreaSum : register(u0);

[numthreads(256, 1, 1)]
void CSComputeTriangleAreas(uint3 threadId : SV_DispatchThreadID)
{
    uint t = threadId.x;
    if (t >= Constants.mTriangleCount)
    {
        return;
    }
    uint i0 = _Indexes[3u * t];
    uint i1 = _Indexes[3u * t + 1u];
    uint i2 = _Indexes[3u * t + 2u];
    float area = 0.0f;
    if (i0 < Constants.mVertexCount && i1 < Constants.mVertexCount && i2 < Constants.mVertexCount)
    {
        float3 p0 = asfloat(_Positions.Load3(16u * i0));
        float3 p1 = asfloat(_Positions.Load3(16u * i1));
        float3 p2 = asfloat(_Positions.Load3(16u * i2));
        float q = TriangleAreaSquared(p0, p1, p2);
        area = IsSeedableAreaSquared(q, Constants.mMinTriangleAreaSq) ? sqrt(q) : 0.0f;
    }
    _OutTriangleAreaSum[t] = area;
}
