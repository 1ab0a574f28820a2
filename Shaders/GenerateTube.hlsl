// Sweeps a ring of vertices around every dot of every wire written and
// stitches rings and end caps into triangles. Thread i takes the i-th tube
// placement (PlaceTubes): the wire's record slot and where its vertices and
// indices go, and writes exactly the sizes TubeSizes.hlsli gives.
//
// Ring counts: (n + 2) * R vertices for n dots (a ring per dot, a start-cap
// and an end-cap ring). Indices: 6 * R * (n - 1) for the sides when R >= 2
// and 3 * (R - 2) per cap when R > 2, that is 6 * n * R - 12 for R >= 2; a
// tube of one radial segment has no area and writes no indices.

#include "PackedParameters.hlsli"
#include "WireRecords.h"
#include "TubeSizes.hlsli"

[[vk::binding(0, 0)]] ConstantBuffer<AllParametersData> AllParameters : register(b0);
[[vk::binding(1, 0)]] ConstantBuffer<GeometryConstants> Constants : register(b1);
[[vk::binding(2, 0)]] ByteAddressBuffer _WireCounters : register(t0);
[[vk::binding(3, 0)]] StructuredBuffer<Wire> _Wires : register(t1);
[[vk::binding(4, 0)]] StructuredBuffer<WireDot> _WireDots : register(t2);
[[vk::binding(5, 0)]] StructuredBuffer<TubePlacement> _TubePlacements : register(t3);
[[vk::binding(6, 0)]] RWStructuredBuffer<Vertex> _OutputVertexes : register(u0);
[[vk::binding(7, 0)]] RWStructuredBuffer<uint> _OutputIndexes : register(u1);

static const float kTwoPi = 6.2831855f;

// v / |v|, or the fallback when v has no length (coincident dots).
float3 SafeNormalize(float3 v, float3 fallback)
{
    float lengthSquared = dot(v, v);
    return lengthSquared > 0.0f ? v / sqrt(lengthSquared) : fallback;
}

float3 FallbackNormal(float3 t)
{
    float3 axis = abs(t.y) > 0.99f ? float3(1.0f, 0.0f, 0.0f) : float3(0.0f, 1.0f, 0.0f);
    return SafeNormalize(cross(axis, t), abs(t.y) > 0.99f ? float3(0.0f, 0.0f, 1.0f) : float3(1.0f, 0.0f, 0.0f));
}

float3 TransportNormal(float3 previous, float3 t)
{
    float3 n = previous - t * dot(previous, t);
    float l = length(n);
    return l < 0.0001f ? FallbackNormal(t) : n / l;
}

float3 WorldNormal(float3 v)
{
    return SafeNormalize(mul(Constants.mNormalWorld, float4(v, 0.0f)).xyz, float3(0.0f, 0.0f, 1.0f));
}

// Ring of R vertices at a dot; capNormal (when non-zero) replaces the radial
// normals.
void WriteRing(uint first, uint rings, WireDot dot_, float3 n, float3 t, bool cap, float3 capNormal)
{
    float3 b = cross(t, n);
    float angleStep = kTwoPi / (float)rings;
    for (uint j = 0u; j < rings; ++j)
    {
        float angle = (float)j * angleStep;
        float3 radial = cos(angle) * n + sin(angle) * b;
        float3 e = radial * dot_.radius;
        Vertex v;
        v.pos = mul(Constants.mWorld, float4(dot_.pos + e, 1.0f));
        v.color = dot_.color;
        v.normal = float4(cap ? capNormal : WorldNormal(radial), 0.0f);
        _OutputVertexes[first + j] = v;
    }
}

[numthreads(256, 1, 1)]
void CSGenerateTube(uint3 threadId : SV_DispatchThreadID)
{
    uint wires = _WireCounters.Load(kWireCountersWiresCount);
    if (threadId.x >= wires)
    {
        return;
    }
    TubePlacement placement = _TubePlacements[threadId.x];
    if (placement.wireSlot == kNoWireSlot)
    {
        return;
    }
    Wire wire = _Wires[placement.wireSlot];
    uint n = wire.dotsCount;
    uint rings = (uint)max(AllParameters.wire_wireSegments, 0);
    if (!TubeIsWritten(n, rings))
    {
        return;
    }
    uint vBase = placement.vertexBase;
    uint iBase = placement.indexBase;

    uint first = wire.dotsOffset;
    WireDot d0 = _WireDots[first];
    WireDot d1 = _WireDots[first + 1u];
    float3 t0 = SafeNormalize(d1.pos - d0.pos, float3(0.0f, 0.0f, 1.0f));
    float3 n0 = FallbackNormal(t0);
    WriteRing(vBase, rings, d0, n0, t0, false, float3(0.0f, 0.0f, 0.0f));
    WriteRing(vBase + n * rings, rings, d0, n0, t0, true, WorldNormal(t0));

    float3 normal = n0;
    float3 tangent = t0;
    for (uint k = 1u; k + 1u < n; ++k)
    {
        WireDot current = _WireDots[first + k];
        float3 incoming = SafeNormalize(current.pos - _WireDots[first + k - 1u].pos, tangent);
        float3 outgoing = SafeNormalize(_WireDots[first + k + 1u].pos - current.pos, incoming);
        tangent = SafeNormalize(incoming + outgoing, incoming);
        normal = TransportNormal(normal, tangent);
        WriteRing(vBase + k * rings, rings, current, normal, tangent, false, float3(0.0f, 0.0f, 0.0f));
    }
    WireDot last = _WireDots[first + n - 1u];
    float3 tLast = SafeNormalize(last.pos - _WireDots[first + n - 2u].pos, tangent);
    normal = TransportNormal(normal, tLast);
    WriteRing(vBase + (n - 1u) * rings, rings, last, normal, tLast, false, float3(0.0f, 0.0f, 0.0f));
    WriteRing(vBase + (n + 1u) * rings, rings, last, FallbackNormal(tLast), tLast, true, WorldNormal(tLast));

    uint at = iBase;
    if (rings >= 2u)
    {
        for (uint s = 0u; s + 1u < n; ++s)
        {
            uint a = vBase + s * rings;
            uint b = a + rings;
            for (uint j = 0u; j < rings; ++j)
            {
                uint j1 = j + 1u == rings ? 0u : j + 1u;
                _OutputIndexes[at++] = a + j1;
                _OutputIndexes[at++] = a + j;
                _OutputIndexes[at++] = b + j1;
                _OutputIndexes[at++] = b + j1;
                _OutputIndexes[at++] = a + j;
                _OutputIndexes[at++] = b + j;
            }
        }
    }
    if (rings > 2u)
    {
        uint c = vBase + n * rings;
        for (uint j = 1u; j + 1u < rings; ++j)
        {
            _OutputIndexes[at++] = c;
            _OutputIndexes[at++] = c + j;
            _OutputIndexes[at++] = c + j + 1u;
        }
        uint e = vBase + (n + 1u) * rings;
        for (uint j = 1u; j + 1u < rings; ++j)
        {
            _OutputIndexes[at++] = e;
            _OutputIndexes[at++] = e + j + 1u;
            _OutputIndexes[at++] = e + j;
        }
    }
}
