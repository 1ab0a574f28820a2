// One batch of wires: thread i grows wire mBatchIndexOffset + i from a seed
// point on the seed surface and writes its Wire record and dots. Records and
// dot ranges are packed in the order threads arrive (each record names its
// wire's batch index, by which the tubes are placed); every random number
// comes from the wire's global index, so a wire does not depend on how the
// wires are cut into batches.
//
// NQ_MODEL_TYPE selects the seed surface (SPHERE, BOX or OBJ, distinct
// numbers so that a variant never compiles another type's branch);
// NQ_USE_TEX_COORDS=1 adds texture coordinates and the source images.

#define SPHERE 1
#define BOX 2
#define OBJ 3

#if !defined(NQ_MODEL_TYPE) || (NQ_MODEL_TYPE != SPHERE && NQ_MODEL_TYPE != BOX && NQ_MODEL_TYPE != OBJ)
#error NQ_MODEL_TYPE must be SPHERE, BOX or OBJ
#endif

#ifndef NQ_USE_TEX_COORDS
#define NQ_USE_TEX_COORDS 0
#endif

#include "PackedParameters.hlsli"
#include "WireRecords.h"
#include "PluginBase/RenderUtils/BoundingVolumeRecords.h"

[[vk::binding(0, 0)]] ConstantBuffer<AllParametersData> AllParameters : register(b0);
[[vk::binding(1, 0)]] ConstantBuffer<WireBatchConstants> BatchConstants : register(b1);
[[vk::binding(2, 0)]] ConstantBuffer<WireConstants> Constants : register(b2);

#if NQ_MODEL_TYPE != OBJ && !NQ_USE_TEX_COORDS
[[vk::binding(10, 0)]] SamplerState _LinearSampler : register(s0);
[[vk::binding(3, 0)]] Texture2D<float> _Ramps : register(t0);
[[vk::binding(4, 0)]] Texture2D<float4> _Gradients : register(t1);
[[vk::binding(8, 0)]] Texture2DArray<float4> _GradientTexture : register(t2);
[[vk::binding(11, 0)]] RWByteAddressBuffer _WireCounters : register(u0);
[[vk::binding(12, 0)]] RWStructuredBuffer<Wire> _OutputWires : register(u1);
[[vk::binding(13, 0)]] RWStructuredBuffer<WireDot> _OutputWireDots : register(u2);
#elif NQ_MODEL_TYPE != OBJ
[[vk::binding(10, 0)]] SamplerState _LinearSampler : register(s0);
[[vk::binding(3, 0)]] Texture2D<float> _Ramps : register(t0);
[[vk::binding(4, 0)]] Texture2D<float4> _Gradients : register(t1);
[[vk::binding(6, 0)]] Texture2DArray<float4> _Source : register(t2);
[[vk::binding(7, 0)]] Texture2DArray<float4> _ModelTexture : register(t3);
[[vk::binding(8, 0)]] Texture2DArray<float4> _GradientTexture : register(t4);
[[vk::binding(11, 0)]] RWByteAddressBuffer _WireCounters : register(u0);
[[vk::binding(12, 0)]] RWStructuredBuffer<Wire> _OutputWires : register(u1);
[[vk::binding(13, 0)]] RWStructuredBuffer<WireDot> _OutputWireDots : register(u2);
#elif !NQ_USE_TEX_COORDS
[[vk::binding(14, 0)]] SamplerState _LinearSampler : register(s0);
[[vk::binding(3, 0)]] StructuredBuffer<uint> _ObjModelIndexes : register(t0);
[[vk::binding(4, 0)]] ByteAddressBuffer _ObjModelPositions : register(t1);
[[vk::binding(5, 0)]] StructuredBuffer<float> _ObjModelTriangleAreaSum : register(t2);
[[vk::binding(6, 0)]] StructuredBuffer<LBVHNode> _ObjModelLBVHNodes : register(t3);
[[vk::binding(7, 0)]] Texture2D<float> _Ramps : register(t4);
[[vk::binding(8, 0)]] Texture2D<float4> _Gradients : register(t5);
[[vk::binding(12, 0)]] Texture2DArray<float4> _GradientTexture : register(t6);
[[vk::binding(15, 0)]] RWByteAddressBuffer _WireCounters : register(u0);
[[vk::binding(16, 0)]] RWStructuredBuffer<Wire> _OutputWires : register(u1);
[[vk::binding(17, 0)]] RWStructuredBuffer<WireDot> _OutputWireDots : register(u2);
#else
[[vk::binding(15, 0)]] SamplerState _LinearSampler : register(s0);
[[vk::binding(3, 0)]] StructuredBuffer<uint> _ObjModelIndexes : register(t0);
[[vk::binding(4, 0)]] ByteAddressBuffer _ObjModelPositions : register(t1);
[[vk::binding(5, 0)]] StructuredBuffer<float> _ObjModelTriangleAreaSum : register(t2);
[[vk::binding(6, 0)]] StructuredBuffer<LBVHNode> _ObjModelLBVHNodes : register(t3);
[[vk::binding(7, 0)]] StructuredBuffer<float4> _ObjModelTexCoords : register(t4);
[[vk::binding(8, 0)]] Texture2D<float> _Ramps : register(t5);
[[vk::binding(9, 0)]] Texture2D<float4> _Gradients : register(t6);
[[vk::binding(11, 0)]] Texture2DArray<float4> _Source : register(t7);
[[vk::binding(12, 0)]] Texture2DArray<float4> _ModelTexture : register(t8);
[[vk::binding(13, 0)]] Texture2DArray<float4> _GradientTexture : register(t9);
[[vk::binding(16, 0)]] RWByteAddressBuffer _WireCounters : register(u0);
[[vk::binding(17, 0)]] RWStructuredBuffer<Wire> _OutputWires : register(u1);
[[vk::binding(18, 0)]] RWStructuredBuffer<WireDot> _OutputWireDots : register(u2);
#endif

