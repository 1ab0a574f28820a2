/*
 * Converts a half-precision float, given as its raw 16 bits, to a float.
 */
#include <PluginBase/Misc/HalfFloat.h>

#include <cmath>
#include <limits>

namespace nq {

float HalfToFloat(uint16_t value) {
    const bool negative = (value & 0x8000u) != 0;
    const int exponent = (value >> 10) & 0x1F;
    const int mantissa = value & 0x3FF;
    float magnitude = 0.0f;
    if (exponent == 0) {
        // A zero exponent means a subnormal value, mantissa × 2^-24, so 0x0001 gives 2^-24.
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    } else if (exponent == 31) {
        magnitude = mantissa == 0 ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::quiet_NaN();
    } else {
        // The implicit leading bit is restored and the bias 15 plus ten mantissa bits removed:
        // 0x3C00 gives 1024 × 2^-10 = 1.0.
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace nq
