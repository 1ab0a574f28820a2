// Clears the deepest internal level before it is searched.

[[vk::binding(2, 0)]] RWStructuredBuffer<uint> _InOutLBVHMaxDepth : register(u0);

[numthreads(1, 1, 1)]
void CSComputeLBVHBoundsResetMaxDepth(uint3 threadId : SV_DispatchThreadID)
{
    if (threadId.x == 0)
    {
        _InOutLBVHMaxDepth[0] = 0;
    }
}