#include "WireStepping.hlsli"
#include "TriangleMeasure.hlsli"

// Pixel position (px, py) of an image cut into the parts of a texture array.
float4 SampleClipAtlas(Texture2DArray<float4> image, ClipAtlasInfo info, float2 position)
{
    float kx = trunc(position.x / info.mPartContentSize.x);
    float ky = trunc(position.y / info.mPartContentSize.y);
    float2 uv = float2((position.x - kx * info.mPartContentSize.x + info.mPartContentOffset.x) / info.mPartFullSize.x,
                       (position.y - ky * info.mPartContentSize.y + info.mPartContentOffset.y) / info.mPartFullSize.y);
    return image.SampleLevel(_LinearSampler, float3(uv, info.mPartsCount.x * ky + kx), 0.0f);
}

float WrapOrClampIndex(float index, float count, bool wrap)
{
    return wrap ? (float)((((int)index % (int)count) + (int)count) % (int)count) : clamp(index, 0.0f, count - 1.0f);
}

// The gradient image at gradient position c and row position y.
float4 SampleGradientImage(float c, float y)
{
    ClipAtlasInfo info = Constants.mGradientTextureInfo;
    float w = max(info.mFullSize.x, 1.0f);
    float h = max(info.mFullSize.y, 1.0f);
    bool loopX = AllParameters.gradientLoop != 0u;
    bool loopY = AllParameters.gradientImageSettings_loopSampleY != 0u;
    if (!loopX && !loopY)
    {
        return SampleClipAtlas(_GradientTexture, info,
                               float2(info.mFullSize.x * clamp(c, 0.0f, max((w - 0.5f) / w, 0.0f)),
                                      info.mFullSize.y * clamp(y, 0.0f, max((h - 0.5f) / h, 0.0f))));
    }
    float fx = w * c - 0.5f;
    float fy = h * y - 0.5f;
    float x0 = floor(fx);
    float y0 = floor(fy);
    float tx = frac(fx);
    float ty = frac(fy);
    float wi = (float)max((int)w, 1);
    float hi = (float)max((int)h, 1);
    float xa = WrapOrClampIndex(x0, wi, loopX);
    float xb = WrapOrClampIndex(x0 + 1.0f, wi, loopX);
    float ya = WrapOrClampIndex(y0, hi, loopY);
    float yb = WrapOrClampIndex(y0 + 1.0f, hi, loopY);
    float4 c00 = SampleClipAtlas(_GradientTexture, info, float2(xa + 0.5f, ya + 0.5f));
    float4 c10 = SampleClipAtlas(_GradientTexture, info, float2(xb + 0.5f, ya + 0.5f));
    float4 c01 = SampleClipAtlas(_GradientTexture, info, float2(xa + 0.5f, yb + 0.5f));
    float4 c11 = SampleClipAtlas(_GradientTexture, info, float2(xb + 0.5f, yb + 0.5f));
    return lerp(lerp(c00, c10, tx), lerp(c01, c11, tx), ty);
}

