// Positions as given (Direct3D clip space: y up, depth 0 to 1), one colour
// for the whole draw.

[[vk::binding(0, 0)]] cbuffer FlatColorConstants : register(b0)
{
    float4 Color;
};

float4 VSMain(float3 position : POSITION) : SV_Position
{
    return float4(position, 1.0f);
}

float4 PSMain(float4 position : SV_Position) : SV_Target
{
    return Color;
}
