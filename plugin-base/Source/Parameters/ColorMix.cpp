/*
 * Mixes two RGB colors by a factor f in one of three ways: straight linear blending, blending in
 * Oklab, or blending in LChuv. The LChuv mix lets the caller choose the hue direction. Both
 * non-linear mixes convert each color in, blend the components, and convert back. Their results
 * are clamped to [0, 1]. EaseGradientFactor reshapes f before any of these mixes is applied.
 */
#include <PluginBase/Parameters/ColorMix.h>

#include <cmath>

#include <glm/common.hpp>

namespace nq {

namespace {

constexpr float kPi = 3.1415927f;

struct LChuv {
    float l;
    float c;
    float h;  // degrees in [0, 360)
};

// u', v' of the D65 white point.
constexpr float kWhiteU = 0.19783981f;
constexpr float kWhiteV = 0.46833628f;
constexpr float kKappa = 903.2963f;
constexpr float kEpsilon = 0.008856452f;

glm::vec3 ToOklab(const glm::vec3& c) {
    // Each cone value is the cube root of a weighted channel sum; std::cbrt also accepts negative
    // sums and returns a negative root.
    const float l = std::cbrt(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
    const float m = std::cbrt(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
    const float s = std::cbrt(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
    return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
            1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
            0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

glm::vec3 FromOklab(const glm::vec3& lab) {
    const float l1 = lab.x + 0.3963377774f * lab.y + 0.2158037573f * lab.z;
    const float m1 = lab.x - 0.1055613458f * lab.y - 0.0638541728f * lab.z;
    const float s1 = lab.x - 0.0894841775f * lab.y - 1.2914855480f * lab.z;
    // Cubing here undoes the cube roots taken in ToOklab.
    const float l = l1 * l1 * l1;
    const float m = m1 * m1 * m1;
    const float s = s1 * s1 * s1;
    return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
            -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
            -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

LChuv ToLChuv(const glm::vec3& c) {
    const float x = 0.4124564f * c.r + 0.3575761f * c.g + 0.1804375f * c.b;
    const float y = 0.2126729f * c.r + 0.7151522f * c.g + 0.072175f * c.b;
    const float z = 0.0193339f * c.r + 0.119192f * c.g + 0.9503041f * c.b;
    const float d = x + 15.0f * y + 3.0f * z;
    float up = 0.0f, vp = 0.0f;
    // Black gives d=0, so u' and v' are left at 0 instead of dividing by zero.
    if (d > 0.00001f) {
        up = 4.0f * x / d;
        vp = 9.0f * y / d;
    }
    // This is a two-part lightness curve. Above kEpsilon it uses the cube-root branch, so y=1
    // gives 116-16=100. At or below kEpsilon it is linear in y.
    const float l = y > kEpsilon ? 116.0f * std::cbrt(y) - 16.0f : kKappa * y;
    const float u = 13.0f * l * (up - kWhiteU);
    const float v = 13.0f * l * (vp - kWhiteV);
    // The hue is converted to degrees and wrapped into [0, 360). For example, -90 becomes 270.
    float h = std::atan2(v, u) * (180.0f / kPi);
    if (h < 0.0f) {
        h += 360.0f;
    }
    return {l, std::sqrt(u * u + v * v), h};
}

glm::vec3 FromLChuv(const LChuv& lch) {
    // Zero lightness returns black, which avoids dividing by 13*L below.
    if (lch.l <= 0.0f) {
        return glm::vec3(0.0f);
    }
    const float radians = lch.h * (kPi / 180.0f);
    const float up = lch.c * std::cos(radians) / (13.0f * lch.l) + kWhiteU;
    const float vp = lch.c * std::sin(radians) / (13.0f * lch.l) + kWhiteV;
    // A v' near zero would blow up the divisions by 4*v' below, so black is returned instead.
    if (std::fabs(vp) < 0.00001f) {
        return glm::vec3(0.0f);
    }
    const float t = (lch.l + 16.0f) / 116.0f;
    // The switch point of 8 is the lightness reached at kEpsilon: 116*cbrt(0.008856) - 16 is about
    // 8.
    const float y = lch.l > 8.000001f ? t * t * t : lch.l / kKappa;
    const float x = y * 9.0f * up / (4.0f * vp);
    const float z = y * (12.0f - 3.0f * up - 20.0f * vp) / (4.0f * vp);
    const glm::vec3 rgb(3.2404542f * x - 1.5371385f * y - 0.4985314f * z,
                        -0.969266f * x + 1.8760108f * y + 0.041556f * z,
                        0.0556434f * x - 0.2040259f * y + 1.0572252f * z);
    return glm::clamp(rgb, 0.0f, 1.0f);
}

float HueStep(float h0, float h1, int hueMode) {
    // This is the signed shortest hue difference, in [-180, 180). For example, h0=350 and h1=10
    // give fmod(560, 360) - 180 = 20.
    const float shorter = std::fmod(h1 - h0 + 540.0f, 360.0f) - 180.0f;
    switch (static_cast<HueMode>(hueMode)) {
    case HueMode::Longer:
        // Going the long way round, a difference of 20 becomes -340. Equal hues return 0 rather
        // than a full turn.
        if (std::fabs(shorter) < 0.00001f) {
            return 0.0f;
        }
        return shorter > 0.0f ? shorter - 360.0f : shorter + 360.0f;
    case HueMode::Increasing:
        // For example, h0=350 and h1=10 give a step of 20, while h0=10 and h1=350 give 340.
        return std::fmod(h1 - h0 + 360.0f, 360.0f);
    case HueMode::Decreasing:
        // The step is always zero or negative; for example, h0=10 and h1=350 give -20.
        return -std::fmod(h0 - h1 + 360.0f, 360.0f);
    case HueMode::Shorter:
    // Any hueMode value that does not match a named mode falls back to the shortest path.
    default:
        return shorter;
    }
}

}  // namespace

glm::vec3 MixOklab(const glm::vec3& c0, const glm::vec3& c1, float f) {
    // f is not clamped, so values outside [0, 1] extrapolate in Oklab before the final clamp.
    const glm::vec3 lab = (1.0f - f) * ToOklab(c0) + f * ToOklab(c1);
    return glm::clamp(FromOklab(lab), 0.0f, 1.0f);
}

glm::vec3 MixLChuv(const glm::vec3& c0, const glm::vec3& c1, float f, int hueMode) {
    LChuv a = ToLChuv(c0);
    LChuv b = ToLChuv(c1);
    // A grey color has no meaningful hue, so it takes the other color's hue and the mix does not
    // swing through unrelated hues. When both colors are grey, both end up with b's hue.
    if (a.c < 0.00001f) {
        a.h = b.h;
    }
    if (b.c < 0.00001f) {
        b.h = a.h;
    }
    // The result is wrapped back into [0, 360). For example, a.h=350 with a step of 20 at f=0.5
    // gives 360, which wraps to 0.
    float h = std::fmod(a.h + f * HueStep(a.h, b.h, hueMode), 360.0f);
    if (h < 0.0f) {
        h += 360.0f;
    }
    return FromLChuv({(1.0f - f) * a.l + f * b.l, (1.0f - f) * a.c + f * b.c, h});
}

float EaseGradientFactor(float f) {
    // This blends 70% cosine easing with 30% linear. The end points stay fixed (0 maps to 0 and 1
    // maps to 1), and 0.5 maps to 0.35 + 0.15 = 0.5.
    return 0.7f * (0.5f - 0.5f * std::cos(kPi * f)) + 0.3f * f;
}

glm::vec3 MixLinear(const glm::vec3& c0, const glm::vec3& c1, float f) {
    return (1.0f - f) * c0 + f * c1;
}

}  // namespace nq