float GradientsRow(uint row)
{
    uint width;
    uint height;
    uint levels;
    _Gradients.GetDimensions(0, width, height, levels);
    return ((float)row + 0.5f) / (float)height;
}

struct Seed
{
    float3 pos;
    float3 normal;
    float2 texCoord;
    bool hasTexCoord;
    bool usable;  // false: no wire starts here
};

float2 BoxCrossTexCoord(float3 local)
{
    if (dot(local, local) <= 0.00000001f)
    {
        return float2(0.375f, 0.5f);
    }
    float3 w = normalize(local);
    float3 a = abs(w);
    float u;
    float v;
    float2 cell;
    if (a.x >= a.y && a.x >= a.z)
    {
        v = -w.y / a.x;
        if (w.x < 0.0f)
        {
            u = w.z / a.x;
            cell = float2(0.0f, 1.0f);
        }
        else
        {
            u = -w.z / a.x;
            cell = float2(2.0f, 1.0f);
        }
    }
    else if (a.y >= a.z)
    {
        u = w.x / a.y;
        if (w.y < 0.0f)
        {
            v = -w.z / a.y;
            cell = float2(1.0f, 2.0f);
        }
        else
        {
            v = w.z / a.y;
            cell = float2(1.0f, 0.0f);
        }
    }
    else
    {
        v = -w.y / a.z;
        if (w.z < 0.0f)
        {
            u = -w.x / a.z;
            cell = float2(3.0f, 1.0f);
        }
        else
        {
            u = w.x / a.z;
            cell = float2(1.0f, 1.0f);
        }
    }
    return float2((Saturate(0.5f * u + 0.5f) + cell.x) * 0.25f, (Saturate(0.5f * v + 0.5f) + cell.y) / 3.0f);
}

