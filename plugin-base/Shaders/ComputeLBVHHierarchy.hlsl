// Links internal node N + i of the radix tree over the sorted codes: finds
// the range of keys it covers (one end is key i), splits it where the keys
// stop sharing the range's common prefix, and writes its children and their
// parent link. Equal codes are told apart by their sorted positions.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<LBVHBuildConstants> Constants : register(b0);
[[vk::binding(1, 0)]] StructuredBuffer<uint> _InSortedMortonCodes : register(t0);
[[vk::binding(2, 0)]] RWStructuredBuffer<LBVHNode> _InOutLBVHNodes : register(u0);

uint CountLeadingZeros(uint value)
{
    return value == 0 ? 32u : 31u - firstbithigh(value);
}

// Common prefix length of keys i (whose code is a) and j; -1 when j lies
// outside the keys.
int Delta(int i, uint a, int j)
{
    if (j < 0 || j >= Constants.mLeafCount)
    {
        return -1;
    }
    uint b = _InSortedMortonCodes[j];
    if (a != b)
    {
        return (int)CountLeadingZeros(a ^ b);
    }
    return 32 + (int)CountLeadingZeros((uint)i ^ (uint)j);
}

[numthreads(256, 1, 1)]
void CSComputeLBVHHierarchy(uint3 threadId : SV_DispatchThreadID)
{
    if (threadId.x >= (uint)Constants.mInternalCount)
    {
        return;
    }
    int i = (int)threadId.x;
    int leafCount = Constants.mLeafCount;
    uint code = _InSortedMortonCodes[i];

    int d = Delta(i, code, i + 1) >= Delta(i, code, i - 1) ? 1 : -1;
    int deltaMin = Delta(i, code, i - d);

    int lengthMax = 2;
    while (Delta(i, code, i + lengthMax * d) > deltaMin)
    {
        lengthMax *= 2;
    }
    int length = 0;
    for (int t = lengthMax / 2; t >= 1; t /= 2)
    {
        if (Delta(i, code, i + (length + t) * d) > deltaMin)
        {
            length += t;
        }
    }
    int j = i + length * d;
    int deltaNode = Delta(i, code, j);

    int step = 1;
    while (step * 2 <= length)
    {
        step *= 2;
    }
    int split = 0;
    for (; step >= 1; step /= 2)
    {
        if (Delta(i, code, i + (split + step) * d) > deltaNode)
        {
            split += step;
        }
    }
    int gamma = i + split * d + min(d, 0);

    uint self = (uint)(leafCount + i);
    uint left = min(i, j) == gamma ? (uint)gamma : (uint)(leafCount + gamma);
    uint right = max(i, j) == gamma + 1 ? (uint)(gamma + 1) : (uint)(leafCount + gamma + 1);
    _InOutLBVHNodes[self].mChildL = left;
    _InOutLBVHNodes[self].mChildR = right;
    _InOutLBVHNodes[left].mParent = self;
    _InOutLBVHNodes[right].mParent = self;
}
