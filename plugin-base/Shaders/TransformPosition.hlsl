// Multiplies positions by a 4 x 4 matrix. Thread i reads (x, y, z) at byte
// _StructSizeBytes * i and writes the four floats of
// _Transform * (x, y, z, 1) at the same byte: into _OutBuffer, or, with
// NQ_MODIFY_POSITION, over the position it read in _RWBuffer.

struct TransformPositionConstants
{
    // Four columns of four floats.
    float4 _Column0;
    float4 _Column1;
    float4 _Column2;
    float4 _Column3;
    int _Count;
    int _StructSizeBytes;
};

[[vk::binding(0, 0)]] ConstantBuffer<TransformPositionConstants> Constants : register(b0);

#if NQ_MODIFY_POSITION
[[vk::binding(1, 0)]] RWByteAddressBuffer _RWBuffer : register(u0);
#else
[[vk::binding(1, 0)]] ByteAddressBuffer _InBuffer : register(t0);
[[vk::binding(2, 0)]] RWByteAddressBuffer _OutBuffer : register(u0);
#endif

[numthreads(256, 1, 1)]
void CSTransformPosition(uint3 threadId : SV_DispatchThreadID)
{
    // Unsigned comparison: a negative count transforms nothing.
    if (threadId.x >= (uint)Constants._Count)
    {
        return;
    }
    uint address = (uint)Constants._StructSizeBytes * threadId.x;
#if NQ_MODIFY_POSITION
    float3 position = asfloat(_RWBuffer.Load3(address));
#else
    float3 position = asfloat(_InBuffer.Load3(address));
#endif
    float4 result = position.x * Constants._Column0 + position.y * Constants._Column1 +
                    position.z * Constants._Column2 + Constants._Column3;
#if NQ_MODIFY_POSITION
    _RWBuffer.Store4(address, asuint(result));
#else
    _OutBuffer.Store4(address, asuint(result));
#endif
}
