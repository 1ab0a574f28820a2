// The smart-render test effect's picture (see TestPattern.hlsli): green
// (p.y mod 16) / 15, blue 1 on every other 16-pixel square.

#include "TestPattern.hlsli"

struct PatternConstants
{
    int2 pivot;  // output pixel of the target's first pixel
    int factor;  // 2 when drawn at twice the size
    int padding;
};

[[vk::binding(0, 0)]] ConstantBuffer<PatternConstants> Constants : register(b0);

float4 PSMain(VSOutput input) : SV_Target
{
    int2 p = PatternPixel(input, Constants.pivot, Constants.factor);
    return PatternColor(p, (p.y % 16) / 15.0, (float)((p.x / 16 + p.y / 16) % 2));
}
