// Reads an area of a float texture (srcTexture; glslang reserves the name
// "texture"), converts it to the host's channel type and packs it into
// outByteBuffer in the host's channel order and row pitch.
// The including file defines the channel type: NQ_CHANNEL_U8, NQ_CHANNEL_U16,
// NQ_CHANNEL_I16, NQ_CHANNEL_F16 or NQ_CHANNEL_F32.
//
// Each thread handles NQ_PIXELS consecutive destination pixels of one row
// (a thread group is NQ_GROUP_WIDTH x 8 threads and covers 8 x 8 pixels) and
// stores them in whole 32-bit words: a four-channel pixel fills its own words;
// RGB and Alpha pixels of one thread share words, and the last word of a row
// is padded with zero bytes. With NQ_MSAA every destination pixel resolves a
// 2 x 2 block of texels, weighting colours by alpha. The S entry points decode
// sRGB before the conversion.

struct CopyTextureToBufferConstants
{
    uint2 size;
    uint2 srcOffset;
    uint2 dstOffsetPixels;
    uint dstRowPitchBytes;
};

[[vk::binding(0, 0)]] ConstantBuffer<CopyTextureToBufferConstants> Constants : register(b0);
[[vk::binding(1, 0)]] Texture2D<float4> srcTexture : register(t1);
[[vk::binding(2, 0)]] RWByteAddressBuffer outByteBuffer : register(u2);

#if defined(NQ_CHANNEL_U8)
#define NQ_CHANNEL_BYTES 1
#define NQ_PIXELS 4
#define NQ_GROUP_WIDTH 2
#elif defined(NQ_CHANNEL_F32)
#define NQ_CHANNEL_BYTES 4
#define NQ_PIXELS 1
#define NQ_GROUP_WIDTH 8
#else
#define NQ_CHANNEL_BYTES 2
#define NQ_PIXELS 2
#define NQ_GROUP_WIDTH 4
#endif

uint EncodeChannel(float c)
{
#if defined(NQ_CHANNEL_U8)
    return (uint)clamp(c * 255.0, 0.0, 255.0);
#elif defined(NQ_CHANNEL_U16)
    return (uint)clamp(c * 65535.0, 0.0, 65535.0);
#elif defined(NQ_CHANNEL_I16)
    return (uint)clamp(c * 32767.0, 0.0, 32767.0);
#elif defined(NQ_CHANNEL_F16)
    return f32tof16(c);
#else
    return asuint(c);
#endif
}

float DecodeSrgb(float c)
{
    if (c <= 0.04045)
    {
        return c / 12.92;
    }
    return pow((c + 0.055) / 1.055, 2.4);
}

float4 ReadPixel(uint x, uint y, bool decodeSrgb)
{
#if NQ_MSAA
    float4 sum = 0.0;
    [unroll] for (uint j = 0u; j < 2u; ++j)
    {
        [unroll] for (uint i = 0u; i < 2u; ++i)
        {
            float4 texel = srcTexture.Load(int3(Constants.srcOffset + uint2(2u * x + i, 2u * y + j), 0));
            sum += float4(texel.rgb * texel.a, texel.a);
        }
    }
    float alpha = sum.a * 0.25;
    float4 value = alpha > 0.0 ? float4(sum.rgb / sum.a, alpha) : float4(0.0, 0.0, 0.0, 0.0);
#else
    float4 value = srcTexture.Load(int3(Constants.srcOffset + uint2(x, y), 0));
#endif
    if (decodeSrgb)
    {
        value.rgb = float3(DecodeSrgb(value.r), DecodeSrgb(value.g), DecodeSrgb(value.b));
    }
    return value;
}

// Channel order in memory: 0 RGBA, 1 RGB, 2 Alpha, 3 ARGB.
uint ChannelCount(uint order)
{
    return order == 1u ? 3u : (order == 2u ? 1u : 4u);
}

float PickChannel(float4 value, uint order, uint i)
{
    if (order == 2u)
    {
        return value.a;
    }
    if (order == 3u)
    {
        return i == 0u ? value.a : value[i - 1u];
    }
    return value[i];
}

void CopyPixels(uint2 threadId, uint order, bool decodeSrgb)
{
    uint y = threadId.y;
    uint x0 = threadId.x * NQ_PIXELS;
    if (y >= Constants.size.y || x0 >= Constants.size.x)
    {
        return;
    }
    uint channels = ChannelCount(order);
    uint pixels = min((uint)NQ_PIXELS, Constants.size.x - x0);
    uint words[4] = {0u, 0u, 0u, 0u};
    for (uint p = 0u; p < pixels; ++p)
    {
        float4 value = ReadPixel(x0 + p, y, decodeSrgb);
        for (uint c = 0u; c < channels; ++c)
        {
            uint byteIndex = (p * channels + c) * NQ_CHANNEL_BYTES;
            words[byteIndex / 4u] |= EncodeChannel(PickChannel(value, order, c)) << ((byteIndex % 4u) * 8u);
        }
    }
    uint bytesPerPixel = channels * NQ_CHANNEL_BYTES;
    uint address = (Constants.dstOffsetPixels.x + x0) * bytesPerPixel +
                   (Constants.dstOffsetPixels.y + y) * Constants.dstRowPitchBytes;
    uint wordCount = (pixels * bytesPerPixel + 3u) / 4u;
    for (uint w = 0u; w < wordCount; ++w)
    {
        outByteBuffer.Store(address + 4u * w, words[w]);
    }
}

[numthreads(NQ_GROUP_WIDTH, 8, 1)]
void CSCopyRGBA(uint3 threadId : SV_DispatchThreadID) { CopyPixels(threadId.xy, 0u, false); }

[numthreads(NQ_GROUP_WIDTH, 8, 1)]
void CSCopySRGBA(uint3 threadId : SV_DispatchThreadID) { CopyPixels(threadId.xy, 0u, true); }

[numthreads(NQ_GROUP_WIDTH, 8, 1)]
void CSCopyRGB(uint3 threadId : SV_DispatchThreadID) { CopyPixels(threadId.xy, 1u, false); }

[numthreads(NQ_GROUP_WIDTH, 8, 1)]
void CSCopySRGB(uint3 threadId : SV_DispatchThreadID) { CopyPixels(threadId.xy, 1u, true); }

[numthreads(NQ_GROUP_WIDTH, 8, 1)]
void CSCopyAlpha(uint3 threadId : SV_DispatchThreadID) { CopyPixels(threadId.xy, 2u, false); }

[numthreads(NQ_GROUP_WIDTH, 8, 1)]
void CSCopyARGB(uint3 threadId : SV_DispatchThreadID) { CopyPixels(threadId.xy, 3u, false); }

[numthreads(NQ_GROUP_WIDTH, 8, 1)]
void CSCopySARGB(uint3 threadId : SV_DispatchThreadID) { CopyPixels(threadId.xy, 3u, true); }
