// Dialog texts that the host's script engine runs: whatever bytes a text
// holds, its escaped form is valid UTF-8 and cannot end the string literal.

#include <PluginBase/AE/AEGPObjects.h>
#include <PluginBase/PluginBase.h>

#include <gtest/gtest.h>
#include <utf8.h>

#include <random>
#include <string>

// The script texts live with the host project wrappers, whose library part
// reaches the plug-in's entry point; this program makes no plug-in.
nq::PluginOwner CreatePlugin() {
    return {};
}

namespace {

struct Utf8Case {
    const char* what;
    std::string input;
    std::string valid;
};

const std::string kBad = "\xEF\xBF\xBD";  // U+FFFD

TEST(HostileScriptText, InvalidUtf8IsReplacedOncePerMaximalPart) {
    const Utf8Case cases[] = {
        {"ascii", "plain \"text\"", "plain \"text\""},
        {"two-byte letter", "\xC3\xA9", "\xC3\xA9"},
        {"four-byte letter", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"overlong quote", "\xC0\xA2", kBad + kBad},
        {"overlong backslash", "\xC1\x9C", kBad + kBad},
        {"three-byte overlong quote", "\xE0\x80\xA2", kBad + kBad + kBad},
        {"four-byte overlong quote", "\xF0\x80\x80\xA2", kBad + kBad + kBad + kBad},
        {"lone continuation", "a\x80z", "a" + kBad + "z"},
        {"cut two-byte", "a\xC3", "a" + kBad},
        {"cut three-byte then quote", "\xE2\x80\"", kBad + "\""},
        {"cut four-byte", "\xF0\x9F\x98z", kBad + "z"},
        {"surrogate", "\xED\xA0\x80", kBad + kBad + kBad},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", kBad + kBad + kBad + kBad},
        {"bytes never in UTF-8", "\xF5\xFE\xFF", kBad + kBad + kBad},
        {"nul kept", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(nq::MakeValidUtf8(c.input), c.valid) << c.what;
    }
}

TEST(HostileScriptText, MalformedBytesAreReplacedBeforeEscaping) {
    const Utf8Case cases[] = {
        {"overlong quote", "a\xC0\xA2); evil(); (\"", "a" + kBad + kBad + "); evil(); (\\\""},
        {"cut sequence before quote", "\xE2\x80\"", kBad + "\\\""},
        {"cut sequence before backslash", "\xC3\\", kBad + "\\\\"},
        {"overlong line feed", "\xC0\x8A", kBad + kBad},
        {"separators still escaped", "\xE2\x80\xA8", "\\u2028"},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(nq::EscapeForExtendScript(c.input), c.valid) << c.what;
    }
}

// Reads an escaped text the way a string literal is read: true when it is
// valid UTF-8 and nothing in it ends the literal or the line.
bool StaysInsideTheLiteral(const std::string& escaped) {
    if (!utf8::is_valid(escaped.begin(), escaped.end())) {
        return false;
    }
    auto it = escaped.begin();
    while (it != escaped.end()) {
        const uint32_t c = utf8::next(it, escaped.end());
        if (c == '\\') {
            if (it == escaped.end()) {
                return false;  // a final backslash would escape the closing quote
            }
            utf8::next(it, escaped.end());
            continue;
        }
        if (c == '"' || c < 0x20 || c == 0x2028 || c == 0x2029) {
            return false;
        }
    }
    return true;
}

TEST(HostileScriptText, NoByteSequenceLeavesTheLiteral) {
    // Every one- and two-byte text, then random texts of up to 8 bytes drawn
    // mostly from the bytes that matter (quote, backslash, lead and
    // continuation bytes).
    std::string text;
    for (int a = 0; a < 256; ++a) {
        for (int b = -1; b < 256; ++b) {
            text.assign(1, static_cast<char>(a));
            if (b >= 0) {
                text += static_cast<char>(b);
            }
            ASSERT_TRUE(StaysInsideTheLiteral(nq::EscapeForExtendScript(text))) << a << " " << b;
        }
    }
    const unsigned char interesting[] = {'"', '\\', 'a', 0x0A, 0x80, 0x8A, 0xA2, 0xA8, 0xBF,
                                         0xC0, 0xC1, 0xC2, 0xE0, 0xE2, 0xED, 0xF0, 0xF4, 0xFF};
    std::mt19937 random(34);
    for (int round = 0; round < 200000; ++round) {
        text.clear();
        const int length = static_cast<int>(random() % 9);
        for (int i = 0; i < length; ++i) {
            text += static_cast<char>(random() % 4 == 0 ? random() % 256
                                                         : interesting[random() % std::size(interesting)]);
        }
        ASSERT_TRUE(StaysInsideTheLiteral(nq::EscapeForExtendScript(text))) << "round " << round;
    }
}

}  // namespace
