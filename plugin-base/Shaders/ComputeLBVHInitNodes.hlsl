// Leaf i takes the triangle at position i of the sorted order with its box;
// internal nodes start with an empty box at the origin and no links.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<LBVHBuildConstants> Constants : register(b0);
[[vk::binding(1, 0)]] StructuredBuffer<uint> _InSortedPrimitiveIndexes : register(t0);
[[vk::binding(2, 0)]] StructuredBuffer<AABBMinMax> _InTriangleAABBs : register(t1);
[[vk::binding(3, 0)]] RWStructuredBuffer<LBVHNode> _OutLBVHNodes : register(u0);

[numthreads(256, 1, 1)]
void CSComputeLBVHInitNodes(uint3 threadId : SV_DispatchThreadID)
{
    uint i = threadId.x;
    uint leafCount = (uint)Constants.mLeafCount;
    if (i >= leafCount + (uint)Constants.mInternalCount)
    {
        return;
    }
    LBVHNode node;
    node.mParent = kLBVHNullIndex;
    node.mChildL = kLBVHNullIndex;
    node.mChildR = kLBVHNullIndex;
    if (i < leafCount)
    {
        uint primitive = _InSortedPrimitiveIndexes[i];
        AABBMinMax box = _InTriangleAABBs[primitive];
        node.mBoundsMin = box.mMinPos;
        node.mBoundsMax = box.mMaxPos;
        node.mPrimitiveIndex = primitive;
    }
    else
    {
        node.mBoundsMin = float4(0.0f, 0.0f, 0.0f, 1.0f);
        node.mBoundsMax = float4(0.0f, 0.0f, 0.0f, 1.0f);
        node.mPrimitiveIndex = kLBVHNullIndex;
    }
    _OutLBVHNodes[i] = node;
}
