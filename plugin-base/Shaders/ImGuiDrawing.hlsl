// Textured, vertex-coloured triangles of an immediate-mode UI.
//
// The constant block, texture and sampler share register number 0 in their
// own register classes; Vulkan has one binding space, so they get bindings
// 0, 1 and 2 and a root signature gives the texture and sampler ranges those
// Vulkan bindings.

struct ImGuiDrawingConstantsData
{
    float4x4 mProjectionMatrix;
};

[[vk::binding(0, 0)]] ConstantBuffer<ImGuiDrawingConstantsData> ImGuiDrawingConstants : register(b0);
[[vk::binding(1, 0)]] Texture2D<float4> Texture0 : register(t0);
[[vk::binding(2, 0)]] SamplerState Sampler0 : register(s0);

struct VertexInput
{
    float2 position : POSITION;
    float2 texCoord : TEXCOORD;
    float4 color : COLOR;
};

struct PixelInput
{
    float4 position : SV_Position;
    float4 color : COLOR;
    float2 texCoord : TEXCOORD;
};

PixelInput VSMain(VertexInput input)
{
    PixelInput output;
    output.position = mul(ImGuiDrawingConstants.mProjectionMatrix, float4(input.position, 0.0f, 1.0f));
    output.color = input.color;
    output.texCoord = input.texCoord;
    return output;
}

float4 PSMain(PixelInput input) : SV_Target
{
    return Texture0.Sample(Sampler0, input.texCoord) * input.color;
}
