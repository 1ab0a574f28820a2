// Indexed indirect draw arguments of the tubes: every index reserved, one
// instance.

[[vk::binding(2, 0)]] ByteAddressBuffer _VertIndCounters : register(t0);
[[vk::binding(3, 0)]] RWByteAddressBuffer _OutputDrawArgs : register(u0);

[numthreads(1, 1, 1)]
void CSCalcDrawArgs(uint3 threadId : SV_DispatchThreadID)
{
    uint indices = _VertIndCounters.Load(4);
    _OutputDrawArgs.Store4(0, uint4(indices, 1u, 0u, 0u));
    _OutputDrawArgs.Store4(16, uint4(0u, 0u, 0u, 0u));
}
