/*
 * Computes wires on the CPU from an Inputs bundle, that is, ramps, gradients, parameters and model
 * constants. SeedPoint places a wire's start on a sphere or rounded-box surface from hashed random
 * streams. GenerateWire then calls Step over and over, each step turning the direction towards
 * noise, a fixed vector, the surface normal and a sphere attractor before pulling the point back
 * towards the surface. GenerateWire trims the walk to the begin and end lengths and gives each dot
 * a radius and colour. SweepTube is independent of the walk: it turns any dot list into ring
 * vertices, side triangles and two end caps. Callers build Inputs with MakeInputs and set ramp
 * rows with SetRampRow before generating.
 */
#include "WireReference.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace wireref {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTau = 6.28318531f;

glm::vec3 ToVec3(const PackedFloat3& v) {
    return {v.x, v.y, v.z};
}

// Result lies in [0, 1) for finite x, also for negatives: Frac(-0.25) is 0.75.
float Frac(float x) {
    return x - std::floor(x);
}

// NaN clamps to 0.
float Clamp01(float x) {
    // The negated test also sends 0 and negatives to 0; for example -3 gives 0, 0.4 stays 0.4 and
    // 2.5 gives 1.
    if (!(x > 0.0f)) {
        return 0.0f;
    }
    return std::min(x, 1.0f);
}

glm::vec3 Mix(glm::vec3 a, glm::vec3 b, float t) {
    return a + (b - a) * t;
}

float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// Unlike SafeUnit further down, there is no fallback: a zero vector gives non-finite components,
// so the zero cases are tested before the call where they can occur.
glm::vec3 Unit(glm::vec3 v) {
    return v / std::sqrt(glm::dot(v, v));
}

float Lattice(float m) {
    // Gives one pseudo-random value in [0, 1) for each scalar lattice key.
    return Frac(std::sin(m) * 43758.547f);
}

glm::vec3 ModelPoint(const Inputs& inputs, glm::vec3 local) {
    // w = 1 so the model translation applies; ModelNormal uses w-free 3x3 maths instead.
    return glm::vec3(inputs.constants.mModelTransform * glm::vec4(local, 1.0f));
}

glm::vec3 ModelNormal(const Inputs& inputs, glm::vec3 local) {
    // The transpose of the inverse's upper 3x3 keeps normals perpendicular under non-uniform
    // scale; a near-zero result falls back to +z.
    const glm::mat3 inverseTranspose = glm::transpose(glm::mat3(inputs.constants.mInvModelTransform));
    const glm::vec3 n = inverseTranspose * local;
    return glm::dot(n, n) <= 1e-8f ? glm::vec3(0.0f, 0.0f, 1.0f) : Unit(n);
}

// Bilinear read of a row-per-member texture at (u, (row + 0.5) / rows),
// clamped at the edges.
template <typename T>
T SampleRows(const std::vector<T>& texels, int rows, float u, float v) {
    // Texel centres sit at (i + 0.5) / width, so x0 is the left neighbour. At u = 0, x is -0.5, x0
    // is -1 and tx is 0.5, but both reads clamp to column 0, so the edge texel comes back
    // unblended.
    const float x = u * kRampWidth - 0.5f;
    const float y = v * static_cast<float>(rows) - 0.5f;
    const float x0 = std::floor(x);
    const float y0 = std::floor(y);
    const float tx = x - x0;
    const float ty = y - y0;
    // Column and row clamp separately, giving clamp-to-edge addressing on both axes.
    auto at = [&](float column, float row) {
        const int c = std::clamp(static_cast<int>(column), 0, kRampWidth - 1);
        const int r = std::clamp(static_cast<int>(row), 0, rows - 1);
        return texels[static_cast<size_t>(r) * kRampWidth + static_cast<size_t>(c)];
    };
    const T top = at(x0, y0) * (1.0f - tx) + at(x0 + 1.0f, y0) * tx;
    const T bottom = at(x0, y0 + 1.0f) * (1.0f - tx) + at(x0 + 1.0f, y0 + 1.0f) * tx;
    return top * (1.0f - ty) + bottom * ty;
}

}  // namespace

Inputs MakeInputs(int modelType) {
    // Ramps start at zero, so any ramp-driven factor or width a test leaves unset contributes
    // nothing, and every gradient row samples as opaque white.
    Inputs inputs;
    inputs.modelType = modelType;
    inputs.ramps.assign(static_cast<size_t>(kRampRows) * kRampWidth, 0.0f);
    inputs.gradients.assign(static_cast<size_t>(kGradientRows) * kRampWidth, glm::vec4(1.0f));
    return inputs;
}

void SetRampRow(Inputs& inputs, uint32_t row, float start, float end) {
    // Column 0 holds start and the last column holds end, with t = i / (width - 1). The row must
    // be below kRampRows.
    for (int i = 0; i < kRampWidth; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(kRampWidth - 1);
        inputs.ramps[row * kRampWidth + static_cast<size_t>(i)] = start + (end - start) * t;
    }
}

