// Writes indirect arguments: an indexed draw of IndexCount indices (one
// instance) at element 0, and a dispatch of GroupsX x 1 x 1 groups at
// element 8 (byte offset 32).

struct WriteArgumentsConstants
{
    uint IndexCount;
    uint GroupsX;
};

[[vk::binding(0, 0)]] ConstantBuffer<WriteArgumentsConstants> Constants : register(b0);
[[vk::binding(1, 0)]] RWStructuredBuffer<uint> _Arguments : register(u1);

[numthreads(1, 1, 1)]
void CSWriteArguments()
{
    _Arguments[0] = Constants.IndexCount;
    _Arguments[1] = 1u;
    _Arguments[2] = 0u;
    _Arguments[3] = 0u;
    _Arguments[4] = 0u;
    _Arguments[8] = Constants.GroupsX;
    _Arguments[9] = 1u;
    _Arguments[10] = 1u;
}
