// The bounding-volume debug view of a triangle mesh, drawn as lines through
// mWorldViewProj in the vertex colour. Both vertex stages search the
// hierarchy for the mesh point closest to mTestPoint (its w is the half size
// of the point markers, in scene units).
//
// VSAABB, instanced, 24 vertices (the 12 edges of a box) per instance:
// instance 0 marks mTestPoint in mTestPointColor, instance 1 the closest mesh
// point in mClosestPointColor, instance 2 + k the box of node k in
// mNodesColor when the node lies mLBVHDepth parent steps below the root.
// VSTriangles, 6 vertices (three edges) per triangle: mesh triangle t in
// mTrianglesColor, the one holding the closest point in mClosestPointColor.
// Whatever is not drawn collapses onto a point outside the clip volume.
#include "PluginBase/RenderUtils/BoundingVolumeRecords.h"
#include "FrameRecords.h"

[[vk::binding(0, 0)]] ConstantBuffer<DrawLBVHConstants> Constants : register(b0);
[[vk::binding(2, 0)]] StructuredBuffer<uint> _ObjModelIndexes : register(t0);
[[vk::binding(3, 0)]] ByteAddressBuffer _ObjModelPositions : register(t1);
[[vk::binding(4, 0)]] StructuredBuffer<LBVHNode> _ObjModelLBVHNodes : register(t2);

#include "MeshClosestPoint.hlsli"

// Longest parent chain followed when a node's depth is measured.
static const uint kMaxNodeDepth = 128u;
static const float4 kOutsideClip = float4(2.0f, 2.0f, 2.0f, 1.0f);

struct Varyings
{
    float4 position : SV_Position;
    float4 color : COLOR0;
};

Varyings Hidden()
{
    Varyings output;
    output.position = kOutsideClip;
    output.color = float4(0.0f, 0.0f, 0.0f, 0.0f);
    return output;
}

Varyings Visible(float3 position, float4 color)
{
    Varyings output;
    output.position = mul(Constants.mWorldViewProj, float4(position, 1.0f));
    output.color = color;
    return output;
}

LBVHClosestPointResult FindClosestToTestPoint()
{
    LBVHClosestPointResult none;
    none.triangleIndex = kLBVHNull;
    none.distanceSquared = 0.0f;
    none.pos = Constants.mTestPoint.xyz;
    return Constants.mTrianglesCount == 0u ? none
                                           : LBVHFindClosestPoint(Constants.mTestPoint.xyz, Constants.mTrianglesCount);
}

// End `end` of edge `edge` (0 to 11) of the box: four edges along x, four
// along y, four along z.
float3 BoxEdgePoint(float3 boxMin, float3 boxMax, uint edge, uint end)
{
    uint axis = edge / 4u;
    uint others = edge % 4u;
    uint3 bits;
    bits[axis] = end;
    bits[(axis + 1u) % 3u] = others & 1u;
    bits[(axis + 2u) % 3u] = others >> 1u;
    return lerp(boxMin, boxMax, float3(bits));
}

// Parent steps from the node up to the root; kMaxNodeDepth + 1 when the
// chain is longer.
uint NodeDepth(uint node)
{
    uint depth = 0u;
    uint parent = _ObjModelLBVHNodes[node].mParent;
    while (parent != kLBVHNull && depth <= kMaxNodeDepth)
    {
        ++depth;
        parent = _ObjModelLBVHNodes[parent].mParent;
    }
    return depth;
}

Varyings VSAABB(uint vertexId : SV_VertexID, uint instanceId : SV_InstanceID)
{
    uint edge = vertexId / 2u;
    uint end = vertexId % 2u;
    float3 markerSize = abs(Constants.mTestPoint.w).xxx;
    if (instanceId == 0u)
    {
        float3 p = Constants.mTestPoint.xyz;
        return Visible(BoxEdgePoint(p - markerSize, p + markerSize, edge, end), Constants.mTestPointColor);
    }
    if (instanceId == 1u)
    {
        LBVHClosestPointResult found = FindClosestToTestPoint();
        if (found.triangleIndex == kLBVHNull)
        {
            return Hidden();
        }
        return Visible(BoxEdgePoint(found.pos - markerSize, found.pos + markerSize, edge, end),
                       Constants.mClosestPointColor);
    }
    uint node = instanceId - 2u;
    uint n = Constants.mTrianglesCount;
    if (n == 0u || node >= 2u * n - 1u || NodeDepth(node) != Constants.mLBVHDepth)
    {
        return Hidden();
    }
    LBVHNode box = _ObjModelLBVHNodes[node];
    return Visible(BoxEdgePoint(box.mBoundsMin.xyz, box.mBoundsMax.xyz, edge, end), Constants.mNodesColor);
}

Varyings VSTriangles(uint vertexId : SV_VertexID)
{
    uint triangleIndex = vertexId / 6u;
    if (triangleIndex >= Constants.mTrianglesCount)
    {
        return Hidden();
    }
    uint j = vertexId % 6u;
    uint corner = (j / 2u + (j & 1u)) % 3u;
    LBVHClosestPointResult found = FindClosestToTestPoint();
    float4 color = found.triangleIndex == triangleIndex ? Constants.mClosestPointColor : Constants.mTrianglesColor;
    return Visible(MeshCorner(triangleIndex, corner), color);
}

float4 PSMain(Varyings input) : SV_Target
{
    return input.color;
}
