// The smart-render test effect's picture: a strip of four vertices covers the
// target; each pixel gets the pattern of the output pixel it belongs to (the
// drawn pixel divided by the drawing factor), premultiplied.

struct PatternConstants
{
    int2 pivot;  // drawn pixel of the target's first pixel
    int factor;  // 2 when drawn at twice the size
    int padding;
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
    int2 p = (Constants.pivot + int2(input.position.xy)) / Constants.factor;
    float alpha = ((p.x + p.y) % 3 == 0) ? 0.5 : 1.0;
    float3 color = float3((p.x % 16) / 15.0, (p.y % 16) / 15.0, (float)((p.x / 16 + p.y / 16) % 2));
    return float4(color * alpha, alpha);
}
