#include <PluginBase/AE/AEGPObjects.h>

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace nq {

std::string MakeValidUtf8(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
    std::string valid;
    valid.reserve(text.size());
    const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            valid += static_cast<char>(lead);
            ++i;
            continue;
        }
        // Length of the sequence and the range of its second byte; the
        // narrowed ranges exclude overlong forms, surrogates and code points
        // beyond U+10FFFF.
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        // The longest valid beginning of a sequence is replaced by one
        // U+FFFD; a byte that begins none is replaced on its own.
        size_t good = length == 0 ? 0 : 1;
        while (good > 0 && good < length && i + good < text.size()) {
            const unsigned char next = at(i + good);
            const bool inRange = good == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
            if (!inRange) {
                break;
            }
            ++good;
        }
        if (length != 0 && good == length) {
            valid.append(text.substr(i, length));
            i += length;
        } else {
            valid += kReplacement;
            i += std::max<size_t>(good, 1);
        }
    }
    return valid;
}

std::string EscapeForExtendScript(std::string_view raw) {
    // Made valid first, so that no malformed or overlong sequence can reach
    // the script engine and be read there as a quote or a backslash.
    const std::string text = MakeValidUtf8(raw);
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto byte = static_cast<unsigned char>(c);
        // U+2028 and U+2029 end a line inside a script string literal, like a
        // line feed, so they are escaped too.
        if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            escaped += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        switch (byte) {
        case 0x08: escaped += "\\b"; break;
        case 0x09: escaped += "\\t"; break;
        case 0x0A: escaped += "\\n"; break;
        case 0x0C: escaped += "\\f"; break;
        case 0x0D: escaped += "\\r"; break;
        case '"': escaped += "\\\""; break;
        case '\\': escaped += "\\\\"; break;
        default:
            if (byte < 0x20) {
                escaped += fmt::format("\\u{:04x}", byte);
            } else {
                escaped += c;
            }
            break;
        }
    }
    return escaped;
}

namespace AEGP {

std::string MakeUniqueLayerName(const Comp& comp, const std::string& base) {
    constexpr int kMaxNumber = 999;
    std::set<std::string> taken;
    const A_long numLayers = comp.GetCompNumLayers();
    for (A_long index = 0; index < numLayers; ++index) {
        std::string name = comp.GetCompLayerByIndex(index).GetSourceName();
        if (name.starts_with(base)) {
            taken.insert(std::move(name));
        }
    }
    if (taken.empty()) {
        return base;
    }
    for (int number = 1; number <= kMaxNumber; ++number) {
        std::string candidate = fmt::format("{} {}", base, number);
        if (!taken.contains(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace AEGP
}  // namespace nq
