// Dispatch arguments of the tube pass: one thread for each wire written.

[[vk::binding(0, 0)]] ByteAddressBuffer _WireCounters : register(t0);
[[vk::binding(1, 0)]] RWByteAddressBuffer _OutputGeometryArgs : register(u0);

[numthreads(1, 1, 1)]
void CSCalcGeometryArgs(uint3 threadId : SV_DispatchThreadID)
{
    uint wires = _WireCounters.Load(0);
    _OutputGeometryArgs.Store4(0, uint4((wires + 255u) / 256u, 1u, 1u, 0u));
}
