// Vertices in Direct3D clip space (y up) with a colour each, multiplied by
// one tint for the whole draw.

[[vk::binding(0, 0)]] cbuffer TintedVerticesConstants : register(b0)
{
    float4 Tint;
};

struct VertexOutput
{
    float4 position : SV_Position;
    float4 color : COLOR;
};

VertexOutput VSMain(float2 position : POSITION, float4 color : COLOR)
{
    VertexOutput output;
    output.position = float4(position, 0.5f, 1.0f);
    output.color = color;
    return output;
}

float4 PSMain(VertexOutput input) : SV_Target
{
    return input.color * Tint;
}