uint32_t Triple32(uint32_t x) {
    // Each xor-shift and each multiply by an odd constant can be undone, so the whole mix is a
    // bijection on 32-bit values: distinct inputs never collide.
    x ^= x >> 17;
    x *= 0xED5AD4BBu;
    x ^= x >> 11;
    x *= 0xAC4C1B51u;
    x ^= x >> 15;
    x *= 0x31848BABu;
    x ^= x >> 14;
    return x;
}

float HashToUnit(uint32_t hash) {
    // Scales by 2^-32. Hashes near the top round up to 2^32 as floats, so the result can be
    // exactly 1.0, which is why callers clamp indices such as min(4 * r3, 3).
    return static_cast<float>(hash) * 0x1p-32f;
}

float ValueNoise(glm::vec3 x, glm::vec3* gradient) {
    const glm::vec3 cell = glm::floor(x);
    const glm::vec3 f = x - cell;
    // Smoothstep weights 3f^2 - 2f^3 make the noise continuous in value and slope across cell
    // borders.
    const glm::vec3 s = f * f * (3.0f - 2.0f * f);
    const float m = cell.x + 157.0f * cell.y + 113.0f * cell.z;
    // Corner values, index bits: x = 1, y = 2, z = 4.
    float c[8];
    // A corner's key offset is the sum of the strides of its set bits (x 1, y 157, z 113); corner
    // 6 (y and z) is 157 + 113 = 270.
    const float offsets[8] = {0.0f, 1.0f, 157.0f, 158.0f, 113.0f, 114.0f, 270.0f, 271.0f};
    for (int i = 0; i < 8; ++i) {
        c[i] = Lattice(m + offsets[i]);
    }
    auto face = [&](int axis, int side) {
        // Interpolates the four corners with the given side on `axis` by the
        // other two axes (lower axis first).
        int a = axis == 0 ? 1 : 0;
        int b = axis == 2 ? 1 : 2;
        auto corner = [&](int ia, int ib) {
            // For axis 2, side 1, ia 1 and ib 0 the index is 4 | 1 = 5, the +x +z corner. The
            // other axes are (1, 2) for axis 0, (0, 2) for axis 1 and (0, 1) for axis 2.
            int index = side << axis;
            index |= ia << a;
            index |= ib << b;
            return c[index];
        };
        return Mix(Mix(corner(0, 0), corner(1, 0), s[a]), Mix(corner(0, 1), corner(1, 1), s[a]), s[b]);
    };
    if (gradient != nullptr) {
        // The value is linear in s along each axis, so the partial derivative is ds/df = 6f(1 - f)
        // times the difference between that axis's two opposite faces.
        for (int axis = 0; axis < 3; ++axis) {
            (*gradient)[axis] = 6.0f * f[axis] * (1.0f - f[axis]) * (face(axis, 1) - face(axis, 0));
        }
    }
    // Blending the two z faces by s.z completes the trilinear value, which stays in [0, 1).
    return Mix(face(2, 0), face(2, 1), s.z);
}

glm::vec3 NoiseVector(glm::vec3 p, int type, float scale, glm::vec3 offset, float evolution, float evolutionLoop,
                      glm::vec3 seedOffset) {
    // Evolution and loop are in percent: 150 becomes 1.5.
    const float e = evolution * 0.01f;
    const float loop = evolutionLoop * 0.01f;
    glm::vec3 evolutionOffset(0.0f, 0.0f, e);
    // A positive loop moves the offset around a circle of radius 0.5 in xy instead of along z, so
    // e and e + loop match. For evolution 150 and loop 100, Frac(1.5) is 0.5, the angle is pi and
    // the offset is (-0.5, 0, 0).
    if (loop > 1e-6f) {
        const float angle = Frac(e / loop) * kTau;
        evolutionOffset = {0.5f * std::cos(angle), 0.5f * std::sin(angle), 0.0f};
    }
    // Scale is floored at 0.001 to keep the division finite; a scale of 10 samples the noise at
    // unit frequency.
    const glm::vec3 q = (10.0f / std::max(scale, 0.001f)) * (p - offset) + seedOffset + evolutionOffset;
    if (type == 0) {
        // Type 0 takes three shifted value-noise samples centred to [-0.5, 0.5).
        return {ValueNoise(q, nullptr) - 0.5f, ValueNoise(q + glm::vec3(0.93f, 0.123f, 0.457f), nullptr) - 0.5f,
                ValueNoise(q + glm::vec3(0.33f, 0.235f, 0.123f), nullptr) - 0.5f};
    }
    glm::vec3 d1;
    glm::vec3 d2;
    glm::vec3 d3;
    ValueNoise(q + glm::vec3(11.4f, 23.7f, 57.1f), &d1);
    ValueNoise(q + glm::vec3(87.3f, 42.5f, 13.8f), &d2);
    ValueNoise(q + glm::vec3(35.9f, 61.2f, 94.6f), &d3);
    // Other types return the curl of the field whose three components are the shifted noises,
    // built from their analytic gradients, so the flow has no divergence.
    return {d3.y - d2.z, d1.z - d3.x, d2.x - d1.y};
}

