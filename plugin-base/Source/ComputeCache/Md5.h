#pragma once

// MD5 message digest of RFC 1321, incremental.

#include <array>
#include <cstddef>
#include <cstdint>

namespace nq::md5 {

struct Context {
    std::array<uint32_t, 4> mState{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    uint64_t mBitCount = 0;
    std::array<uint8_t, 64> mBuffer{};
};

void Update(Context& context, const uint8_t* data, size_t size);

// Pads, appends the length and gives the digest; the context is spent.
std::array<uint8_t, 16> Final(Context& context);

}  // namespace nq::md5
