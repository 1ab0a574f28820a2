// Growing a wire one segment at a time: the integer hash, the two noise
// fields, the feathered sphere weight, the direction blend, one wire step and
// the closest point on the seed surface. Included by ComputeWire.hlsl after
// it has declared AllParameters, Constants (WireConstants), _Ramps,
// _LinearSampler and, for meshes, the mesh buffers. All arithmetic is 32-bit
// float; NQ_MODEL_TYPE picks the closest-point query.

#ifndef MIRVO_WIRE_STEPPING_HLSLI
#define MIRVO_WIRE_STEPPING_HLSLI

static const float kPi = 3.1415927f;
static const float kTwoPi = 6.2831855f;
static const float kHashToUnit = 2.3283064e-10f;  // 2^-32

uint Triple32(uint x)
{
    x ^= x >> 17;
    x *= 0xED5AD4BBu;
    x ^= x >> 11;
    x *= 0xAC4C1B51u;
    x ^= x >> 15;
    x *= 0x31848BABu;
    x ^= x >> 14;
    return x;
}

float HashToUnit(uint hash)
{
    return (float)hash * kHashToUnit;
}

// Clamps to [0, 1]; NaN gives 0 (a plain clamp leaves NaN undefined).
float Saturate(float x)
{
    return x > 0.0f ? min(x, 1.0f) : 0.0f;
}

float LerpF(float a, float b, float t)
{
    return a + (b - a) * t;
}

float3 Lerp3(float3 a, float3 b, float t)
{
    return a + (b - a) * t;
}

float NoiseHash(float m)
{
    return frac(sin(m) * 43758.547f);
}

// Value noise at x with its gradient.
float ValueNoise(float3 x, out float3 gradient)
{
    float3 c = floor(x);
    float3 f = x - c;
    float3 s = f * f * (3.0f - 2.0f * f);
    float m = c.x + 157.0f * c.y + 113.0f * c.z;
    float a000 = NoiseHash(m);
    float a100 = NoiseHash(m + 1.0f);
    float a010 = NoiseHash(m + 157.0f);
    float a110 = NoiseHash(m + 158.0f);
    float a001 = NoiseHash(m + 113.0f);
    float a101 = NoiseHash(m + 114.0f);
    float a011 = NoiseHash(m + 270.0f);
    float a111 = NoiseHash(m + 271.0f);

    float3 d = 6.0f * f * (1.0f - f);
    float x0 = LerpF(LerpF(a000, a010, s.y), LerpF(a001, a011, s.y), s.z);
    float x1 = LerpF(LerpF(a100, a110, s.y), LerpF(a101, a111, s.y), s.z);
    float y0 = LerpF(LerpF(a000, a100, s.x), LerpF(a001, a101, s.x), s.z);
    float y1 = LerpF(LerpF(a010, a110, s.x), LerpF(a011, a111, s.x), s.z);
    float z0 = LerpF(LerpF(a000, a100, s.x), LerpF(a010, a110, s.x), s.y);
    float z1 = LerpF(LerpF(a001, a101, s.x), LerpF(a011, a111, s.x), s.y);
    gradient = float3(d.x * (x1 - x0), d.y * (y1 - y0), d.z * (z1 - z0));
    return LerpF(z0, z1, s.z);
}

float ValueNoise(float3 x)
{
    float3 unused;
    return ValueNoise(x, unused);
}

float3 NoiseVector(float3 p, int type, float scale, float3 offset, float evolution, float evolutionLoop,
                   float3 seedOffset)
{
    float e = evolution * 0.01f;
    float l = evolutionLoop * 0.01f;
    float3 evoOffset;
    if (l > 0.000001f)
    {
        float a = frac(e / l) * kTwoPi;
        evoOffset = float3(0.5f * cos(a), 0.5f * sin(a), 0.0f);
    }
    else
    {
        evoOffset = float3(0.0f, 0.0f, e);
    }
    float3 q = (10.0f / max(scale, 0.001f)) * (p - offset) + seedOffset + evoOffset;
    if (type == 0)
    {
        return float3(ValueNoise(q) - 0.5f, ValueNoise(q + float3(0.93f, 0.123f, 0.457f)) - 0.5f,
                      ValueNoise(q + float3(0.33f, 0.235f, 0.123f)) - 0.5f);
    }
    float3 g1;
    float3 g2;
    float3 g3;
    ValueNoise(q + float3(11.4f, 23.7f, 57.1f), g1);
    ValueNoise(q + float3(87.3f, 42.5f, 13.8f), g2);
    ValueNoise(q + float3(35.9f, 61.2f, 94.6f), g3);
    return float3(g3.y - g2.z, g1.z - g3.x, g2.x - g1.y);
}

float3 FlowNoiseSeedOffset(int seed)
{
    if (seed == 0)
    {
        return float3(0.0f, 0.0f, 0.0f);
    }
    uint u1 = Triple32((uint)seed ^ 0x68E31DA4u);
    uint u2 = Triple32(u1 ^ 0x63D83595u);
    uint u3 = Triple32(u2 ^ 0xB5297A4Du);
    return float3((float)u1, (float)u2, (float)u3) * 1.1920929e-7f - 256.0f;  // 2^-23
}