glm::vec3 FlowSeedOffset(int32_t seed) {
    // Seed 0 adds no offset at all.
    if (seed == 0) {
        return glm::vec3(0.0f);
    }
    const uint32_t u1 = Triple32(static_cast<uint32_t>(seed) ^ 0x68E31DA4u);
    const uint32_t u2 = Triple32(u1 ^ 0x63D83595u);
    const uint32_t u3 = Triple32(u2 ^ 0xB5297A4Du);
    // Each chained hash times 2^-23 lies in [0, 512); subtracting 256 centres the offset in [-256,
    // 256).
    return glm::vec3(static_cast<float>(u1), static_cast<float>(u2), static_cast<float>(u3)) * 0x1p-23f - 256.0f;
}

float SphereWeight(glm::vec3 p, glm::vec3 center, float diameter, float feather) {
    // Weight is 1 inside the inner radius, falls linearly to 0 at the outer radius and is 0 beyond
    // it. With diameter 4 and feather 0.5, outer is 2 and inner is 1, so r = 1.5 gives 0.5;
    // feather 0 makes a hard edge.
    const float outer = diameter * 0.5f;
    if (outer <= 1e-6f) {
        return 0.0f;
    }
    const float inner = (1.0f - Clamp01(feather)) * outer;
    const float r = glm::length(p - center);
    if (r > outer) {
        return 0.0f;
    }
    if (r > inner) {
        return 1.0f - Clamp01((r - inner) / std::max(outer - inner, 1e-6f));
    }
    return 1.0f;
}

