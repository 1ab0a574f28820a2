// One jump-flooding step of the distance field: each pixel holds (vector to
// the nearest pixel found on the other side of the edge, its squared length,
// its own side). A neighbour mStep pixels away in each of the eight
// directions offers its own vector moved by the offset when it lies on the
// same side, or the offset itself when it lies across; a strictly shorter
// candidate replaces the pixel's.
#include "FrameRecords.h"

[[vk::binding(0, 0)]] ConstantBuffer<DistanceFieldConstants> Constants : register(b0);
[[vk::binding(1, 0)]] RWTexture2D<float4> _InTexture : register(u0);
[[vk::binding(2, 0)]] RWTexture2D<float4> _OutTexture : register(u1);

[numthreads(16, 16, 1)]
void CSJumpFloodAlgorithmStep(uint3 id : SV_DispatchThreadID)
{
    int2 p = int2(id.xy);
    if (p.x >= Constants.mWidth || p.y >= Constants.mHeight)
    {
        return;
    }
    float4 own = _InTexture[p];
    float2 best = own.xy;
    float bestLengthSq = own.z;
    int s = Constants.mStep;
    int2 offsets[8] = {int2(s, 0), int2(-s, 0), int2(0, s), int2(0, -s),
                       int2(s, s), int2(s, -s), int2(-s, s), int2(-s, -s)};
    for (uint i = 0u; i < 8u; ++i)
    {
        int2 q = p + offsets[i];
        if (q.x < 0 || q.y < 0 || q.x >= Constants.mWidth || q.y >= Constants.mHeight)
        {
            continue;
        }
        float4 neighbour = _InTexture[q];
        float2 candidate = (neighbour.w == own.w ? neighbour.xy : float2(0.0f, 0.0f)) + float2(offsets[i]);
        float lengthSq = dot(candidate, candidate);
        if (lengthSq < bestLengthSq)
        {
            best = candidate;
            bestLengthSq = lengthSq;
        }
    }
    _OutTexture[p] = float4(best, bestLengthSq, own.w);
}
