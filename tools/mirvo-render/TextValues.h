#pragma once

// The pieces of text mirvo-render reads values from: whole numbers, finite
// numbers and lists, each taken whole or not at all (no leading space, no
// trailing text, nothing out of the type's range).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nq::tool {

// ASCII letters lowered.
std::string Lower(std::string text);
// The parts between separators; "" gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator);
std::optional<int64_t> ParseInteger(const std::string& text);
// A finite number that a double holds without overflow or underflow.
std::optional<double> ParseNumber(const std::string& text);
// A number too large for a double ("1e400", "-2e308"), as an infinity of its
// sign; nothing for any other text.
std::optional<double> ParseOverflowingNumber(const std::string& text);

}  // namespace nq::tool