glm::vec3 RotateTowards(glm::vec3 a, glm::vec3 b, float t) {
    // A zero a is replaced by unit b whatever t is; a zero b leaves a unchanged.
    const bool aZero = glm::dot(a, a) <= 1e-5f;
    const bool bZero = glm::dot(b, b) <= 1e-5f;
    if (aZero) {
        return bZero ? glm::vec3(0.0f) : Unit(b);
    }
    a = Unit(a);
    if (bZero) {
        return a;
    }
    b = Unit(b);
    const float c = std::clamp(glm::dot(a, b), -1.0f, 1.0f);
    // Nearly parallel inputs make sin(theta) tiny, so a normalised linear blend stands in for
    // slerp.
    if (c > 0.99999f) {
        return Unit(Mix(a, b, t));
    }
    if (c < -0.99999f) {
        // Nearly opposite inputs leave the plane undefined, so the rotation runs about a
        // perpendicular w built from x, or from y when a lies near x; t = 0.5 gives w itself.
        const glm::vec3 axis = std::fabs(a.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 w = Unit(glm::cross(a, axis));
        return a * std::cos(kPi * t) + w * std::sin(kPi * t);
    }
    const float theta = std::acos(c);
    const float s = std::sin(theta);
    // Spherical interpolation: t = 0 gives a, t = 1 gives b, at constant angular speed.
    return Unit(a * (std::sin((1.0f - t) * theta) / s) + b * (std::sin(t * theta) / s));
}

float SampleRamp(const Inputs& inputs, uint32_t row, float u) {
    // v at the row centre makes y equal the row, so ty is zero up to rounding and only that row is
    // read, interpolated along u.
    return SampleRows(inputs.ramps, kRampRows, u, (static_cast<float>(row) + 0.5f) / kRampRows);
}

glm::vec4 SampleGradient(const Inputs& inputs, uint32_t row, float u) {
    return SampleRows(inputs.gradients, kGradientRows, u, (static_cast<float>(row) + 0.5f) / kGradientRows);
}

SurfacePoint ClosestPoint(const Inputs& inputs, glm::vec3 q) {
    const AllParameters& ap = inputs.parameters;
    // The query goes into model space, the nearest point is found there, and the result goes back
    // out through ModelPoint and ModelNormal.
    const glm::vec3 l(inputs.constants.mInvModelTransform * glm::vec4(q, 1.0f));
    SurfacePoint result;
    if (inputs.modelType == 0) {
        // Sphere: the point is projected radially onto the radius; the origin itself maps to +y.
        const glm::vec3 dir = glm::dot(l, l) <= 1e-8f ? glm::vec3(0.0f, 1.0f, 0.0f) : Unit(l);
        result.pos = ModelPoint(inputs, dir * (ap.wiresSource_diameter * 0.5f));
        result.normal = ModelNormal(inputs, dir);
        return result;
    }
    const glm::vec3 h = glm::vec3(ap.wiresSource_width, ap.wiresSource_height, ap.wiresSource_depth) * 0.5f;
    // The rounded box is a core with half extents e grown by r, with r limited to [0, smallest
    // half extent]. For half (1, 1, 1) and r 0.25, e is 0.75, so l = (2, 0, 0) clamps to (0.75, 0,
    // 0) and is pushed out to (1, 0, 0).
    const float r = std::clamp(ap.wiresSource_roundRadius, 0.0f, std::max(std::min({h.x, h.y, h.z}), 0.0f));
    const glm::vec3 e = glm::max(h - r, glm::vec3(0.0f));
    const glm::vec3 inside = glm::clamp(l, -e, e);
    glm::vec3 local = l;
    glm::vec3 m(0.0f);
    if (glm::dot(l - inside, l - inside) > 1e-8f) {
        m = Unit(l - inside);
        local = inside + m * r;
    } else {
        // Inside the core, the axis with the smallest gap to the surface wins and the point snaps
        // onto that face.
        const glm::vec3 gap = (r + e) - glm::abs(l);
        const int axis = (gap.x <= gap.y && gap.x <= gap.z) ? 0 : (gap.y <= gap.z ? 1 : 2);
        const float sign = l[axis] >= 0.0f ? 1.0f : -1.0f;
        local[axis] = (r + e[axis]) * sign;
        m[axis] = sign;
    }
    result.pos = ModelPoint(inputs, local);
    result.normal = ModelNormal(inputs, m);
    return result;
}

void Step(const Inputs& inputs, StepState& state, float wireLength) {
    const AllParameters& ap = inputs.parameters;
    const float segment = ap.wireSegmentLength;
    // Every ramp factor of the step is sampled at the fraction of the wire walked so far.
    const float u = state.len / wireLength;

    float noiseFactor = SampleRamp(inputs, kRampRow_flowNoise_factorRamp, u);
    float vectorFactor = SampleRamp(inputs, kRampRow_flowVector_factorRamp, u);
    float normalsFactor = SampleRamp(inputs, kRampRow_flowNormalsFactorRamp, u) *
                          SampleRamp(inputs, kRampRow_surfaceDistanceRepulsionRamp,
                                     Clamp01(state.dist / ap.repulsionDistanceToSurface));
    const glm::vec3 attractorCenter = ToVec3(ap.sphereAttractor_center);
    float sphereFactor =
        ap.sphereAttractorEnabled != 0
            ? SampleRamp(inputs, kRampRow_sphereAttractorFactorRamp, u) *
                  SphereWeight(state.pos, attractorCenter, ap.sphereAttractor_diameter, ap.sphereAttractor_feather)
            : 0.0f;
    const float total = noiseFactor + vectorFactor + normalsFactor + sphereFactor;
    // Factors summing above 1 are scaled down proportionally: 0.8 and 0.6 become about 0.571 and
    // 0.429.
    if (total > 1.0f) {
        noiseFactor /= total;
        vectorFactor /= total;
        normalsFactor /= total;
        sphereFactor /= total;
    }
    const glm::vec3 noise = NoiseVector(state.pos, ap.flowNoise_type, ap.flowNoise_scale, ToVec3(ap.flowNoise_offset),
                                        ap.flowNoise_evolution, ap.flowNoise_evolutionLoop,
                                        FlowSeedOffset(ap.flowNoise_seed));
    glm::vec3 attractor = attractorCenter - state.pos;
    // Flow mode 0 flips the pull so the wire is pushed away from the attractor centre.
    if (ap.sphereAttractorFlowMode == 0) {
        attractor = -attractor;
    }
    // The rotations chain, each starting from the previous result, so reordering them changes the
    // direction.
    glm::vec3 d = RotateTowards(state.dir, noise, noiseFactor);
    d = RotateTowards(d, glm::vec3(inputs.constants.mVectorDir), vectorFactor);
    d = RotateTowards(d, state.normal * inputs.constants.mFlipNormals, normalsFactor);
    d = RotateTowards(d, attractor, sphereFactor);
    // history[2] is the position three steps back. If the wire moved less than the given share of
    // a segment since then, the direction is replaced outright by stuck noise turned towards the
    // stuck vector.
    if (state.steps >= 3 &&
        glm::length(state.pos - state.history[2]) < segment * std::max(ap.stuck_detectionSegmentPart, 0.0f)) {
        const glm::vec3 stuck = NoiseVector(state.pos, ap.stuck_noise_type, ap.stuck_noise_scale,
                                            ToVec3(ap.stuck_noise_offset), ap.stuck_noise_evolution,
                                            ap.stuck_noise_evolutionLoop,
                                            glm::vec3(-174.0841f, 170.10043f, -81.169556f));
        d = RotateTowards(stuck, glm::vec3(inputs.constants.mStuckVectorDir), ap.stuck_mixVector);
    }
    glm::vec3 q = state.pos + segment * d;
    const SurfacePoint closest = ClosestPoint(inputs, q);
    const float attraction = SampleRamp(inputs, kRampRow_attractionFactorRamp, u) *
                             SampleRamp(inputs, kRampRow_distanceAttractionRamp,
                                        Clamp01(state.dist / ap.attractionDistanceToSurface));
    // Attraction 1 snaps the candidate onto its closest surface point; 0 leaves it free.
    q = Mix(q, closest.pos, attraction);
    const glm::vec3 moved = q - state.pos;
    // A zero move keeps the previous direction instead of normalising nothing.
    const glm::vec3 nextDir = glm::length(moved) > 1e-6f ? Unit(moved) : state.dir;
    state.history[2] = state.history[1];
    state.history[1] = state.history[0];
    state.history[0] = state.pos;
    state.pos = q;
    state.dir = nextDir;
    state.normal = closest.normal;
    // closest was found before the pull, so dist shrinks by the attraction: distance 2 with
    // attraction 0.25 leaves 1.5.
    state.dist = glm::length(q - closest.pos);
    // len counts whole segments, not the distance actually moved, which can be shorter after
    // attraction.
    state.len += segment;
    state.steps = std::min(state.steps + 1, 3);
}

glm::vec2 BoxCrossTexCoord(glm::vec3 local) {
    if (glm::dot(local, local) <= 1e-8f) {
        // The fallback is the centre of the +z cell: ((0.5 + 1) * 0.25, (0.5 + 1) / 3) = (0.375,
        // 0.5).
        return {0.375f, 0.5f};
    }
    const glm::vec3 w = Unit(local);
    const glm::vec3 a = glm::abs(w);
    // The unfolded cube: 4 x 3 cells, -x, +z, +x, -z along the middle row,
    // +y above and -y below the +z cell.
    float u = 0.0f;
    float v = 0.0f;
    glm::vec2 cell(0.0f);
    // Dividing by the dominant component puts the face coordinates in [-1, 1]; ties go to x, then
    // y. For w = (1, 0, 0): u = 0, v = 0, cell (2, 1), giving (0.625, 0.5).
    if (a.x >= a.y && a.x >= a.z) {
        v = -w.y / a.x;
        u = w.x < 0.0f ? w.z / a.x : -w.z / a.x;
        cell = w.x < 0.0f ? glm::vec2(0.0f, 1.0f) : glm::vec2(2.0f, 1.0f);
    } else if (a.y >= a.z) {
        u = w.x / a.y;
        v = w.y < 0.0f ? -w.z / a.y : w.z / a.y;
        cell = w.y < 0.0f ? glm::vec2(1.0f, 2.0f) : glm::vec2(1.0f, 0.0f);
    } else {
        v = -w.y / a.z;
        u = w.z < 0.0f ? -w.x / a.z : w.x / a.z;
        cell = w.z < 0.0f ? glm::vec2(3.0f, 1.0f) : glm::vec2(1.0f, 1.0f);
    }
    return {(Clamp01(0.5f * u + 0.5f) + cell.x) * 0.25f, (Clamp01(0.5f * v + 0.5f) + cell.y) / 3.0f};
}

Seed SeedPoint(const Inputs& inputs, uint32_t globalIndex) {
    const AllParameters& ap = inputs.parameters;
    // The scattering seed's hash is mixed with the wire's global index, so each wire has its own
    // stream; one value is dropped, then four are drawn.
    uint32_t hash = Triple32(static_cast<uint32_t>(ap.wiresSource_modelScatteringSeed)) ^ globalIndex;
    hash = Triple32(hash);  // the first number of the stream is skipped
    uint32_t h[4];
    for (uint32_t& value : h) {
        hash = Triple32(hash);
        value = hash;
    }
    const float r2 = HashToUnit(h[0]);
    const float r3 = HashToUnit(h[1]);
    const float r4 = HashToUnit(h[2]);
    const float r5 = HashToUnit(h[3]);
    Seed seed;
    if (inputs.modelType == 0) {
        // Uniform height and uniform angle give points spread evenly over the sphere's area; the
        // angle comes from raw h[1], not r3.
        const float y = 1.0f - 2.0f * r2;
        const float ring = std::sqrt(std::max(1.0f - y * y, 0.0f));
        const float phi = static_cast<float>(h[1]) * 1.4629181e-9f;
        const glm::vec3 v(ring * std::cos(phi), y, ring * std::sin(phi));
        seed.pos = ModelPoint(inputs, v * (ap.wiresSource_diameter * 0.5f));
        seed.normal = ModelNormal(inputs, v);
        // At the poles, where x and z are both zero, the branch gives 0.75 rather than atan2's
        // 0.5.
        const float around = v.z == 0.0f ? (v.x >= 0.0f ? 0.75f : 0.25f) : std::atan2(v.x, v.z) / kTau + 0.5f;
        seed.texCoord = {around, std::acos(std::clamp(v.y, -1.0f, 1.0f)) / kPi};
        return seed;
    }
    const glm::vec3 half = glm::vec3(ap.wiresSource_width, ap.wiresSource_height, ap.wiresSource_depth) * 0.5f;
    const float r = std::clamp(ap.wiresSource_roundRadius, 0.0f, std::max(std::min({half.x, half.y, half.z}), 0.0f));
    const glm::vec3 e = glm::max(half - r, glm::vec3(0.0f));
    // Area of each piece group: three pairs of flat faces, three sets of four quarter-cylinder
    // edges and the eight eighth-sphere corners. Choosing among them by area keeps seeds even
    // across the surface.
    const float areas[7] = {8.0f * e.y * e.z,       8.0f * e.x * e.z,       8.0f * e.x * e.y, 4.0f * kPi * e.x * r,
                            4.0f * kPi * e.y * r, 4.0f * kPi * e.z * r, 4.0f * kPi * r * r};
    float total = 0.0f;
    for (float area : areas) {
        total += area;
    }
    glm::vec3 local(half.x, 0.0f, 0.0f);
    glm::vec3 normal(1.0f, 0.0f, 0.0f);
    // A box with zero area keeps the fixed point (half.x, 0, 0) with a +x normal.
    if (total > 1e-8f) {
        float t = total * r2;
        int piece = 6;
        for (int i = 0; i < 6; ++i) {
            // The strict test skips zero-area pieces. If r2 is exactly 1, t reaches the total and
            // the corner piece is taken as the fallback.
            if (t < areas[i]) {
                piece = i;
                break;
            }
            t -= areas[i];
        }
        local = glm::vec3(0.0f);
        normal = glm::vec3(0.0f);
        const int axis = piece < 3 ? piece : piece - 3;
        const int first = axis == 0 ? 1 : 0;
        const int second = axis == 2 ? 1 : 2;
        if (piece < 3) {
            const float sign = r3 < 0.5f ? -1.0f : 1.0f;
            local[axis] = sign * (r + e[axis]);
            local[first] = (2.0f * r4 - 1.0f) * e[first];
            local[second] = (2.0f * r5 - 1.0f) * e[second];
            normal[axis] = sign;
        } else if (piece < 6) {
            // k picks one of the four parallel edges by its sign bits; a uniform angle over the
            // quarter circle keeps the area even.
            const uint32_t k = std::min(static_cast<uint32_t>(4.0f * r3), 3u);
            const float sign1 = (k & 1u) ? 1.0f : -1.0f;
            const float sign2 = (k & 2u) ? 1.0f : -1.0f;
            const float theta = r5 * kPi * 0.5f;
            normal[first] = sign1 * std::cos(theta);
            normal[second] = sign2 * std::sin(theta);
            local[axis] = (2.0f * r4 - 1.0f) * e[axis];
            local[first] = sign1 * e[first] + r * normal[first];
            local[second] = sign2 * e[second] + r * normal[second];
        } else {
            const uint32_t k = std::min(static_cast<uint32_t>(8.0f * r3), 7u);
            const glm::vec3 sign((k & 1u) ? 1.0f : -1.0f, (k & 2u) ? 1.0f : -1.0f, (k & 4u) ? 1.0f : -1.0f);
            const float y = 1.0f - 2.0f * r4;
            const float ring = std::sqrt(std::max(1.0f - y * y, 0.0f));
            const float phi = kTau * r5;
            // Abs and sign fold an even spread over the whole sphere into one octant, so the
            // corner patch stays even too.
            normal = sign * glm::vec3(std::fabs(ring * std::cos(phi)), std::fabs(y), std::fabs(ring * std::sin(phi)));
            local = sign * e + r * normal;
        }
    }
    seed.pos = ModelPoint(inputs, local);
    seed.normal = ModelNormal(inputs, normal);
    // Texture coordinates come from the local position, not the normal.
    seed.texCoord = BoxCrossTexCoord(local);
    return seed;
}

std::optional<std::vector<WireDot>> GenerateWire(const Inputs& inputs, uint32_t g) {
    const AllParameters& ap = inputs.parameters;
    // Deterministic per-wire values in [0, 1) derived from g alone.
    const float x = Frac(0.2183099f * static_cast<float>(g) + 0.1f);
    const float lengthRandom = Frac(28.900002f * x * (17.0f * x + 1.7f));
    const float scatterRandom = Frac(91.99156f * x * (17.0f * x + 5.411268f));
    // With randomize 0.5 and lengthRandom 0.4, the wire is 0.8 of the full length.
    const float wireLength = ap.wireLength * (1.0f - ap.wireLengthRandomize * lengthRandom);
    const Seed seed = SeedPoint(inputs, g);

    float begin = ap.wireBegin;
    float end = ap.wireEnd;
    if (ap.beginModSphere_enabled != 0) {
        const float w = SphereWeight(seed.pos, ToVec3(ap.beginModSphere_center), ap.beginModSphere_diameter,
                                     ap.beginModSphere_feather);
        if (w > 0.0f) {
            begin += ap.beginModSphere_offset * w;
        }
    }
    // The end uses the complement weight, so seeds outside the end sphere get the full offset and
    // seeds at its centre get none.
    if (ap.endModSphere_enabled != 0) {
        const float w = 1.0f - SphereWeight(seed.pos, ToVec3(ap.endModSphere_center), ap.endModSphere_diameter,
                                            ap.endModSphere_feather);
        if (w > 0.0f) {
            end -= ap.endModSphere_offset * w;
        }
    }
    const float beginLen = std::clamp(begin * wireLength, 0.0f, wireLength);
    const float endLen = std::clamp(end * wireLength, 0.0f, wireLength);
    // A span of 0.001 or less, or NaN, yields no wire; so does begin 0.6 with end 0.5.
    if (!(endLen - beginLen > 0.001f)) {
        return std::nullopt;
    }
    // Sphere and box seeds always carry texture coordinates; with an empty
    // source layer the source colour is white and the alpha test passes.
    const glm::vec3 source(1.0f);

    const glm::vec3 flowSeed = FlowSeedOffset(ap.flowNoise_seed);
    const glm::vec3 n0 = NoiseVector(seed.pos, ap.flowNoise_type, ap.flowNoise_scale, ToVec3(ap.flowNoise_offset),
                                     ap.flowNoise_evolution, ap.flowNoise_evolutionLoop, flowSeed);
    // A vanishing noise vector starts the wire along -z.
    const glm::vec3 d0 = glm::dot(n0, n0) > 1e-6f ? Unit(n0) : glm::vec3(0.0f, 0.0f, -1.0f);

    if (ap.scatteringSphere_enabled != 0) {
        const float outer = ap.scatteringSphere_diameter * 0.5f;
        const float inner = (1.0f - Clamp01(ap.scatteringSphere_feather)) * outer;
        const float r = glm::length(seed.pos - ToVec3(ap.scatteringSphere_center));
        if (r > outer) {
            return std::nullopt;
        }
        // In the feather band a wire is dropped with probability equal to how far out it sits: at
        // a fraction of 0.3, it drops when scatterRandom exceeds 0.7.
        if (r > inner && scatterRandom > 1.0f - Clamp01((r - inner) / std::max(outer - inner, 1e-6f))) {
            return std::nullopt;
        }
    }

    const float segment = ap.wireSegmentLength;
    // Caps the dot count. With segment 1, begin 2.5 and end 7.2, it is 7 + 2 - 2 = 7.
    const uint32_t reserved =
        static_cast<uint32_t>(endLen / segment) + 2u - static_cast<uint32_t>(beginLen / segment);
    // Loop mode wraps the ramp offset into [-1, 1): an offset of 50 gives Frac(0.75) = 0.75, then
    // 0.5.
    const float shift = ap.wire_offsetLoop != 0 ? 2.0f * Frac(0.005f * ap.wire_rampOffset + 0.5f) - 1.0f
                                                : 0.01f * ap.wire_rampOffset;

    StepState state;
    state.pos = seed.pos;
    state.dir = d0;
    state.normal = seed.normal;
    for (auto& past : state.history) {
        past = seed.pos;
    }
    glm::vec3 prevPos = state.pos;
    float prevLen = state.len;
    // Walks until len passes beginLen strictly, keeping the point before it so the first dot can
    // be placed at beginLen exactly.
    do {
        prevPos = state.pos;
        prevLen = state.len;
        Step(inputs, state, wireLength);
    } while (!(state.len > beginLen));

    // len grows by exactly one segment per step, so dividing by segment gives the fraction along
    // the last step.
    glm::vec3 pos = Mix(prevPos, state.pos, Clamp01((beginLen - prevLen) / segment));
    float len = beginLen;
    const glm::vec4 randomColor = SampleGradient(
        inputs, kGradientRow_randomizeGradient, HashToUnit(Triple32(Triple32(static_cast<uint32_t>(ap.randomizeSeed)) ^ g)));
    std::vector<WireDot> dots;
    // Dots are the begin point, then each walk point before endLen, then the end point
    // interpolated at endLen.
    while (dots.size() < reserved) {
        const float u = len / wireLength;
        glm::vec3 q = pos;
        const float distortion = SampleRamp(inputs, kRampRow_distortion_factorRamp, u);
        if (distortion > 0.0f) {
            glm::vec3 input = q;
            glm::vec3 offset = ToVec3(ap.distortion_offset);
            // Distortion moves only the emitted dot, never the walk state. Coordinate mode samples
            // in wire space (length along the wire and a hashed per-wire offset) instead of
            // position.
            if (ap.distortion_coordinates != 0) {
                input = {len - ap.distortion_wireOffset, -HashToUnit(Triple32(g)) * ap.distortion_wireIndexOffset, 0.0f};
                offset = glm::vec3(0.0f);
            }
            q += NoiseVector(input, ap.distortion_type, ap.distortion_scale, offset, ap.distortion_evolution,
                             ap.distortion_evolutionLoop, glm::vec3(0.0f)) *
                 distortion * ap.distortion_amplitude;
        }
        WireDot dot;
        dot.pos = q;
        dot.radius = ap.wire_wireDiameter * 0.5f * SampleRamp(inputs, kRampRow_wire_widthRamp, u - shift);
        // The per-wire term shifts the gradient coordinate by up to 0.005 times the randomize
        // amount either way.
        float c = u - 0.01f * ap.gradientOffset - ap.gradientRandomize * (0.01f * lengthRandom - 0.005f);
        if (ap.gradientLoop != 0) {
            c = Frac(c);
        }
        const glm::vec3 gradient = glm::vec3(SampleGradient(inputs, kGradientRow_gradient, c));
        const float factor = ap.gradientFactor;
        glm::vec3 color;
        if (ap.colorizeMode == 0) {
            color = (1.0f - factor) * source + factor * gradient;
        } else if (ap.colorizeMode == 1) {
            color = source + factor * gradient;
        } else {
            // Mode 0 blends, mode 1 adds and any other mode modulates; a factor of 0 leaves the
            // source in each mode.
            color = source * (factor * gradient + 1.0f - factor);
        }
        color = (1.0f - ap.randomizeFactor) * color + ap.randomizeFactor * glm::vec3(randomColor);
        dot.color = glm::vec4(color, 1.0f);
        dots.push_back(dot);
        if (len >= endLen) {
            break;
        }
        if (state.len < endLen) {
            pos = state.pos;
            len = state.len;
            prevPos = state.pos;
            prevLen = state.len;
            Step(inputs, state, wireLength);
        } else {
            // Once the walk has passed endLen, the end dot is interpolated across the real length
            // span of the last step; the next pass then breaks.
            pos = Mix(prevPos, state.pos, Clamp01((endLen - prevLen) / (state.len - prevLen)));
            len = endLen;
        }
    }
    return dots;
}

namespace {

glm::vec3 SafeUnit(glm::vec3 v, glm::vec3 fallback) {
    const float lengthSquared = glm::dot(v, v);
    // Falls back only on an exact zero length, unlike the epsilon tests in Unit's callers.
    return lengthSquared > 0.0f ? v / std::sqrt(lengthSquared) : fallback;
}

glm::vec3 AxisNormal(glm::vec3 t) {
    // Crossing with y fails when t is near vertical, so x is used there instead.
    const bool steep = std::fabs(t.y) > 0.99f;
    const glm::vec3 axis = steep ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    return SafeUnit(glm::cross(axis, t), steep ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f));
}

glm::vec3 Transport(glm::vec3 previous, glm::vec3 t) {
    // Projects the previous normal onto the plane across the new tangent so the rings do not
    // twist. When the two are nearly parallel, the frame restarts from AxisNormal.
    const glm::vec3 n = previous - t * glm::dot(previous, t);
    const float length = glm::length(n);
    return length < 1e-4f ? AxisNormal(t) : n / length;
}

}  // namespace

