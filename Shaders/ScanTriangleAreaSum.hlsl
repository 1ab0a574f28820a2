// One pass of the inclusive prefix sum of the triangle areas (Hillis-Steele):
// each element adds the one mOffset before it.

#include "ModelPreparationRecords.h"

[[vk::binding(0, 0)]] ConstantBuffer<ComputeTriangleAreaSumConstants> Constants : register(b0);
[[vk::binding(3, 0)]] StructuredBuffer<float> _InTriangleAreaSum : register(t0);
[[vk::binding(4, 0)]] RWStructuredBuffer<float> _OutTriangleAreaSum : register(u0);

[numthreads(256, 1, 1)]
void CSScanTriangleAreaSum(uint3 threadId : SV_DispatchThreadID)
{
    uint t = threadId.x;
    if (t >= Constants.mTriangleCount)
    {
        return;
    }
    float sum = _InTriangleAreaSum[t];
    if (t >= Constants.mOffset)
    {
        sum += _InTriangleAreaSum[t - Constants.mOffset];
    }
    _OutTriangleAreaSum[t] = sum;
}
