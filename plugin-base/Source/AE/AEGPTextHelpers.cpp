#include <PluginBase/AE/AEGPObjects.h>

#include <fmt/format.h>

#include <set>

namespace nq {

std::string EscapeForExtendScript(std::string_view text) {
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
