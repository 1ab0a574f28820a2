// Copies the sort constants written by the CPU into the structured buffer the
// per-pass kernels read. Root parameters: 0 CBV b12 in_constants, 1 UAV u13
// out_constants.

#include "ParallelSortCommon.hlsli"

// The same layout as cbParallelSort under its own name: glslang marks a struct
// used as a constant buffer uniform everywhere, which would make the
// structured buffer of cbParallelSort read-only.
struct cbParallelSortUpload
{
    uint numKeys;
    int numBlocksPerThreadGroup;
    uint numThreadGroups;
    uint numThreadGroupsWithAdditionalBlocks;
    uint numReduceThreadgroupPerBin;
    uint numScanValues;
    uint padding0;
    uint padding1;
};

[[vk::binding(0, 0)]] ConstantBuffer<cbParallelSortUpload> in_constants : register(b12);
[[vk::binding(1, 0)]] RWStructuredBuffer<cbParallelSort> out_constants : register(u13);

[numthreads(1, 1, 1)]
void FfxParallelSortCopyConstants(uint3 threadId : SV_DispatchThreadID)
{
    out_constants[0].numKeys = in_constants.numKeys;
    out_constants[0].numBlocksPerThreadGroup = in_constants.numBlocksPerThreadGroup;
    out_constants[0].numThreadGroups = in_constants.numThreadGroups;
    out_constants[0].numThreadGroupsWithAdditionalBlocks = in_constants.numThreadGroupsWithAdditionalBlocks;
    out_constants[0].numReduceThreadgroupPerBin = in_constants.numReduceThreadgroupPerBin;
    out_constants[0].numScanValues = in_constants.numScanValues;
    out_constants[0].padding0 = in_constants.padding0;
    out_constants[0].padding1 = in_constants.padding1;
}
