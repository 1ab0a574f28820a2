#include <PluginBase/UtfText.h>

#include <iterator>
#include <type_traits>

#include <utf8.h>

namespace nq {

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
    if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    } else {
        utf8::utf8to32(text.begin(), text.end(), std::back_inserter(result));
    }
    return result;
}

std::string PathToUtf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {reinterpret_cast<const char*>(text.data()), text.size()};
}

std::filesystem::path PathFromUtf16(std::u16string_view text) {
    using Native = std::filesystem::path::value_type;
    if constexpr (std::is_same_v<Native, wchar_t> && sizeof(wchar_t) == sizeof(char16_t)) {
        return std::filesystem::path(std::wstring(text.begin(), text.end()));
    } else {
        return PathFromUtf8(ToUtf8(text));
    }
}

std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace nq
