// The test effects' pattern: a strip of four vertices covers the target, and
// each pixel takes the colour of the output pixel it belongs to. Output pixel
// p has alpha 0.5 where (p.x + p.y) is a multiple of 3, else 1, and red
// (p.x mod 16) / 15; green and blue are each effect's own. Drawn colour is
// premultiplied.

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

// The output pixel of a drawn pixel: `pivot` is the output pixel of the
// target's first pixel, `factor` 2 where the target is drawn at twice the
// size.
int2 PatternPixel(VSOutput input, int2 pivot, int factor)
{
    return (pivot + int2(input.position.xy)) / factor;
}

float4 PatternColor(int2 p, float green, float blue)
{
    float alpha = ((p.x + p.y) % 3 == 0) ? 0.5 : 1.0;
    float3 color = float3((p.x % 16) / 15.0, green, blue);
    return float4(color * alpha, alpha);
}
