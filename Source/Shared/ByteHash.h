#pragma once

// A fast non-cryptographic 128-bit hash of bytes, fed in one or more pieces
// (the rows of an image, the vectors of a mesh): for telling whether data
// kept from an earlier frame still matches, not for security. Feeding the
// same bytes in other pieces gives another value.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class ByteHasher {
public:
    void Add(std::span<const std::byte> bytes) noexcept {
        const std::byte* data = bytes.data();
        const size_t size = bytes.size();
        size_t i = 0;
        // Four independent lanes over 32-byte stripes, so that the
        // multiplies of one stripe overlap; then whole words and the rest.
        for (; i + 32 <= size; i += 32) {
            mLanes[0] = Round(mLanes[0], Load(data + i));
            mLanes[1] = Round(mLanes[1], Load(data + i + 8));
            mLanes[2] = Round(mLanes[2], Load(data + i + 16));
            mLanes[3] = Round(mLanes[3], Load(data + i + 24));
        }
        for (size_t lane = 0; i + 8 <= size; i += 8, ++lane) {
            mLanes[lane] = Round(mLanes[lane], Load(data + i));
        }
        if (i < size) {
            uint64_t tail = 0;
            std::memcpy(&tail, data + i, size - i);
            mLanes[3] = Round(mLanes[3], tail ^ (static_cast<uint64_t>(size - i) << 56));
        }
        mLength += size;
    }

    std::array<uint64_t, 2> Finish() const noexcept {
        const uint64_t length = mLength * kPrime3;
        const uint64_t first = std::rotl(mLanes[0], 1) + std::rotl(mLanes[1], 7) + std::rotl(mLanes[2], 12) +
                               std::rotl(mLanes[3], 18) + length;
        const uint64_t second = Round(Round(Round(Round(length, mLanes[3]), mLanes[2]), mLanes[1]), mLanes[0]);
        return {Avalanche(first), Avalanche(second ^ first)};
    }

private:
    static constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
    static constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
    static constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;

    static uint64_t Load(const std::byte* bytes) noexcept {
        uint64_t word;
        std::memcpy(&word, bytes, 8);
        return word;
    }
    static uint64_t Round(uint64_t lane, uint64_t word) noexcept {
        return std::rotl(lane + word * kPrime2, 31) * kPrime1;
    }
    static uint64_t Avalanche(uint64_t h) noexcept {
        h ^= h >> 33;
        h *= kPrime2;
        h ^= h >> 29;
        h *= kPrime3;
        return h ^ (h >> 32);
    }

    uint64_t mLanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    uint64_t mLength = 0;
};

// The hash of the bytes fed in one piece.
inline std::array<uint64_t, 2> HashBytes(std::span<const std::byte> bytes) noexcept {
    ByteHasher hasher;
    hasher.Add(bytes);
    return hasher.Finish();
}
