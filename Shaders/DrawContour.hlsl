// The contour preview: the source layer's outlines as lines in one colour.
struct DrawContourConstants
{
    float4 mColor;
    float4x4 mWorldViewProj;
};

[[vk::binding(0, 0)]] ConstantBuffer<DrawContourConstants> Constants : register(b0);

float4 VSMain(float4 position : POSITION) : SV_Position
{
    return mul(Constants.mWorldViewProj, position);
}

float4 PSMain() : SV_Target
{
    return Constants.mColor;
}
