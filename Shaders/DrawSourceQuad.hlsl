// The source layer drawn into the scene: the unit square mapped onto the
// layer's pixels, sampled from its clip atlas. NQ_DEPTH draws the layer's
// distance from the camera instead, with the layer's alpha.
#include "FrameRecords.h"

struct DrawSourceQuadConstants
{
#if NQ_DEPTH
    float4x4 mWorldView;
#endif
    float4x4 mWorldViewProj;
    ClipAtlasInfo mSourceInfo;
#if NQ_DEPTH
    float mZDepthNear;
    float mInvZDepthRange;
    float2 mPadding;
#endif
};

[[vk::binding(0, 0)]] ConstantBuffer<DrawSourceQuadConstants> Constants : register(b0);
[[vk::binding(2, 0)]] SamplerState _LinearSampler : register(s0);
[[vk::binding(1, 0)]] Texture2DArray<float4> SourceTexture : register(t0);

static const float kU[6] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
static const float kV[6] = {1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

struct Varyings
{
    float4 position : SV_Position;
    float2 uv : TEXCOORD0;
#if NQ_DEPTH
    float3 viewPosition : POSITION1;
#endif
};

Varyings VSMain(uint vertexId : SV_VertexID)
{
    float4 corner = float4(kU[vertexId], kV[vertexId], 0.0f, 1.0f);
    Varyings output;
    output.position = mul(Constants.mWorldViewProj, corner);
    output.uv = corner.xy;
#if NQ_DEPTH
    output.viewPosition = mul(Constants.mWorldView, corner).xyz;
#endif
    return output;
}

float4 PSMain(Varyings input) : SV_Target
{
    ClipAtlasInfo info = Constants.mSourceInfo;
    float4 color = SampleClipAtlas(SourceTexture, _LinearSampler, info, input.uv * info.mFullSize);
#if NQ_DEPTH
    float v = 1.0f - saturate((length(input.viewPosition) - Constants.mZDepthNear) * Constants.mInvZDepthRange);
    return float4(v, v, v, color.a);
#else
    return color;
#endif
}
