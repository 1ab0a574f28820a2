// The mirvo-render test effect's picture (see TestPattern.hlsli): green the
// Level parameter times (p.y mod 8) / 7, blue the Source Type item / 3.

#include "TestPattern.hlsli"

struct PatternConstants
{
    int4 pivot;    // xy: output pixel of the target's first pixel; z: drawing factor
    float4 values; // x: green, y: blue
};

[[vk::binding(0, 0)]] ConstantBuffer<PatternConstants> Constants : register(b0);

float4 PSMain(VSOutput input) : SV_Target
{
    int2 p = PatternPixel(input, Constants.pivot.xy, Constants.pivot.z);
    return PatternColor(p, Constants.values.x * (p.y % 8) / 7.0, Constants.values.y);
}
