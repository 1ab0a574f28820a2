// Tubes in their vertex colours, with fog.
#include "PackedParameters.hlsli"
#include "FrameRecords.h"
#include "DrawWireCommon.hlsli"
#include "Fog.hlsli"

[[vk::binding(1, 0)]] ConstantBuffer<DrawConstants> Draw : register(b0);
[[vk::binding(0, 0)]] ConstantBuffer<AllParametersData> AllParameters : register(b0);
[[vk::binding(3, 0)]] SamplerState _LinearSampler : register(s0);
[[vk::binding(2, 0)]] Texture2D<float4> _Gradients : register(t0);

struct Varyings
{
    float4 position : SV_Position;
    float4 color : COLOR;
    float depth : DEPTH0;
};

Varyings VSMain(WireVertex input)
{
    Varyings output;
    output.position = mul(Draw.mViewProj, input.position);
    output.color = input.color;
    output.depth = mul(Draw.mView, input.position).z;
    return output;
}

float4 PSMain(Varyings input) : SV_Target
{
    return ApplyFog(input.color, input.depth, AllParameters.renderSettings_fog_enabled,
                    AllParameters.renderSettings_fog_start, AllParameters.renderSettings_fog_end,
                    AllParameters.renderSettings_fog_colorWeight, _Gradients, _LinearSampler);
}
