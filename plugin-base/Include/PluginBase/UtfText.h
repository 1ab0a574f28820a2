#pragma once

// The framework's one conversion between UTF-8 (its own text) and UTF-16
// (the host's text, Windows object names). Conversions are exact: invalid
// input fails with utfcpp's exception (utf8::invalid_utf8 for bad UTF-8,
// utf8::invalid_utf16 for an unpaired surrogate) and nothing is replaced, so
// a damaged name never turns silently into another one. Callers that can
// name the input catch it and say which.

#include <filesystem>
#include <string>
#include <string_view>

namespace nq {

std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::u16string_view text);
// The same text as wide characters: UTF-16 where wchar_t has 16 bits (the
// Windows object names of the Direct3D 12 backend), UTF-32 where it has 32.
std::wstring ToWString(std::string_view text);
// A path's text as UTF-8, as the standard library converts it (unchanged
// bytes on POSIX, from UTF-16 on Windows).
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace nq
