// Writes each thread's own index into its element of Indexes, for the
// threads below the count: the count of the constants, or with NQ_INDIRECT
// element 0 of CountBuffer.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(1, 0)]] RWStructuredBuffer<uint> Indexes : register(u0);

#if NQ_INDIRECT
[[vk::binding(0, 0)]] StructuredBuffer<uint> CountBuffer : register(t0);
#else
[[vk::binding(0, 0)]] ConstantBuffer<SetIndexesWrappedConstants> Constants : register(b0);
#endif

[numthreads(256, 1, 1)]
void CSSetIndexesWrapped(uint3 threadId : SV_DispatchThreadID)
{
#if NQ_INDIRECT
    uint count = CountBuffer[0];
#else
    // Unsigned comparison: a negative count writes nothing.
    uint count = (uint)Constants.mCount;
#endif
    if (threadId.x < count)
    {
        Indexes[threadId.x] = threadId.x;
    }
}
