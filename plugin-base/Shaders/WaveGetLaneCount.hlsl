// Reports the wave lane count of the GPU: one thread writes the lane count of
// its wave into element 0 of the buffer. Root parameter 0: unordered-access
// buffer view u0.

[[vk::binding(0, 0)]] RWStructuredBuffer<uint> _LaneCount : register(u0);

[numthreads(1, 1, 1)]
void WaveGetLaneCountKernel(uint3 threadId : SV_DispatchThreadID)
{
    _LaneCount[0] = WaveGetLaneCount();
}