static const float3 kStuckNoiseSeedOffset = float3(-174.0841f, 170.10043f, -81.169556f);

float3 FlowNoiseVector(float3 p)
{
    return NoiseVector(p, AllParameters.flowNoise_type, AllParameters.flowNoise_scale, AllParameters.flowNoise_offset,
                       AllParameters.flowNoise_evolution, AllParameters.flowNoise_evolutionLoop,
                       FlowNoiseSeedOffset(AllParameters.flowNoise_seed));
}

float SphereWeight(float3 p, float3 center, float diameter, float feather)
{
    float half_ = diameter * 0.5f;
    if (half_ <= 0.000001f)
    {
        return 0.0f;
    }
    float inner = (1.0f - Saturate(feather)) * half_;
    float r = length(p - center);
    if (r > half_)
    {
        return 0.0f;
    }
    if (r > inner)
    {
        return 1.0f - Saturate((r - inner) / max(half_ - inner, 0.000001f));
    }
    return 1.0f;
}

// Spherical interpolation of directions from a towards b.
float3 RotateTowards(float3 a, float3 b, float t)
{
    if (dot(a, a) <= 0.00001f)
    {
        return dot(b, b) <= 0.00001f ? float3(0.0f, 0.0f, 0.0f) : normalize(b);
    }
    a = normalize(a);
    if (dot(b, b) <= 0.00001f)
    {
        return a;
    }
    b = normalize(b);
    float c = clamp(dot(a, b), -1.0f, 1.0f);
    if (c > 0.99999f)
    {
        return normalize(Lerp3(a, b, t));
    }
    if (c < -0.99999f)
    {
        float3 axis = abs(a.x) < 0.9f ? float3(1.0f, 0.0f, 0.0f) : float3(0.0f, 1.0f, 0.0f);
        float3 w = normalize(cross(a, axis));
        return a * cos(kPi * t) + w * sin(kPi * t);
    }
    float theta = acos(c);
    float s = sin(theta);
    return normalize(a * (sin((1.0f - t) * theta) / s) + b * (sin(t * theta) / s));
}

// Row r of the ramps texture at u.
float Ramp(uint row, float u)
{
    uint width;
    uint height;
    uint levels;
    _Ramps.GetDimensions(0, width, height, levels);
    return _Ramps.SampleLevel(_LinearSampler, float2(u, ((float)row + 0.5f) / (float)height), 0.0f);
}

float3 TransformPoint(float4x4 m, float3 p)
{
    return mul(m, float4(p, 1.0f)).xyz;
}

// A local normal into scene space (inverse transpose of the model matrix).
float3 TransformNormal(float3 n)
{
    float3 world = mul(transpose(Constants.mInvModelTransform), float4(n, 0.0f)).xyz;
    return dot(world, world) <= 0.00000001f ? float3(0.0f, 0.0f, 1.0f) : normalize(world);
}

struct PointOnModel
{
    float3 pos;
    float3 normal;
};

#if NQ_MODEL_TYPE == OBJ
#include "MeshClosestPoint.hlsli"
#endif

PointOnModel FindClosestPointOnModel(float3 q)
{
    PointOnModel result;
#if NQ_MODEL_TYPE == SPHERE
    float3 l = TransformPoint(Constants.mInvModelTransform, q);
    float3 dir = dot(l, l) <= 0.00000001f ? float3(0.0f, 1.0f, 0.0f) : normalize(l);
    result.pos = TransformPoint(Constants.mModelTransform, dir * (AllParameters.wiresSource_diameter * 0.5f));
    result.normal = TransformNormal(dir);
#elif NQ_MODEL_TYPE == BOX
    float3 l = TransformPoint(Constants.mInvModelTransform, q);
    float3 h = float3(AllParameters.wiresSource_width, AllParameters.wiresSource_height,
                      AllParameters.wiresSource_depth) * 0.5f;
    float r = clamp(AllParameters.wiresSource_roundRadius, 0.0f, max(min(h.x, min(h.y, h.z)), 0.0f));
    float3 e = max(h - r, 0.0f);
    float3 c0 = clamp(l, -e, e);
    float3 outside = l - c0;
    float3 local;
    float3 m;
    if (dot(outside, outside) > 0.00000001f)
    {
        m = normalize(outside);
        local = c0 + m * r;
    }
    else
    {
        float3 g = (r + e) - abs(l);
        local = l;
        m = float3(0.0f, 0.0f, 0.0f);
        if (g.x <= g.y && g.x <= g.z)
        {
            float sigma = l.x >= 0.0f ? 1.0f : -1.0f;
            local.x = (r + e.x) * sigma;
            m.x = sigma;
        }
        else if (g.y <= g.z)
        {
            float sigma = l.y >= 0.0f ? 1.0f : -1.0f;
            local.y = (r + e.y) * sigma;
            m.y = sigma;
        }
        else
        {
            float sigma = l.z >= 0.0f ? 1.0f : -1.0f;
            local.z = (r + e.z) * sigma;
            m.z = sigma;
        }
    }
    result.pos = TransformPoint(Constants.mModelTransform, local);
    result.normal = TransformNormal(m);
#else
    result.pos = q;
    result.normal = float3(0.0f, 0.0f, -1.0f);
    if (Constants.mModelTrianglesCount > 0)
    {
        LBVHClosestPointResult found = LBVHFindClosestPoint(q, (uint)Constants.mModelTrianglesCount);
        if (found.triangleIndex != kLBVHNull)
        {
            float3 v0 = MeshCorner(found.triangleIndex, 0u);
            float3 v1 = MeshCorner(found.triangleIndex, 1u);
            float3 v2 = MeshCorner(found.triangleIndex, 2u);
            float3 n = cross(v1 - v0, v2 - v0);
            result.pos = found.pos;
            result.normal = dot(n, n) <= 0.00000001f ? float3(0.0f, 0.0f, -1.0f) : normalize(n);
        }
    }
#endif
    return result;
}

