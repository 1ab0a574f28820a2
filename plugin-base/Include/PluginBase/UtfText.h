#pragma once

// The framework's one conversion between UTF-8 (its own text) and UTF-16
// (the host's text, Windows object names). Conversions are exact: invalid
// input fails with utfcpp's exception (utf8::invalid_utf8 for bad UTF-8,
// utf8::invalid_utf16 for an unpaired surrogate) and nothing is replaced, so
// a damaged name never turns silently into another one. Callers that can
// name the input catch it and say which.

#include <cstddef>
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

// A file path as the system names files: on Windows the UTF-16 name itself,
// so that files and streams opened by the path reach names outside the ANSI
// code page (a std::string path is read in that code page there); elsewhere
// the UTF-8 bytes. Every file opened by a user's path is opened by one of
// these. PathFromUtf16 fails like ToUtf8 for an unpaired surrogate where the
// system names files in bytes; on Windows any UTF-16 is a name. PathFromUtf8
// passes bytes through unchanged on POSIX and fails on Windows for text that
// is not UTF-8.
std::filesystem::path PathFromUtf16(std::u16string_view text);
std::filesystem::path PathFromUtf8(std::string_view text);

// The longest start of `text` of at most `bytes` bytes that does not end
// inside a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, size_t bytes);
// The longest end of `text` of at most `bytes` bytes that does not begin
// inside a UTF-8 sequence.
std::string_view Utf8Suffix(std::string_view text, size_t bytes);
// `text` when it has at most `bytes` bytes; else its start, "..." and its
// end, together at most `bytes` bytes (the start as long as the end or one
// byte longer, less what whole characters leave), so that a long name keeps
// both what it begins and what it ends with.
std::string ShortenInMiddle(std::string_view text, size_t bytes);

}  // namespace nq
