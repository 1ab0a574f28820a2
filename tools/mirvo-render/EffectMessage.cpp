/*
 * Strips the framework's throw-site wrappers from a failure text in two passes, openings first and
 * closings second. Each pass searches left to right, erases a span that matches the exact shape,
 * and searches again from where it erased, so wrappers nested inside one another all come off.
 * Text that only partly matches stays as it is.
 */
#include "EffectMessage.h"

#include <cctype>
#include <string_view>

namespace nq::tool {

namespace {

bool IsFileNameChar(char c) {
    return !std::isspace(static_cast<unsigned char>(c)) && c != '"' && c != '(' && c != ')' && c != ':';
}

bool IsCodeChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// Takes off every "FILE(LINE): Throw in function FUNCTION() with message \"".
std::string WithoutOpenings(std::string text) {
    constexpr std::string_view kSite = "): Throw in function ";
    constexpr std::string_view kMessage = "() with message \"";
    size_t from = 0;
    while (true) {
        const size_t site = text.find(kSite, from);
        if (site == std::string::npos) {
            return text;
        }
        size_t start = site;
        // Walks back over LINE's digits; if there are none, start stays at site.
        while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) {
            --start;
        }
        const size_t message = text.find(kMessage, site + kSite.size());
        // A site counts only with at least one digit, a '(' before it and a message opener after
        // it; otherwise the search moves on past it.
        if (start == site || start == 0 || text[start - 1] != '(' || message == std::string::npos) {
            from = site + kSite.size();
            continue;
        }
        size_t file = start - 1;
        while (file > 0 && IsFileNameChar(text[file - 1])) {
            --file;
        }
        if (file == start - 1) {
            from = site + kSite.size();
            continue;
        }
        // Example: a.cpp(7): Throw in function f() with message "boom" and code 3 becomes boom"
        // and code 3 here, and the closing pass leaves boom.
        text.erase(file, message + kMessage.size() - file);
        // Resuming at the erase point catches a wrapper that the erase has just brought together.
        from = file;
    }
}

// Takes off every "\" and code CODE".
std::string WithoutClosings(std::string text) {
    constexpr std::string_view kCode = "\" and code ";
    size_t from = 0;
    while (true) {
        const size_t at = text.find(kCode, from);
        if (at == std::string::npos) {
            return text;
        }
        size_t end = at + kCode.size();
        while (end < text.size() && IsCodeChar(text[end])) {
            ++end;
        }
        // With no code characters after the marker, the text stays and the search moves on.
        if (end == at + kCode.size()) {
            from = end;
            continue;
        }
        text.erase(at, end - at);
        from = at;
    }
}

}  // namespace

std::string WithoutThrowSites(const std::string& message) { return WithoutClosings(WithoutOpenings(message)); }

}  // namespace nq::tool
