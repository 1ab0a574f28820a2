// The hash that tells whether kept data still matches: every byte counts,
// in the stripes, the words after them and the last few bytes alike, and so
// does the length.

#include "ByteHash.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

std::vector<std::byte> Pattern(size_t size) {
    std::vector<std::byte> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::byte>((i * 37 + 11) & 0xFF);
    }
    return bytes;
}

TEST(ByteHashTest, EveryByteOfEverySizeChangesTheHash) {
    // Sizes around the 8-byte words and the 32-byte stripes.
    for (size_t size = 1; size <= 72; ++size) {
        const std::vector<std::byte> original = Pattern(size);
        const auto hash = HashBytes(original);
        for (size_t i = 0; i < size; ++i) {
            for (unsigned bit : {0u, 7u}) {
                std::vector<std::byte> changed = original;
                changed[i] ^= static_cast<std::byte>(1u << bit);
                EXPECT_NE(HashBytes(changed), hash) << "size " << size << ", byte " << i << ", bit " << bit;
            }
        }
    }
}

TEST(ByteHashTest, ZerosOfAnotherLengthHashApart) {
    const auto empty = HashBytes({});
    for (size_t size = 1; size <= 72; ++size) {
        const std::vector<std::byte> zeros(size);
        const std::vector<std::byte> longer(size + 1);
        EXPECT_NE(HashBytes(zeros), HashBytes(longer)) << "size " << size;
        EXPECT_NE(HashBytes(zeros), empty) << "size " << size;
    }
}

TEST(ByteHashTest, TheSameBytesHashAlikeWhereverTheyAre) {
    const std::vector<std::byte> a = Pattern(1000);
    const std::vector<std::byte> b = a;
    EXPECT_EQ(HashBytes(a), HashBytes(b));
    ByteHasher pieces;
    pieces.Add(std::span(a).first(500));
    pieces.Add(std::span(a).subspan(500));
    ByteHasher samePieces;
    samePieces.Add(std::span(b).first(500));
    samePieces.Add(std::span(b).subspan(500));
    EXPECT_EQ(pieces.Finish(), samePieces.Finish());
}

}  // namespace
