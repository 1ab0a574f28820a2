// Clears the number of subtree roots before a band collects them.

[[vk::binding(4, 0)]] RWStructuredBuffer<uint> _InOutLBVHRootCount : register(u0);

[numthreads(1, 1, 1)]
void CSComputeLBVHBoundsResetRootCount(uint3 threadId : SV_DispatchThreadID)
{
    if (threadId.x == 0)
    {
        _InOutLBVHRootCount[0] = 0;
    }
}
