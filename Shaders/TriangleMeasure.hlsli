// Measures of one mesh triangle shared by model preparation and wire seeding,
// so that the triangles the area sums leave out are exactly the ones seeding
// refuses.

#ifndef MIRVO_TRIANGLE_MEASURE_HLSLI
#define MIRVO_TRIANGLE_MEASURE_HLSLI

// Squared areas below this (areas below 1e-6 scene units squared) count as
// degenerate.
static const float kMinTriangleAreaSq = 0.000000000001f;

// The squared area of the triangle (p0, p1, p2).
float TriangleAreaSquared(float3 p0, float3 p1, float3 p2)
{
    float3 c = cross(p1 - p0, p2 - p0);
    return dot(c, c) * 0.25f;
}

// A squared area that gives the triangle a share of the seeds: at least the
// limit, and finite (NaN and infinite corners give none).
bool IsSeedableAreaSquared(float q, float minAreaSq)
{
    return q >= minAreaSq && !isnan(q) && !isinf(q);
}

#endif
