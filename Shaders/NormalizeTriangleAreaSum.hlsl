// The running area sums divided by the total (the last sum), so that they end
// at 1; all 0 when the mesh has no area (or no finite one).

#include "ModelPreparationRecords.h"

[[vk::binding(0, 0)]] ConstantBuffer<ComputeTriangleAreaSumConstants> Constants : register(b0);
[[vk::binding(3, 0)]] StructuredBuffer<float> _InTriangleAreaSum : register(t0);
[[vk::binding(4, 0)]] RWStructuredBuffer<float> _OutTriangleAreaSum : register(u0);

[numthreads(256, 1, 1)]
void CSNormalizeTriangleAreaSum(uint3 threadId : SV_DispatchThreadID)
{
    uint t = threadId.x;
    if (t >= Constants.mTriangleCount)
    {
        return;
    }
    float total = _InTriangleAreaSum[Constants.mTriangleCount - 1u];
    bool usable = total > 1e-20f && !isinf(total);
    _OutTriangleAreaSum[t] = usable ? _InTriangleAreaSum[t] / total : 0.0f;
}