Seed MakeSeed(uint s2, uint s3, uint s4, uint s5)
{
    float r2 = HashToUnit(s2);
    float r3 = HashToUnit(s3);
    float r4 = HashToUnit(s4);
    float r5 = HashToUnit(s5);
    Seed seed;
    seed.texCoord = float2(0.0f, 0.0f);
    seed.hasTexCoord = false;
    seed.usable = true;
#if NQ_MODEL_TYPE == SPHERE
    float y = 1.0f - 2.0f * r2;
    float rho = sqrt(max(1.0f - y * y, 0.0f));
    float phi = (float)s3 * 1.4629181e-9f;
    float3 v = float3(rho * cos(phi), y, rho * sin(phi));
    seed.pos = TransformPoint(Constants.mModelTransform, v * (AllParameters.wiresSource_diameter * 0.5f));
    seed.normal = TransformNormal(v);
    float around = v.z == 0.0f ? (v.x >= 0.0f ? 0.75f : 0.25f) : atan2(v.x, v.z) / kTwoPi + 0.5f;
    seed.texCoord = float2(around, acos(clamp(v.y, -1.0f, 1.0f)) / kPi);
    seed.hasTexCoord = true;
#elif NQ_MODEL_TYPE == BOX
    float3 h = float3(AllParameters.wiresSource_width, AllParameters.wiresSource_height,
                      AllParameters.wiresSource_depth) * 0.5f;
    float r = clamp(AllParameters.wiresSource_roundRadius, 0.0f, max(min(h.x, min(h.y, h.z)), 0.0f));
    float3 e = max(h - r, 0.0f);
    float areas[7] = {8.0f * e.y * e.z, 8.0f * e.x * e.z, 8.0f * e.x * e.y, 4.0f * kPi * e.x * r,
                      4.0f * kPi * e.y * r, 4.0f * kPi * e.z * r, 4.0f * kPi * r * r};
    float total = 0.0f;
    for (uint i = 0u; i < 7u; ++i)
    {
        total += areas[i];
    }
    float3 local;
    float3 n;
    if (total <= 0.00000001f)
    {
        local = float3(h.x, 0.0f, 0.0f);
        n = float3(1.0f, 0.0f, 0.0f);
    }
    else
    {
        float t = total * r2;
        uint piece = 6u;
        for (uint j = 0u; j < 6u; ++j)
        {
            if (t < areas[j])
            {
                piece = j;
                break;
            }
            t -= areas[j];
        }
        if (piece < 3u)
        {
            // A face: axis `piece`, the two others in axis order.
            uint axis = piece;
            uint o1 = axis == 0u ? 1u : 0u;
            uint o2 = axis == 2u ? 1u : 2u;
            float sigma = r3 < 0.5f ? -1.0f : 1.0f;
            local = float3(0.0f, 0.0f, 0.0f);
            n = float3(0.0f, 0.0f, 0.0f);
            local[axis] = sigma * (r + e[axis]);
            local[o1] = (2.0f * r4 - 1.0f) * e[o1];
            local[o2] = (2.0f * r5 - 1.0f) * e[o2];
            n[axis] = sigma;
        }
        else if (piece < 6u)
        {
            // An edge along axis `piece - 3`.
            uint axis = piece - 3u;
            uint o1 = axis == 0u ? 1u : 0u;
            uint o2 = axis == 2u ? 1u : 2u;
            uint k = min((uint)(4.0f * r3), 3u);
            float sigma1 = (k & 1u) != 0u ? 1.0f : -1.0f;
            float sigma2 = (k & 2u) != 0u ? 1.0f : -1.0f;
            float theta = r5 * kPi * 0.5f;
            n = float3(0.0f, 0.0f, 0.0f);
            n[o1] = sigma1 * cos(theta);
            n[o2] = sigma2 * sin(theta);
            local = float3(0.0f, 0.0f, 0.0f);
            local[axis] = (2.0f * r4 - 1.0f) * e[axis];
            local[o1] = sigma1 * e[o1] + r * n[o1];
            local[o2] = sigma2 * e[o2] + r * n[o2];
        }
        else
        {
            uint k = min((uint)(8.0f * r3), 7u);
            float3 sigma = float3((k & 1u) != 0u ? 1.0f : -1.0f, (k & 2u) != 0u ? 1.0f : -1.0f,
                                  (k & 4u) != 0u ? 1.0f : -1.0f);
            float y = 1.0f - 2.0f * r4;
            float rho = sqrt(max(1.0f - y * y, 0.0f));
            float phi = kTwoPi * r5;
            n = sigma * float3(abs(rho * cos(phi)), abs(y), abs(rho * sin(phi)));
            local = sigma * e + r * n;
        }
    }
    seed.pos = TransformPoint(Constants.mModelTransform, local);
    seed.normal = TransformNormal(n);
    seed.texCoord = BoxCrossTexCoord(local);
    seed.hasTexCoord = true;
#else
    int triangles = Constants.mModelTrianglesCount;
    uint lo = 0u;
    if (triangles > 1)
    {
        uint hi = (uint)triangles - 1u;
        while (lo < hi)
        {
            uint mid = (lo + hi) / 2u;
            if (_ObjModelTriangleAreaSum[mid] < r2)
            {
                lo = mid + 1u;
            }
            else
            {
                hi = mid;
            }
        }
    }
    float3 v0 = MeshCorner(lo, 0u);
    float3 v1 = MeshCorner(lo, 1u);
    float3 v2 = MeshCorner(lo, 2u);
    // A triangle without area has no share of the sums, yet rounding in the
    // running sums (or a mesh with no area at all) can still land the search
    // on one: no wire starts there, so none starts from a point that is not
    // on the surface or not a number.
    seed.usable = triangles > 0 && IsSeedableAreaSquared(TriangleAreaSquared(v0, v1, v2), kMinTriangleAreaSq);
    float s = sqrt(r3);
    float w0 = 1.0f - s;
    float w1 = r4 * s;
    float w2 = s - r4 * s;
    seed.pos = w0 * v0 + w1 * v1 + w2 * v2;
    float3 n = cross(v1 - v0, v2 - v0);
    seed.normal = dot(n, n) <= 0.00000001f ? float3(0.0f, 0.0f, -1.0f) : normalize(n);
#if NQ_USE_TEX_COORDS
    float4 tc0 = _ObjModelTexCoords[3u * lo];
    float4 tc1 = _ObjModelTexCoords[3u * lo + 1u];
    float4 tc2 = _ObjModelTexCoords[3u * lo + 2u];
    if (tc0.z > 0.5f && tc1.z > 0.5f && tc2.z > 0.5f)
    {
        seed.texCoord = w0 * tc0.xy + w1 * tc1.xy + w2 * tc2.xy;
        seed.hasTexCoord = true;
    }
#endif
#endif
    return seed;
}