// The step state of one wire.
struct PosCalcInfo
{
    float3 pos;
    float3 dir;
    float3 normal;
    float dist;
    float len;
    float3 p1;
    float3 p2;
    float3 p3;
    uint k;
};

PosCalcInfo MakePosCalcInfo(float3 seed, float3 dir, float3 normal)
{
    PosCalcInfo s;
    s.pos = seed;
    s.dir = dir;
    s.normal = normal;
    s.dist = 0.0f;
    s.len = 0.0f;
    s.p1 = seed;
    s.p2 = seed;
    s.p3 = seed;
    s.k = 0u;
    return s;
}

// One segment of a wire of length wireLength.
void CalcNextPos(inout PosCalcInfo s, float wireLength)
{
    float segment = AllParameters.wireSegmentLength;
    float u = s.len / wireLength;

    float fNoise = Ramp(kRampRow_flowNoise_factorRamp, u);
    float fVector = Ramp(kRampRow_flowVector_factorRamp, u);
    float fNormals = Ramp(kRampRow_flowNormalsFactorRamp, u) *
                     Ramp(kRampRow_surfaceDistanceRepulsionRamp,
                          Saturate(s.dist / AllParameters.repulsionDistanceToSurface));
    float w = SphereWeight(s.pos, AllParameters.sphereAttractor_center, AllParameters.sphereAttractor_diameter,
                           AllParameters.sphereAttractor_feather);
    float fSphere = Ramp(kRampRow_sphereAttractorFactorRamp, u) * (AllParameters.sphereAttractorEnabled != 0u ? w : 0.0f);
    float sum = fNoise + fVector + fNormals + fSphere;
    if (sum > 1.0f)
    {
        fNoise /= sum;
        fVector /= sum;
        fNormals /= sum;
        fSphere /= sum;
    }

    float3 noise = FlowNoiseVector(s.pos);
    float3 vector_ = Constants.mVectorDir.xyz;
    float3 normal = s.normal * Constants.mFlipNormals;
    float3 attractor = AllParameters.sphereAttractor_center - s.pos;
    if (AllParameters.sphereAttractorFlowMode == 0)
    {
        attractor = -attractor;
    }

    float3 d = RotateTowards(s.dir, noise, fNoise);
    d = RotateTowards(d, vector_, fVector);
    d = RotateTowards(d, normal, fNormals);
    d = RotateTowards(d, attractor, fSphere);

    if (s.k >= 3u && length(s.pos - s.p3) < segment * max(AllParameters.stuck_detectionSegmentPart, 0.0f))
    {
        float3 stuckNoise = NoiseVector(s.pos, AllParameters.stuck_noise_type, AllParameters.stuck_noise_scale,
                                        AllParameters.stuck_noise_offset, AllParameters.stuck_noise_evolution,
                                        AllParameters.stuck_noise_evolutionLoop, kStuckNoiseSeedOffset);
        d = RotateTowards(stuckNoise, Constants.mStuckVectorDir.xyz, AllParameters.stuck_mixVector);
    }

    float3 q = s.pos + segment * d;
    float len = s.len + segment;
    PointOnModel closest = FindClosestPointOnModel(q);
    float fA = Ramp(kRampRow_attractionFactorRamp, u) *
               Ramp(kRampRow_distanceAttractionRamp, Saturate(s.dist / AllParameters.attractionDistanceToSurface));
    q = Lerp3(q, closest.pos, fA);
    float dist = length(q - closest.pos);
    float3 moved = q - s.pos;
    float3 nextDir = length(moved) > 0.000001f ? normalize(moved) : s.dir;

    s.p3 = s.p2;
    s.p2 = s.p1;
    s.p1 = s.pos;
    s.pos = q;
    s.dir = nextDir;
    s.normal = closest.normal;
    s.dist = dist;
    s.len = len;
    s.k = min(s.k + 1u, 3u);
}

#endif
