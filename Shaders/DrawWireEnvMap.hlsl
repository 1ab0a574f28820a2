// Tubes with the environment map reflected in them, then fog.
#include "PackedParameters.hlsli"
#include "FrameRecords.h"
#include "DrawWireCommon.hlsli"
#include "Fog.hlsli"

[[vk::binding(1, 0)]] ConstantBuffer<DrawConstants> Draw : register(b0);
[[vk::binding(1, 0)]] ConstantBuffer<DrawConstants> DrawPixel : register(b1);
[[vk::binding(0, 0)]] ConstantBuffer<AllParametersData> AllParameters : register(b0);
[[vk::binding(3, 0)]] SamplerState _LinearSampler : register(s0);
[[vk::binding(2, 0)]] Texture2D<float4> _Gradients : register(t0);
[[vk::binding(4, 0)]] Texture2DArray<float4> _EnvMap : register(t1);

struct Varyings
{
    float4 position : SV_Position;
    float4 color : COLOR;
    float3 normal : NORMAL;
    float depth : DEPTH0;
    float3 scenePosition : POSITION1;
};

Varyings VSMain(WireVertex input)
{
    Varyings output;
    output.position = mul(Draw.mViewProj, input.position);
    output.color = input.color;
    output.normal = normalize(input.normal.xyz);
    output.depth = mul(Draw.mView, input.position).z;
    output.scenePosition = input.position.xyz;
    return output;
}

float4 PSMain(Varyings input) : SV_Target
{
    float3 n = normalize(input.normal);
    float3 e = normalize(DrawPixel.mCamPos.xyz - input.scenePosition);
    float3 r = e - 2.0f * dot(e, n) * n;
    ClipAtlasInfo info = DrawPixel.mEnvMapInfo;
    float4 env = SampleClipAtlas(_EnvMap, _LinearSampler, info, float2(r.x * 0.5f + 0.5f, r.y * 0.5f + 0.5f) * info.mFullSize);
    float k = AllParameters.environmentMap_intensity;
    float4 c = input.color;
    int mode = AllParameters.environmentMap_mode;
    if (mode == 0)
    {
        c.rgb += env.rgb * env.a * k;
    }
    else if (mode == 1)
    {
        c = c + k * (env * c - c);
    }
    else if (mode == 2)
    {
        float3 low = 2.0f * c.rgb * env.rgb;
        float3 high = 1.0f - 2.0f * (1.0f - c.rgb) * (1.0f - env.rgb);
        float3 o = float3(c.r < 0.5f ? low.r : high.r, c.g < 0.5f ? low.g : high.g, c.b < 0.5f ? low.b : high.b);
        c.rgb = c.rgb + k * (o - c.rgb);
    }
    return ApplyFog(c, input.depth, AllParameters.renderSettings_fog_enabled,
                    AllParameters.renderSettings_fog_start, AllParameters.renderSettings_fog_end,
                    AllParameters.renderSettings_fog_colorWeight, _Gradients, _LinearSampler);
}