[numthreads(256, 1, 1)]
void CSComputeWire(uint3 threadId : SV_DispatchThreadID)
{
    if (threadId.x >= (uint)max(BatchConstants.mBatchIndexCount, 0))
    {
        return;
    }
    uint g = (uint)BatchConstants.mBatchIndexOffset + threadId.x;

    // 1. Length.
    float x = frac(0.2183099f * (float)g + 0.1f);
    float rhoL = frac(28.900002f * x * (17.0f * x + 1.7f));
    float rhoS = frac(91.99156f * x * (17.0f * x + 5.411268f));
    float wireLength = AllParameters.wireLength * (1.0f - AllParameters.wireLengthRandomize * rhoL);

    // 2. Random stream.
    uint s0 = Triple32((uint)AllParameters.wiresSource_modelScatteringSeed) ^ g;
    uint s1 = Triple32(s0);
    uint s2 = Triple32(s1);
    uint s3 = Triple32(s2);
    uint s4 = Triple32(s3);
    uint s5 = Triple32(s4);

    // 3. Seed.
    Seed seed = MakeSeed(s2, s3, s4, s5);
    if (!seed.usable)
    {
        return;
    }
    float3 P = seed.pos;

    // 4. Start and end.
    float begin = AllParameters.wireBegin;
    float end = AllParameters.wireEnd;
    if (AllParameters.beginModSphere_enabled != 0u)
    {
        float wB = SphereWeight(P, AllParameters.beginModSphere_center, AllParameters.beginModSphere_diameter,
                                AllParameters.beginModSphere_feather);
        if (wB > 0.0f)
        {
            begin += AllParameters.beginModSphere_offset * wB;
        }
    }
    if (AllParameters.endModSphere_enabled != 0u)
    {
        float wE = 1.0f - SphereWeight(P, AllParameters.endModSphere_center, AllParameters.endModSphere_diameter,
                                       AllParameters.endModSphere_feather);
        if (wE > 0.0f)
        {
            end -= AllParameters.endModSphere_offset * wE;
        }
    }
    float beginLen = clamp(begin * wireLength, 0.0f, wireLength);
    float endLen = clamp(end * wireLength, 0.0f, wireLength);
    if (!(endLen - beginLen > 0.001f))
    {
        return;
    }

    // 5. Source colour.
    float3 source = float3(1.0f, 1.0f, 1.0f);
#if NQ_USE_TEX_COORDS
    if (seed.hasTexCoord)
    {
        ClipAtlasInfo sourceInfo = Constants.mSourceInfo;
        ClipAtlasInfo modelInfo = Constants.mModelTextureInfo;
        float4 rgba;
        if (AllParameters.wiresSource_useSeparateModelTexture == 0u || modelInfo.mIsEmpty != 0u)
        {
            rgba = sourceInfo.mIsEmpty != 0u ? float4(1.0f, 1.0f, 1.0f, 1.0f)
                                             : SampleClipAtlas(_Source, sourceInfo, sourceInfo.mFullSize * seed.texCoord);
        }
        else
        {
            rgba = SampleClipAtlas(_ModelTexture, modelInfo, modelInfo.mFullSize * seed.texCoord);
            if (AllParameters.wiresSource_useAlphaFromModelTexture == 0u)
            {
                rgba.a = sourceInfo.mIsEmpty != 0u
                             ? 1.0f
                             : SampleClipAtlas(_Source, sourceInfo, sourceInfo.mFullSize * seed.texCoord).a;
            }
        }
        if (!(rgba.a > 0.01f))
        {
            return;
        }
        source = 1.0f + AllParameters.sourceFactor * (rgba.rgb - 1.0f);
    }
#endif

    // 6. Initial direction.
    float3 n0 = FlowNoiseVector(P);
    float3 d0 = dot(n0, n0) > 0.000001f ? normalize(n0) : float3(0.0f, 0.0f, -1.0f);

    // 7. Scattering sphere.
    if (AllParameters.scatteringSphere_enabled != 0u)
    {
        float half_ = AllParameters.scatteringSphere_diameter * 0.5f;
        float inner = (1.0f - Saturate(AllParameters.scatteringSphere_feather)) * half_;
        float r = length(P - AllParameters.scatteringSphere_center);
        if (r > half_ || (r > inner && rhoS > 1.0f - Saturate((r - inner) / max(half_ - inner, 0.000001f))))
        {
            return;
        }
    }

    // 8. Reservation. The count comes from a float division as the plan's
    // does; a device whose division is not correctly rounded may truncate a
    // quotient just below a whole number to that number and count one dot
    // more than the plan sized the buffers for. The plan's dots per wire
    // bound it, so a batch never writes past its dot range, and its tubes
    // past theirs; such a wire ends one sample early.
    float segment = AllParameters.wireSegmentLength;
    uint reserved = min((uint)(endLen / segment) + 2u - (uint)(beginLen / segment), BatchConstants.mDotsPerWire);
    uint slot;
    _WireCounters.InterlockedAdd(kWireCountersWiresCount, 1u, slot);
    uint first;
    _WireCounters.InterlockedAdd(kWireCountersWireDotsCount, reserved, first);

    // 9. Width-ramp shift.
    float shift = AllParameters.wire_offsetLoop != 0u ? 2.0f * frac(0.005f * AllParameters.wire_rampOffset + 0.5f) - 1.0f
                                                      : 0.01f * AllParameters.wire_rampOffset;

    // 10. Warm-up to the start. The step count is bounded by the number of
    // segments before the start (plus float slack), so a length that no
    // longer grows in float cannot hold the thread forever.
    PosCalcInfo state = MakePosCalcInfo(P, d0, seed.normal);
    float3 prevPos = state.pos;
    float prevLen = state.len;
    uint warmUpLimit = (uint)(beginLen / segment) + 3u;
    for (uint warmUp = 0u; warmUp < warmUpLimit; ++warmUp)
    {
        prevPos = state.pos;
        prevLen = state.len;
        CalcNextPos(state, wireLength);
        if (state.len > beginLen)
        {
            break;
        }
    }
    float3 pendingPos = Lerp3(prevPos, state.pos, Saturate((beginLen - prevLen) / segment));
    float pendingLen = beginLen;

    // Per-wire colour terms.
    float4 randomColor = _Gradients.SampleLevel(
        _LinearSampler,
        float2(HashToUnit(Triple32(Triple32((uint)AllParameters.randomizeSeed) ^ g)),
               GradientsRow(kGradientRow_randomizeGradient)),
        0.0f);
    float wireIndexNoise = -HashToUnit(Triple32(g)) * AllParameters.distortion_wireIndexOffset;

    // 11. Dots.
    uint written = 0u;
    for (uint j = 0u; j < reserved; ++j)
    {
        // 12. The dot at pendingPos, pendingLen.
        float u = pendingLen / wireLength;
        float3 q = pendingPos;
        float distortion = Ramp(kRampRow_distortion_factorRamp, u);
        if (distortion > 0.0f)
        {
            float3 input;
            float3 offset;
            if (AllParameters.distortion_coordinates == 0)
            {
                input = q;
                offset = AllParameters.distortion_offset;
            }
            else
            {
                input = float3(pendingLen - AllParameters.distortion_wireOffset, wireIndexNoise, 0.0f);
                offset = float3(0.0f, 0.0f, 0.0f);
            }
            q += NoiseVector(input, AllParameters.distortion_type, AllParameters.distortion_scale, offset,
                             AllParameters.distortion_evolution, AllParameters.distortion_evolutionLoop,
                             float3(0.0f, 0.0f, 0.0f)) *
                 distortion * AllParameters.distortion_amplitude;
        }
        float radius = AllParameters.wire_wireDiameter * 0.5f * Ramp(kRampRow_wire_widthRamp, u - shift);

        float c = u - 0.01f * AllParameters.gradientOffset -
                  AllParameters.gradientRandomize * (0.01f * rhoL - 0.005f);
        if (AllParameters.gradientLoop != 0u)
        {
            c = frac(c);
        }
        float3 gradient;
        if (AllParameters.gradientType == 0)
        {
            gradient = _Gradients.SampleLevel(_LinearSampler, float2(c, GradientsRow(kGradientRow_gradient)), 0.0f).rgb;
        }
        else if (Constants.mGradientTextureInfo.mIsEmpty != 0u)
        {
            gradient = float3(1.0f, 1.0f, 1.0f);
        }
        else
        {
            float y = AllParameters.gradientImageSettings_stripesImageRandomize * rhoL +
                      AllParameters.gradientImageSettings_sampleY;
            y = AllParameters.gradientImageSettings_loopSampleY != 0u ? frac(y) : Saturate(y);
            gradient = SampleGradientImage(c, y).rgb;
        }
        float factor = AllParameters.gradientFactor;
        float3 color;
        if (AllParameters.colorizeMode == 0)
        {
            color = (1.0f - factor) * source + factor * gradient;
        }
        else if (AllParameters.colorizeMode == 1)
        {
            color = source + factor * gradient;
        }
        else
        {
            color = source * (factor * gradient + 1.0f - factor);
        }
        color = (1.0f - AllParameters.randomizeFactor) * color + AllParameters.randomizeFactor * randomColor.rgb;

        WireDot dot_;
        dot_.pos = q;
        dot_.radius = radius;
        dot_.color = float4(color, 1.0f);
        _OutputWireDots[first + j] = dot_;
        written = j + 1u;

        if (pendingLen >= endLen)
        {
            break;
        }
        if (state.len < endLen)
        {
            pendingPos = state.pos;
            pendingLen = state.len;
            prevPos = state.pos;
            prevLen = state.len;
            CalcNextPos(state, wireLength);
        }
        else
        {
            pendingPos = Lerp3(prevPos, state.pos, Saturate((endLen - prevLen) / (state.len - prevLen)));
            pendingLen = endLen;
        }
    }

    // 13. The record.
    Wire wire;
    wire.dotsOffset = first;
    wire.dotsCount = written;
    wire.batchIndex = threadId.x;
    wire.padding = 0.0f;
    _OutputWires[slot] = wire;
}
