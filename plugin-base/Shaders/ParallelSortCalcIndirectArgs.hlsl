// Writes the indirect dispatch records of the sort: element 0 for Count and
// Scatter, element 1 for Reduce and ScanAdd. Root parameters: 0 SRV t0
// in_constants, 1 UAV u14 out_indirect_args.

#include "ParallelSortCommon.hlsli"

struct DispatchIndirectArguments
{
    uint x;
    uint y;
    uint z;
    uint padding;
};

[[vk::binding(0, 0)]] StructuredBuffer<cbParallelSort> in_constants : register(t0);
[[vk::binding(1, 0)]] RWStructuredBuffer<DispatchIndirectArguments> out_indirect_args : register(u14);

[numthreads(1, 1, 1)]
void FfxParallelSortCalcIndirectArgs(uint3 threadId : SV_DispatchThreadID)
{
    cbParallelSort c = in_constants[0];
    DispatchIndirectArguments perBlock;
    perBlock.x = c.numThreadGroups;
    perBlock.y = 1;
    perBlock.z = 1;
    perBlock.padding = 0;
    out_indirect_args[0] = perBlock;
    DispatchIndirectArguments reduce;
    reduce.x = c.numScanValues;
    reduce.y = 1;
    reduce.z = 1;
    reduce.padding = 0;
    out_indirect_args[1] = reduce;
}
