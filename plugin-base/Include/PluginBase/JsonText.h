#pragma once

// JSON text from outside the system (settings files, parameter values,
// custom values, the parameter description, the render-state blob, the
// command line of mirvo-render) is read through ParseJson and nothing else,
// and messages quote values through JsonExcerpt and TextExcerpt.
//
// The JSON library parses any depth without recursion, but its copies,
// comparisons and serialisation recurse once per level of nesting: a text of
// a few hundred kilobytes nested tens of thousands of levels deep runs any of
// them out of stack. ParseJson refuses such a text while it parses, before
// the deep tree exists, so every value the system holds nests at most
// kMaxJsonDepth levels.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nq {

// The deepest nesting of arrays and objects a document may have ([] is one
// level, [[]] two). Real documents nest a handful of levels; at this depth
// the library's recursion stays within a few hundred kilobytes of stack.
inline constexpr size_t kMaxJsonDepth = 512;

// A text nested deeper than kMaxJsonDepth. It is one of the JSON library's
// exceptions, so every reader refuses it as it refuses malformed text.
class JsonDepthError : public nlohmann::json::exception {
public:
    // `byte`: 1-based position of the bracket that went one level too deep.
    explicit JsonDepthError(size_t byte);

    const size_t byte;
};

enum class JsonTrailingText {
    Refused,  // the text is one value and nothing else (json::parse)
    Ignored,  // text after the first complete value is not read (operator>>)
};

// Where parsing stopped, for readers that name the part of a document a
// failure lies in.
struct JsonReadFailure {
    // The values read before parsing stopped; containers that were still
    // open hold what they had.
    nlohmann::json document;
    // The value being read when parsing stopped (the member whose key was
    // read last, or the next element of an array).
    nlohmann::json::json_pointer at;
    // The token being read ("1e400" for a number out of range; an excerpt
    // when it is long) and its end (1-based byte).
    std::string token;
    size_t byte = 0;
};

// The id of the library's out_of_range error for a number too large for a
// double ("1e400").
inline constexpr int kJsonNumberOverflow = 406;

// One JSON value (comments are not JSON), nested at most kMaxJsonDepth
// levels. Fails as the library's parse does (parse_error for malformed text,
// out_of_range for a number beyond a double; a long token they quote is
// quoted as an excerpt), or with JsonDepthError; when `failure` is given it
// receives where that happened.
nlohmann::json ParseJson(std::string_view text, JsonTrailingText trailing = JsonTrailingText::Refused,
                         JsonReadFailure* failure = nullptr);

// Whether `value` nests arrays and objects deeper than `levels`, found
// without recursion (for values that were not made by ParseJson).
bool JsonDeeperThan(const nlohmann::json& value, size_t levels);

// Messages quote at most this many bytes of a value, then "...".
inline constexpr size_t kExcerptBytes = 64;

// The compact text of `value` (as dump() writes it, bytes that are no UTF-8
// replaced) when it is short; else its first kExcerptBytes bytes and "...".
// It writes only as much as it shows, without recursion, so a value of any
// size or depth costs the same.
std::string JsonExcerpt(const nlohmann::json& value);

// `text` when it is short; else its first kExcerptBytes bytes (never ending
// inside a UTF-8 sequence) and "...".
std::string TextExcerpt(std::string_view text);

}  // namespace nq
