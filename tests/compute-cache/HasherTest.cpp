/*
 * Checks nq::Hasher against known MD5 digests, both whole and with the message fed in pieces. It
 * also checks that Final can be called more than once and that two states can run side by side.
 * Digests are compared as lowercase hex text so a failure prints readable values.
 */
#include <PluginBase/ComputeCache/Hasher.h>

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

// Each byte becomes two lowercase hex digits in digest order, so a byte 0x0d reads "0d".
std::string Hex(const nq::HashDigest& digest) {
    std::string text;
    for (const uint8_t byte : digest) {
        text += fmt::format("{:02x}", byte);
    }
    return text;
}

// A fresh hasher and state hash the whole message in one Update.
std::string Digest(const std::string& message) {
    nq::Hasher hasher;
    auto state = hasher.CreateState();
    state->Update(message.data(), static_cast<uint32_t>(message.size()));
    return Hex(state->Final());
}

TEST(Hasher, Rfc1321TestSuite) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, digest] : vectors) {
        EXPECT_EQ(Digest(message), digest) << '"' << message << '"';
    }
}

TEST(Hasher, SplitUpdatesGiveTheSameDigest) {
    // Lengths around the 64-byte block and the 56-byte padding boundary.
    for (const size_t length : {55u, 56u, 63u, 64u, 65u, 127u, 200u}) {
        std::string message;
        for (size_t i = 0; i < length; ++i) {
            // Multiplication binds before %, so the letters run a, h, o, v, c, ... as (i * 7) % 26
            // cycles.
            message += static_cast<char>('a' + i * 7 % 26);
        }
        const std::string whole = Digest(message);
        for (const size_t split : {size_t(1), size_t(3), size_t(64), length / 2}) {
            nq::Hasher hasher;
            auto state = hasher.CreateState();
            for (size_t at = 0; at < length; at += split) {
                // The last piece may be shorter: 65 bytes in pieces of 64 are fed as 64 and 1, and
                // 55 bytes split at 27 as 27, 27 and 1.
                const size_t n = std::min(split, length - at);
                state->Update(message.data() + at, static_cast<uint32_t>(n));
            }
            EXPECT_EQ(Hex(state->Final()), whole) << length << " in pieces of " << split;
        }
    }
}

TEST(Hasher, FinalIsStable) {
    nq::Hasher hasher;
    auto state = hasher.CreateState();
    state->Update("abc", 3);
    const nq::HashDigest first = state->Final();
    // Calling Final again returns the same digest.
    EXPECT_EQ(state->Final(), first);
    state->Update("more", 4);
    // An Update after Final leaves the digest as it was.
    EXPECT_EQ(state->Final(), first);
    EXPECT_EQ(Hex(first), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Hasher, StatesAreIndependent) {
    nq::Hasher hasher;
    auto a = hasher.CreateState();
    auto b = hasher.CreateState();
    // Updates to a and b are interleaved, so a buffer shared between states would spoil both
    // digests.
    a->Update("ab", 2);
    b->Update("message digest", 14);
    a->Update("c", 1);
    EXPECT_EQ(Hex(a->Final()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Hex(b->Final()), "f96b697d7cb7938d525a2f31aaf161d0");
}

}  // namespace
