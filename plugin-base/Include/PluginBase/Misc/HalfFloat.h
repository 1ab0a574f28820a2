#pragma once

#include <cstdint>

namespace nq {

// IEEE 754 binary16 to binary32: subnormals as mantissa × 2^-24, infinities
// and the sign kept, NaN stays NaN.
float HalfToFloat(uint16_t value);

}  // namespace nq
