// The model preview: the mesh's triangles in one colour.
struct DrawObjConstants
{
    float4x4 mWorldViewProj;
    float4 mColor;
};

[[vk::binding(0, 0)]] ConstantBuffer<DrawObjConstants> Constants : register(b0);

float4 VSMain(float4 position : POSITION) : SV_Position
{
    return mul(Constants.mWorldViewProj, position);
}

float4 PSMain() : SV_Target
{
    return Constants.mColor;
}
