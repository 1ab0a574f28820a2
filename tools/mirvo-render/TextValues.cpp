/*
 * Text helpers that lower, split and parse strings, each parse taking the whole text or nothing.
 * ParseNumber and ParseOverflowingNumber both read through ReadWholeNumber and differ only in how
 * they treat its out-of-range flag.
 */
#include "TextValues.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace nq::tool {

std::string Lower(std::string text) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        // "a,,b" gives "a", "", "b", and a trailing separator adds a final empty part.
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

std::optional<int64_t> ParseInteger(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars takes no leading space or '+', and ptr != end rejects trailing text such as
    // "12x".
    if (text.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

namespace {

// The whole text read by strtod, with whether it was out of a double's
// range; nothing when it is not a number in strtod's form.
std::optional<std::pair<double, bool>> ReadWholeNumber(const std::string& text) {
    // strtod would skip leading space itself, so it is refused here.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    char* end = nullptr;
    // Cleared so that any ERANGE comes from this strtod call alone.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    return std::pair(value, errno == ERANGE);
}

}  // namespace

std::optional<double> ParseNumber(const std::string& text) {
    const auto number = ReadWholeNumber(text);
    // ERANGE is also set on underflow, so "1e-400" fails, and the isfinite test refuses "inf" and
    // "nan".
    if (!number || number->second || !std::isfinite(number->first)) {
        return std::nullopt;
    }
    return number->first;
}

std::optional<double> ParseOverflowingNumber(const std::string& text) {
    const auto number = ReadWholeNumber(text);
    // Underflow sets ERANGE without infinity, and "inf" gives infinity without ERANGE, so both
    // fail.
    if (!number || !number->second || !std::isinf(number->first)) {
        return std::nullopt;
    }
    return number->first;
}

}  // namespace nq::tool
