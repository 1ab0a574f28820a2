// The start of a distance field: every pixel of the mWidth x mHeight image
// marks its side of the shape's edge (1 where the image's alpha, sampled at
// the pixel centre from its clip atlas, is above mAlphaThreshold, else 0)
// and a vector to the other side that is longer than any real one.
#include "FrameRecords.h"

[[vk::binding(0, 0)]] ConstantBuffer<DistanceFieldConstants> Constants : register(b0);
[[vk::binding(1, 0)]] SamplerState _LinearSampler : register(s0);
[[vk::binding(2, 0)]] Texture2DArray<float4> _InTexture : register(t0);
[[vk::binding(3, 0)]] RWTexture2D<float4> _OutTexture : register(u0);

[numthreads(16, 16, 1)]
void CSFindEdges(uint3 id : SV_DispatchThreadID)
{
    int2 p = int2(id.xy);
    if (p.x >= Constants.mWidth || p.y >= Constants.mHeight)
    {
        return;
    }
    float alpha = SampleClipAtlas(_InTexture, _LinearSampler, Constants.mInTextureInfo, float2(p) + 0.5f).a;
    float m = Constants.mMaxInitDist;
    _OutTexture[p] = float4(m, m, 2.0f * m * m, alpha > Constants.mAlphaThreshold ? 1.0f : 0.0f);
}
