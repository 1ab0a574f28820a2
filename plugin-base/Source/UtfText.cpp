/*
 * Converts text between UTF-8, UTF-16, the platform's wide strings and filesystem paths through
 * the utf8 library. It also shortens UTF-8 text to a byte limit without cutting a multi-byte
 * character in two. Utf8Prefix and Utf8Suffix move a cut to a character boundary, and
 * ShortenInMiddle joins a prefix and a suffix around "...".
 */
#include <PluginBase/UtfText.h>

#include <iterator>
#include <type_traits>

#include <utf8.h>

namespace nq {

namespace {

// A continuation byte (10xxxxxx): it never begins a character.
bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A UTF-8 sequence has at most three continuation bytes.
constexpr size_t kMaxContinuationBytes = 3;

}  // namespace

std::u16string ToUtf16(std::string_view text) {
    std::u16string result;
    utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::string ToUtf8(std::u16string_view text) {
    std::string result;
    utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    return result;
}

std::wstring ToWString(std::string_view text) {
    std::wstring result;
    // Where wchar_t is two bytes the result holds UTF-16; otherwise it holds UTF-32 code points.
    if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    } else {
        utf8::utf8to32(text.begin(), text.end(), std::back_inserter(result));
    }
    return result;
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    // char8_t and char have the same size, so the UTF-8 bytes are copied unchanged.
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

std::filesystem::path PathFromUtf16(std::u16string_view text) {
    using Native = std::filesystem::path::value_type;
    if constexpr (std::is_same_v<Native, wchar_t> && sizeof(wchar_t) == sizeof(char16_t)) {
        // A 16-bit wchar_t path takes the UTF-16 code units directly, skipping the UTF-8 round
        // trip.
        return std::filesystem::path(std::wstring(text.begin(), text.end()));
    } else {
        return PathFromUtf8(ToUtf8(text));
    }
}

std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string_view Utf8Prefix(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    // Back over continuation bytes to the start of the sequence the first
    // byte left out belongs to.
    size_t end = bytes;
    // For "aé" (61 C3 A9) and 2 bytes, text[2] is a continuation byte, so end moves back to 1 and
    // the result is "a".
    for (size_t back = 0; back < kMaxContinuationBytes && end > 0 && IsContinuation(text[end]); ++back) {
        --end;
    }
    return text.substr(0, end);
}

std::string_view Utf8Suffix(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) {
        return text;
    }
    // Forward over continuation bytes to the start of the next sequence.
    size_t begin = text.size() - bytes;
    // For "éa" (C3 A9 61) and 2 bytes, begin starts on A9 and moves to 2, giving "a"; the result
    // can be shorter than bytes.
    for (size_t forward = 0; forward < kMaxContinuationBytes && begin < text.size() && IsContinuation(text[begin]);
         ++forward) {
        ++begin;
    }
    return text.substr(begin);
}

std::string ShortenInMiddle(std::string_view text, size_t bytes) {
    constexpr std::string_view kGap = "...";
    if (text.size() <= bytes) {
        return std::string(text);
    }
    // Below three bytes there is no room for the gap, so a plain prefix is returned.
    if (bytes < kGap.size()) {
        return std::string(Utf8Prefix(text, bytes));
    }
    const size_t kept = bytes - kGap.size();
    // The head takes the odd byte: for 10 bytes, kept is 7, head 4 and tail 3, giving at most 4 +
    // 3 + 3 = 10 bytes.
    const size_t head = kept - kept / 2;
    std::string shortened(Utf8Prefix(text, head));
    shortened += kGap;
    shortened += Utf8Suffix(text, kept / 2);
    return shortened;
}

}  // namespace nq
