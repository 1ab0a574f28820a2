// The average of the depth-of-field views drawn into the tile's target, one
// pixel of the accumulation texture per pixel of the target: two triangles
// over the viewport, from the vertex index alone.

struct DOFConstants
{
    uint mWidth;
    uint mHeight;
    float mInvFramesCount;
};

[[vk::binding(0, 0)]] ConstantBuffer<DOFConstants> Constants : register(b0);
[[vk::binding(1, 0)]] Texture2D<float4> InputTexture : register(t0);

static const float2 kCorners[6] = {
    float2(-1.0f, 1.0f), float2(-1.0f, -1.0f), float2(1.0f, 1.0f),
    float2(-1.0f, -1.0f), float2(1.0f, -1.0f), float2(1.0f, 1.0f)
};

float4 VSMain(uint vertexId : SV_VertexID) : SV_Position
{
    return float4(kCorners[vertexId], 0.0f, 1.0f);
}

float4 PSMain(float4 position : SV_Position) : SV_Target
{
    return InputTexture.Load(int3(int2(position.xy), 0)) * Constants.mInvFramesCount;
}
