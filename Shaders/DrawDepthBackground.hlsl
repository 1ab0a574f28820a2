// Opaque black over the whole target, the far value of the depth pass: two
// triangles from the vertex index alone.
static const float2 kCorners[6] = {
    float2(-1.0f, 1.0f), float2(-1.0f, -1.0f), float2(1.0f, 1.0f),
    float2(-1.0f, -1.0f), float2(1.0f, -1.0f), float2(1.0f, 1.0f)
};

float4 VSMain(uint vertexId : SV_VertexID) : SV_Position
{
    return float4(kCorners[vertexId], 0.0f, 1.0f);
}

float4 PSMain() : SV_Target
{
    return float4(0.0f, 0.0f, 0.0f, 1.0f);
}
