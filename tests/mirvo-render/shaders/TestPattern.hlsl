// The mirvo-render test effect's picture: a strip of four vertices covers the
// target; output pixel p gets alpha 0.5 where (p.x + p.y) is a multiple of
// 3 (else 1), red (p.x mod 16) / 15, green the Level parameter times
// (p.y mod 8) / 7 and blue the Source Type item / 3, premultiplied as drawn
// colour is.

struct PatternConstants
{
    int4 pivot;    // xy: output pixel of the target's first pixel; z: drawing factor
    float4 values; // x: green, y: blue
};

[[vk::binding(0, 0)]] ConstantBuffer<PatternConstants> Constants : register(b0);

struct VSOutput
{
    float4 position : SV_Position;
};

VSOutput VSMain(uint vertexId : SV_VertexID)
{
    uint u = vertexId & 1;
    uint w = vertexId >> 1;
    VSOutput output;
    output.position = float4(2.0 * u - 1.0, 1.0 - 2.0 * w, 0.0, 1.0);
    return output;
}

float4 PSMain(VSOutput input) : SV_Target
{
    int2 p = (Constants.pivot.xy + int2(input.position.xy)) / Constants.pivot.z;
    float alpha = ((p.x + p.y) % 3 == 0) ? 0.5 : 1.0;
    float3 color = float3((p.x % 16) / 15.0, Constants.values.x * (p.y % 8) / 7.0, Constants.values.y);
    return float4(color * alpha, alpha);
}
