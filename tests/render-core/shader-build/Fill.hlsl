#include "Common.hlsli"

[[vk::binding(0, 0)]] RWStructuredBuffer<uint> _Values : register(u0);

[numthreads(64, 1, 1)]
void CSFill(uint3 threadId : SV_DispatchThreadID)
{
#if defined(NQ_TWICE)
    _Values[threadId.x] = 2 * FILL_VALUE;
#else
    _Values[threadId.x] = FILL_VALUE;
#endif
}