Tube SweepTube(const std::vector<WireDot>& dots, int rings, const glm::mat4& world, const glm::mat4& normalWorld) {
    Tube tube;
    const size_t n = dots.size();
    // Fewer than two dots or no rings gives an empty tube.
    if (n < 2 || rings < 1) {
        return tube;
    }
    const uint32_t r = static_cast<uint32_t>(rings);
    // Slots 0 to n - 1 are the dot rings, n is the start cap and n + 1 is the end cap; n = 4 and 8
    // rings give 48 vertices.
    tube.vertices.resize((n + 2) * r);
    auto worldNormal = [&](glm::vec3 v) {
        return SafeUnit(glm::vec3(normalWorld * glm::vec4(v, 0.0f)), glm::vec3(0.0f, 0.0f, 1.0f));
    };
    auto ring = [&](size_t slot, const WireDot& dot, glm::vec3 normal, glm::vec3 tangent, const glm::vec3* capNormal) {
        const glm::vec3 binormal = glm::cross(tangent, normal);
        const float step = kTau / static_cast<float>(r);
        for (uint32_t j = 0; j < r; ++j) {
            const float angle = static_cast<float>(j) * step;
            const glm::vec3 radial = std::cos(angle) * normal + std::sin(angle) * binormal;
            Vertex& v = tube.vertices[slot * r + j];
            v.pos = world * glm::vec4(dot.pos + radial * dot.radius, 1.0f);
            v.color = dot.color;
            // Normals go through normalWorld with w = 0, so translation is ignored. Cap rings
            // repeat the end positions but carry one flat normal along the tangent.
            v.normal = glm::vec4(capNormal ? *capNormal : worldNormal(radial), 0.0f);
        }
    };
    const glm::vec3 t0 = SafeUnit(dots[1].pos - dots[0].pos, glm::vec3(0.0f, 0.0f, 1.0f));
    glm::vec3 normal = AxisNormal(t0);
    ring(0, dots[0], normal, t0, nullptr);
    const glm::vec3 startCap = worldNormal(t0);
    ring(n, dots[0], normal, t0, &startCap);
    glm::vec3 tangent = t0;
    for (size_t k = 1; k + 1 < n; ++k) {
        const glm::vec3 incoming = SafeUnit(dots[k].pos - dots[k - 1].pos, tangent);
        const glm::vec3 outgoing = SafeUnit(dots[k + 1].pos - dots[k].pos, incoming);
        // Interior rings face the bisector of the incoming and outgoing segments; repeated dots
        // fall back to the earlier directions.
        tangent = SafeUnit(incoming + outgoing, incoming);
        normal = Transport(normal, tangent);
        ring(k, dots[k], normal, tangent, nullptr);
    }
    const glm::vec3 last = SafeUnit(dots[n - 1].pos - dots[n - 2].pos, tangent);
    normal = Transport(normal, last);
    ring(n - 1, dots[n - 1], normal, last, nullptr);
    const glm::vec3 endCap = worldNormal(last);
    // The end cap's frame comes from AxisNormal(last), not from the transported normal of ring n -
    // 1.
    ring(n + 1, dots[n - 1], AxisNormal(last), last, &endCap);

    if (r >= 2) {
        // Two triangles join each pair of neighbouring rings, and (j + 1) % r closes the loop: 4
        // dots and 8 rings give 3 * 8 * 6 = 144 indices.
        for (uint32_t s = 0; s + 1 < n; ++s) {
            const uint32_t a = s * r;
            const uint32_t b = a + r;
            for (uint32_t j = 0; j < r; ++j) {
                const uint32_t next = (j + 1) % r;
                tube.indices.insert(tube.indices.end(), {a + next, a + j, b + next, b + next, a + j, b + j});
            }
        }
    }
    if (r > 2) {
        // Each cap is a fan from its ring's first vertex with r - 2 triangles. The end fan's
        // winding is reversed, so the caps face opposite ways.
        const uint32_t c = static_cast<uint32_t>(n) * r;
        for (uint32_t j = 1; j + 1 < r; ++j) {
            tube.indices.insert(tube.indices.end(), {c, c + j, c + j + 1});
        }
        const uint32_t e = static_cast<uint32_t>(n + 1) * r;
        for (uint32_t j = 1; j + 1 < r; ++j) {
            tube.indices.insert(tube.indices.end(), {e, e + j + 1, e + j});
        }
    }
    return tube;
}

}  // namespace wireref
