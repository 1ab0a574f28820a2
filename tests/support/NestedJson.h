#pragma once

// JSON text nested to a chosen depth, for the tests and fuzz seeds of the
// JSON reader's nesting limit.

#include <cstddef>
#include <string>
#include <string_view>

namespace nq::test {

// `count` copies of `piece`.
inline std::string Repeated(std::string_view piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// `levels` copies of `open`, then `inner`, then `levels` copies of `close`:
// "[[1]]" is Nested(2, "[", "]", "1").
inline std::string Nested(size_t levels, std::string_view open, std::string_view close, std::string_view inner = "") {
    return Repeated(open, levels) + std::string(inner) + Repeated(close, levels);
}

}  // namespace nq::test
