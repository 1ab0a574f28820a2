#pragma once

// 64-bit FNV-1a over the bytes of a text, for hash maps keyed by names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nq {

constexpr uint64_t Fnv1a64(std::string_view text) noexcept {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

struct Fnv1aHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return static_cast<size_t>(Fnv1a64(text)); }
    size_t operator()(const std::string& text) const noexcept { return operator()(std::string_view(text)); }
    size_t operator()(const char* text) const noexcept { return operator()(std::string_view(text)); }
};

}  // namespace nq
