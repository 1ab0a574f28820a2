// The closest point of a triangle mesh, found through its bounding-volume
// hierarchy. The includer declares the mesh buffers first: _ObjModelIndexes
// (three uint per triangle), _ObjModelPositions (raw, float4 per vertex, x, y,
// z used) and _ObjModelLBVHNodes (LBVHNode records: leaves 0 to n - 1, root n,
// or 0 for one triangle).

#ifndef MIRVO_MESH_CLOSEST_POINT_HLSLI
#define MIRVO_MESH_CLOSEST_POINT_HLSLI

static const uint kLBVHNull = 0xFFFFFFFFu;

struct LBVHClosestPointResult
{
    uint triangleIndex;
    float distanceSquared;
    float3 pos;
};

float3 MeshCorner(uint triangleIndex, uint corner)
{
    uint vertex = _ObjModelIndexes[3u * triangleIndex + corner];
    return asfloat(_ObjModelPositions.Load3(16u * vertex));
}

float BoxDistanceSquared(float3 q, LBVHNode node)
{
    float3 d = q - clamp(q, node.mBoundsMin.xyz, node.mBoundsMax.xyz);
    return dot(d, d);
}

// Closest point on the segment (a, b) to p; a for a segment of no length.
float3 ClosestPointOnSegment(float3 p, float3 a, float3 b)
{
    float3 ab = b - a;
    float lengthSq = dot(ab, ab);
    if (!(lengthSq > 0.0f))
    {
        return a;
    }
    return a + ab * saturate(dot(p - a, ab) / lengthSq);
}

// Closest point on the triangle (a, b, c) to p, by its Voronoi regions.
float3 ClosestPointOnTriangle(float3 p, float3 a, float3 b, float3 c)
{
    float3 ab = b - a;
    float3 ac = c - a;
    float3 ap = p - a;
    float d1 = dot(ab, ap);
    float d2 = dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        return a;
    }
    float3 bp = p - b;
    float d3 = dot(ab, bp);
    float d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3)
    {
        return b;
    }
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f)
    {
        return a + ab * (d1 / (d1 - d3));
    }
    float3 cp = p - c;
    float d5 = dot(ab, cp);
    float d6 = dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6)
    {
        return c;
    }
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f)
    {
        return a + ac * (d2 / (d2 - d6));
    }
    float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    float sum = va + vb + vc;
    if (sum > 0.0f)
    {
        float denom = 1.0f / sum;
        float3 inside = a + ab * (vb * denom) + ac * (vc * denom);
        if (all(inside == inside))
        {
            return inside;
        }
    }
    // Only a triangle without area (its corners on one line) gets here with
    // no usable barycentric weights: the nearest point of its three edges.
    float3 onAB = ClosestPointOnSegment(p, a, b);
    float3 onAC = ClosestPointOnSegment(p, a, c);
    float3 onBC = ClosestPointOnSegment(p, b, c);
    float dAB = dot(p - onAB, p - onAB);
    float dAC = dot(p - onAC, p - onAC);
    float dBC = dot(p - onBC, p - onBC);
    float3 best = dAB <= dAC ? onAB : onAC;
    float bestD = min(dAB, dAC);
    return dBC < bestD ? onBC : best;
}

// The closest point of the mesh to q over its n triangles, by a depth-first
// walk of the hierarchy (nearer child first) that skips every box farther
// than the best point so far; triangle kLBVHNull when nothing was found.
LBVHClosestPointResult LBVHFindClosestPoint(float3 q, uint n)
{
    LBVHClosestPointResult best;
    best.triangleIndex = kLBVHNull;
    best.distanceSquared = 3.4028235e38f;
    best.pos = q;
    uint stack[128];
    uint top = 0;
    stack[top++] = n == 1u ? 0u : n;
    while (top > 0u)
    {
        LBVHNode node = _ObjModelLBVHNodes[stack[--top]];
        if (BoxDistanceSquared(q, node) > best.distanceSquared)
        {
            continue;
        }
        if (node.mPrimitiveIndex != kLBVHNull)
        {
            uint t = node.mPrimitiveIndex;
            float3 c = ClosestPointOnTriangle(q, MeshCorner(t, 0u), MeshCorner(t, 1u), MeshCorner(t, 2u));
            float3 d = q - c;
            float d2 = dot(d, d);
            if (d2 < best.distanceSquared)
            {
                best.triangleIndex = t;
                best.distanceSquared = d2;
                best.pos = c;
            }
            continue;
        }
        uint left = node.mChildL;
        uint right = node.mChildR;
        float dl = left != kLBVHNull ? BoxDistanceSquared(q, _ObjModelLBVHNodes[left]) : 0.0f;
        float dr = right != kLBVHNull ? BoxDistanceSquared(q, _ObjModelLBVHNodes[right]) : 0.0f;
        bool hitL = left != kLBVHNull && dl <= best.distanceSquared;
        bool hitR = right != kLBVHNull && dr <= best.distanceSquared;
        if (hitL && hitR)
        {
            uint nearer = dl <= dr ? left : right;
            uint farther = dl <= dr ? right : left;
            if (top + 2u <= 128u)
            {
                stack[top++] = farther;
                stack[top++] = nearer;
            }
            else if (top < 128u)
            {
                stack[top++] = nearer;
            }
        }
        else if ((hitL || hitR) && top < 128u)
        {
            stack[top++] = hitL ? left : right;
        }
    }
    return best;
}

#endif
