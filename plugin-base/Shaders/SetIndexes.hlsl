// Writes each thread's own index into its element of _Indexes, for the
// threads below _Count.

struct SetIndexesConstants
{
    int _Count;
};

[[vk::binding(0, 0)]] ConstantBuffer<SetIndexesConstants> Constants : register(b0);
[[vk::binding(1, 0)]] RWStructuredBuffer<uint> _Indexes : register(u1);

[numthreads(256, 1, 1)]
void CSSetIndexes(uint3 threadId : SV_DispatchThreadID)
{
    // Unsigned comparison: a negative count writes nothing.
    if (threadId.x < (uint)Constants._Count)
    {
        _Indexes[threadId.x] = threadId.x;
    }
}
