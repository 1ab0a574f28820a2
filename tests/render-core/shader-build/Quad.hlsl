float4 VSMain(float2 position : POSITION) : SV_Position
{
    return float4(position, 0.0f, 1.0f);
}

float4 PSMain(float4 position : SV_Position) : SV_Target
{
    return float4(1.0f, 0.0f, 0.0f, 1.0f);
}
