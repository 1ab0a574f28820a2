// Writes Base + 3 i into element i of _Values, for the threads below Count.

struct WriteValuesConstants
{
    uint Count;
    uint Base;
};

[[vk::binding(0, 0)]] ConstantBuffer<WriteValuesConstants> Constants : register(b0);
[[vk::binding(1, 0)]] RWStructuredBuffer<uint> _Values : register(u1);

[numthreads(64, 1, 1)]
void CSWriteValues(uint3 threadId : SV_DispatchThreadID)
{
    if (threadId.x < Constants.Count)
    {
        _Values[threadId.x] = Constants.Base + 3u * threadId.x;
    }
}
