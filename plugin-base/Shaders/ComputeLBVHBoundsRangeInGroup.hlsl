// The boxes of the band's subtrees, one subtree per thread: 256 subtrees
// share a group. A thread walks its subtree depth first, down to L levels
// below the root; the children just below them (leaves, or internal nodes an
// earlier band already finished) are read from memory, and every listed node
// gets the union of its two children's boxes (left operand first, w = 1.0),
// written when its walk returns to it. Links are left as they are. A band has
// at most kLBVHMaxBandGroups groups: thread t of group g takes roots
// 256 g + t, then that plus 256 kLBVHMaxBandGroups, and so on.

#include "BoundingVolumeRecords.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<LBVHBuildConstants> Constants : register(b0);
[[vk::binding(6, 0)]] StructuredBuffer<uint> _InLBVHMaxDepth : register(t0);
[[vk::binding(7, 0)]] StructuredBuffer<uint> _InLBVHRootNodeIds : register(t1);
[[vk::binding(8, 0)]] StructuredBuffer<uint> _InLBVHRootCount : register(t2);
[[vk::binding(1, 0)]] RWStructuredBuffer<LBVHNode> _InOutLBVHNodes : register(u0);

// A band walks at most seven levels; the walk's stack holds one entry per
// level.
#define RANGE_MAX_LEVELS 7

[numthreads(kLBVHRangeRootsPerGroup, 1, 1)]
void CSComputeLBVHBoundsRangeInGroup(uint3 groupId : SV_GroupID, uint3 groupThreadId : SV_GroupThreadID)
{
    uint begin = (uint)max(Constants.mLevelBegin, 0);
    if (Constants.mInternalCount == 0 || begin > _InLBVHMaxDepth[0])
    {
        return;
    }
    uint levels = min((uint)(max(Constants.mLevelEnd, Constants.mLevelBegin) - (int)begin + 1), RANGE_MAX_LEVELS);
    if (levels == 0)
    {
        return;
    }
    uint leafCount = (uint)Constants.mLeafCount;
    uint rootCount = _InLBVHRootCount[0];

    for (uint root = groupId.x * kLBVHRangeRootsPerGroup + groupThreadId.x; root < rootCount;
         root += kLBVHMaxBandGroups * kLBVHRangeRootsPerGroup)
    {
        // Entry d: a listed node at relative depth d, how many of its children
        // are united so far (0, 1 or 2), and their union.
        uint stackNode[RANGE_MAX_LEVELS];
        uint stackUnited[RANGE_MAX_LEVELS];
        float3 stackMin[RANGE_MAX_LEVELS];
        float3 stackMax[RANGE_MAX_LEVELS];
        int top = 0;
        stackNode[0] = _InLBVHRootNodeIds[root];
        stackUnited[0] = 0;
        stackMin[0] = float3(0.0f, 0.0f, 0.0f);
        stackMax[0] = float3(0.0f, 0.0f, 0.0f);
        while (top >= 0)
        {
            uint node = stackNode[top];
            uint united = stackUnited[top];
            float3 boxMin;
            float3 boxMax;
            if (united == 2)
            {
                boxMin = stackMin[top];
                boxMax = stackMax[top];
                _InOutLBVHNodes[node].mBoundsMin = float4(boxMin, 1.0f);
                _InOutLBVHNodes[node].mBoundsMax = float4(boxMax, 1.0f);
                --top;
                if (top < 0)
                {
                    break;
                }
            }
            else
            {
                uint child = united == 0 ? _InOutLBVHNodes[node].mChildL : _InOutLBVHNodes[node].mChildR;
                if ((uint)top + 1 < levels && child != kLBVHNullIndex && child >= leafCount)
                {
                    ++top;
                    stackNode[top] = child;
                    stackUnited[top] = 0;
                    stackMin[top] = float3(0.0f, 0.0f, 0.0f);
                    stackMax[top] = float3(0.0f, 0.0f, 0.0f);
                    continue;
                }
                // Below the walk: a box from memory (a missing child counts
                // as the empty box at the origin).
                boxMin = float3(0.0f, 0.0f, 0.0f);
                boxMax = float3(0.0f, 0.0f, 0.0f);
                if (child != kLBVHNullIndex)
                {
                    boxMin = _InOutLBVHNodes[child].mBoundsMin.xyz;
                    boxMax = _InOutLBVHNodes[child].mBoundsMax.xyz;
                }
            }
            // The left child's box comes first, the right one is united with it.
            if (stackUnited[top] == 0)
            {
                stackMin[top] = boxMin;
                stackMax[top] = boxMax;
            }
            else
            {
                stackMin[top] = min(stackMin[top], boxMin);
                stackMax[top] = max(stackMax[top], boxMax);
            }
            stackUnited[top] += 1;
        }
    }
}
