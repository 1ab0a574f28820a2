// Depth of field by accumulation: the views of a tile are summed in a
// four-float texture, one thread per pixel of the tile. The views hold
// premultiplied colour, so they are added as they are.

struct DOFConstants
{
    uint mWidth;  // the tile
    uint mHeight;
    float mInvFramesCount;
};

[[vk::binding(0, 0)]] ConstantBuffer<DOFConstants> Constants : register(b0);
[[vk::binding(1, 0)]] Texture2D<float4> InputTexture : register(t0);
// The accumulation texture's own format, named so that reading it needs no
// format-less storage-image reads.
[[vk::binding(2, 0)]] [[spv::format_rgba32f]] RWTexture2D<float4> RWTexture : register(u0);

[numthreads(16, 16, 1)]
void CSDOFSet(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= Constants.mWidth || id.y >= Constants.mHeight)
    {
        return;
    }
    RWTexture[id.xy] = InputTexture.Load(int3(id.xy, 0));
}

[numthreads(16, 16, 1)]
void CSDOFAccumulate(uint3 id : SV_DispatchThreadID)
{
    if (id.x >= Constants.mWidth || id.y >= Constants.mHeight)
    {
        return;
    }
    RWTexture[id.xy] = RWTexture[id.xy] + InputTexture.Load(int3(id.xy, 0));
}
