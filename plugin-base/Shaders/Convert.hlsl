// The output conversion of a drawn tile: a strip of four vertices covers the
// target and carries the tile's pixel coordinates; the pixel shader loads the
// drawn texel there and writes it unchanged or un-premultiplied.

struct ConverterConstants
{
    float width;
    float height;
};

[[vk::binding(0, 0)]] ConstantBuffer<ConverterConstants> Constants : register(b0);
[[vk::binding(1, 0)]] Texture2D<float4> Source : register(t1);

struct VSOutput
{
    float4 position : SV_Position;
    float2 texcoord : TEXCOORD;
};

VSOutput VSMain(uint vertexId : SV_VertexID)
{
    uint u = vertexId & 1;
    uint w = vertexId >> 1;
    VSOutput output;
    output.position = float4(2.0 * u - 1.0, 1.0 - 2.0 * w, 0.0, 1.0);
    output.texcoord = float2(u * Constants.width, w * Constants.height);
    return output;
}

float4 LoadTexel(float2 texcoord)
{
    return Source.Load(int3(int2(texcoord), 0));
}

float4 PSConvertNone(VSOutput input) : SV_Target
{
    return LoadTexel(input.texcoord);
}

float4 PSConvertUnmultiply(VSOutput input) : SV_Target
{
    float4 texel = LoadTexel(input.texcoord);
    if (texel.a < 0.001)
    {
        return float4(texel.rgb, 0.0);
    }
    return float4(texel.rgb / texel.a, texel.a);
}
