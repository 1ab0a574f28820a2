// Tubes as grey levels of their distance from the camera: white at the near
// distance, black at and beyond the far one.
#include "FrameRecords.h"
#include "DrawWireCommon.hlsli"

[[vk::binding(1, 0)]] ConstantBuffer<DrawConstants> Draw : register(b0);

struct Varyings
{
    float4 position : SV_Position;
    float3 viewPosition : POSITION1;
};

Varyings VSMain(WireVertex input)
{
    Varyings output;
    output.position = mul(Draw.mViewProj, input.position);
    output.viewPosition = mul(Draw.mView, input.position).xyz;
    return output;
}

float4 PSMain(Varyings input) : SV_Target
{
    float d = length(input.viewPosition);
    float v = 1.0f - saturate((d - Draw.mZDepthNear) * Draw.mInvZDepthRange);
    return float4(v, v, v, 1.0f);
}
