// Glyphs from a font texture array, tinted by a colour.

[[vk::binding(0, 0)]] cbuffer cb : register(b0)
{
    float4x4 projection;
    float4 color;
};

[[vk::binding(1, 0)]] Texture2DArray<float4> fontTexture : register(t1);
[[vk::binding(2, 0)]] SamplerState fontSampler : register(s2);

struct VertexInput
{
    float4 position : POSITION;
    float3 texCoord : TEXCOORD;
};

struct PixelInput
{
    float4 position : SV_Position;
    float3 texCoord : TEXCOORD;
};

PixelInput VSMain(VertexInput input)
{
    PixelInput output;
    output.position = mul(projection, input.position);
    output.texCoord = input.texCoord;
    return output;
}

float4 PSMain(PixelInput input) : SV_Target
{
    return fontTexture.Sample(fontSampler, input.texCoord) * color;
}
