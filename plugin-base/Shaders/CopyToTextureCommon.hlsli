// Converts one rectangle of host pixels, staged raw in inByteBuffer, into one
// slice of a four-channel float texture. The including file defines the
// channel type (NQ_CHANNEL_U8, NQ_CHANNEL_16 with NQ_TYPE, NQ_CHANNEL_F32) and
// the texel format of outTexture as a SPIR-V format attribute (NQ_OUT_FORMAT);
// Direct3D takes the format from the view.
//
// Thread (x, y) writes destination pixel dstOffset + (x, y) from source pixel
// srcOffset + (x, y); a source coordinate outside the image reads the border
// column or row the constants name (repeat the edge, or wrap to the opposite
// side). Channels are decoded in memory order (ARGB with NQ_ARGB), divided by
// alpha with NQ_ALPHA_PLEMULTIPLY and sent through the sRGB encoding curve
// with NQ_SRGB.

#define NQ_TYPE_F16 1
#define NQ_TYPE_U16 2
#define NQ_TYPE_I16 3

struct CopyToTextureConstants
{
    int2 srcOffset;
    uint2 srcFullSize;
    uint borderLeftSrcX;
    uint borderTopSrcY;
    uint borderRightSrcX;
    uint borderBottomSrcY;
    uint srcRowPitchBytes;
    uint dstArrayInd;
    uint2 padding0;
    uint2 dstOffset;
    uint2 dstSize;
};

[[vk::binding(0, 0)]] ConstantBuffer<CopyToTextureConstants> Constants : register(b0);
[[vk::binding(1, 0)]] ByteAddressBuffer inByteBuffer : register(t1);
[[vk::binding(2, 0)]] NQ_OUT_FORMAT RWTexture2DArray<float4> outTexture : register(u2);

#if defined(NQ_CHANNEL_U8)
#define NQ_CHANNEL_BYTES 1
#elif defined(NQ_CHANNEL_16)
#define NQ_CHANNEL_BYTES 2
#else
#define NQ_CHANNEL_BYTES 4
#endif

// One byte at any position, taken from the aligned word that holds it.
uint LoadByte(uint address)
{
    uint word = inByteBuffer.Load(address & ~3u);
    return (word >> ((address & 3u) * 8u)) & 0xFFu;
}

uint LoadU16(uint address)
{
    return LoadByte(address) | (LoadByte(address + 1u) << 8u);
}

float DecodeChannel(uint stored)
{
#if defined(NQ_CHANNEL_U8)
    return saturate(float(stored) * 0.003921569);
#elif defined(NQ_CHANNEL_16)
#if NQ_TYPE == NQ_TYPE_F16
    return f16tof32(stored);
#elif NQ_TYPE == NQ_TYPE_U16
    return saturate(float(stored) / 65535.0);
#else
    // The host's 16-bit channel: 0 to 32768, read as unsigned.
    return saturate(float(stored) / 32767.0);
#endif
#else
    return asfloat(stored);
#endif
}

// Stored channel i of the pixel starting at address: byte-wise for 8- and
// 16-bit channels, which may sit at any byte; whole words for floats.
float LoadChannel(uint address, uint i)
{
#if defined(NQ_CHANNEL_U8)
    return DecodeChannel(LoadByte(address + i));
#elif defined(NQ_CHANNEL_16)
    return DecodeChannel(LoadU16(address + 2u * i));
#else
    return DecodeChannel(inByteBuffer.Load(address + 4u * i));
#endif
}

uint SourceCoordinate(int position, uint size, uint before, uint after)
{
    if (position < 0)
    {
        return before;
    }
    if ((uint)position >= size)
    {
        return after;
    }
    return (uint)position;
}

// Byte address of the source pixel of thread (x, y), or false when the thread
// is outside the rectangle.
bool SourceAddress(uint2 id, uint bytesPerPixel, out uint address)
{
    address = 0u;
    if (id.x >= Constants.dstSize.x || id.y >= Constants.dstSize.y)
    {
        return false;
    }
    uint sx = SourceCoordinate(Constants.srcOffset.x + (int)id.x, Constants.srcFullSize.x, Constants.borderLeftSrcX,
                               Constants.borderRightSrcX);
    uint sy = SourceCoordinate(Constants.srcOffset.y + (int)id.y, Constants.srcFullSize.y, Constants.borderTopSrcY,
                               Constants.borderBottomSrcY);
    address = Constants.srcRowPitchBytes * sy + sx * bytesPerPixel;
    return true;
}

float EncodeSrgb(float c)
{
    if (c <= 0.0031308)
    {
        return 12.92 * c;
    }
    return 1.055 * exp2(log2(c) * 0.4166667) - 0.055;
}

float3 ColorTransfer(float3 rgb, float alpha)
{
#if NQ_ALPHA_PLEMULTIPLY
    rgb /= max(alpha, 0.000001);
#endif
#if NQ_SRGB
    rgb = float3(EncodeSrgb(rgb.r), EncodeSrgb(rgb.g), EncodeSrgb(rgb.b));
#endif
    return rgb;
}

void Store(uint2 id, float4 value)
{
    outTexture[uint3(Constants.dstOffset + id, Constants.dstArrayInd)] = value;
}

[numthreads(8, 8, 1)]
void CSCopyRGBA(uint3 threadId : SV_DispatchThreadID)
{
    uint address;
    if (!SourceAddress(threadId.xy, 4u * NQ_CHANNEL_BYTES, address))
    {
        return;
    }
#if NQ_ARGB
    float4 value = float4(LoadChannel(address, 1u), LoadChannel(address, 2u), LoadChannel(address, 3u),
                          LoadChannel(address, 0u));
#else
    float4 value = float4(LoadChannel(address, 0u), LoadChannel(address, 1u), LoadChannel(address, 2u),
                          LoadChannel(address, 3u));
#endif
    value.rgb = ColorTransfer(value.rgb, value.a);
    Store(threadId.xy, value);
}

[numthreads(8, 8, 1)]
void CSCopyRGB(uint3 threadId : SV_DispatchThreadID)
{
    uint address;
    if (!SourceAddress(threadId.xy, 3u * NQ_CHANNEL_BYTES, address))
    {
        return;
    }
    float3 rgb = float3(LoadChannel(address, 0u), LoadChannel(address, 1u), LoadChannel(address, 2u));
    Store(threadId.xy, float4(ColorTransfer(rgb, 1.0), 1.0));
}

[numthreads(8, 8, 1)]
void CSCopyAlpha(uint3 threadId : SV_DispatchThreadID)
{
    uint address;
    if (!SourceAddress(threadId.xy, NQ_CHANNEL_BYTES, address))
    {
        return;
    }
    Store(threadId.xy, float4(1.0, 1.0, 1.0, LoadChannel(address, 0u)));
}
