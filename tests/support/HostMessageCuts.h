#pragma once

// Messages longer than the host's message buffer (255 bytes and a zero) and
// what the buffer must hold of each: as many bytes as fit, cut where a UTF-8
// character ends, never inside one. For every writer of the buffer.

#include <string>
#include <vector>

namespace nq::test {

struct HostMessageCut {
    const char* name;
    std::string message;
    std::string shown;
};

inline std::vector<HostMessageCut> HostMessageCuts() {
    const auto a = [](size_t count) { return std::string(count, 'a'); };
    const std::string two = "\xC3\xBC";           // U+00FC
    const std::string three = "\xE6\x96\x87";     // U+6587
    const std::string four = "\xF0\x9F\x98\x80";  // U+1F600
    std::string cjk;
    for (int i = 0; i < 100; ++i) {
        cjk += three;
    }
    return {
        {"ASCII", a(254) + "bc" + std::string(44, 'z'), a(254) + "b"},
        {"exactly 255 bytes", a(255), a(255)},
        {"2-byte character from byte 255", a(254) + two + "z", a(254)},
        {"2-byte character to byte 255", a(253) + two + "z", a(253) + two},
        {"3-byte character from byte 254", a(253) + three + "z", a(253)},
        {"3-byte character from byte 255", a(254) + three + "z", a(254)},
        {"3-byte character to byte 255", a(252) + three + "z", a(252) + three},
        {"4-byte character from byte 253", a(252) + four + "z", a(252)},
        {"4-byte character from byte 254", a(253) + four + "z", a(253)},
        {"4-byte character from byte 255", a(254) + four + "z", a(254)},
        {"4-byte character to byte 255", a(251) + four + "z", a(251) + four},
        // A path written in CJK characters after one ASCII byte: the 85th
        // character takes bytes 254 to 256.
        {"CJK text", "a" + cjk, "a" + cjk.substr(0, 84 * 3)},
    };
}

}  // namespace nq::test
