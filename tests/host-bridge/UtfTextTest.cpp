// The framework's UTF-8/UTF-16 conversion: exact both ways, surrogate pairs
// for text outside the basic plane, and a failure (never a replacement) for
// input that is not valid in its encoding.

#include <PluginBase/UtfText.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <utf8.h>

namespace {

TEST(UtfText, ValidTextConvertsExactlyBothWays) {
    const struct {
        const char* name;
        std::string utf8;
        std::u16string utf16;
        std::wstring wide;
    } cases[] = {
        {"empty", "", u"", L""},
        {"ascii", "Context 0", u"Context 0", L"Context 0"},
        {"two-byte", "Kontext \xC3\xBC", u"Kontext \u00FC", L"Kontext \u00FC"},
        {"three-byte", "\xE2\x82\xAC 5", u"\u20AC 5", L"\u20AC 5"},
        {"outside the basic plane", "\xF0\x9D\x84\x9E", u"\U0001D11E", L"\U0001D11E"},
        {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nq::ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(nq::ToUtf8(c.utf16), c.utf8);
        EXPECT_EQ(nq::ToWString(c.utf8), c.wide);
        EXPECT_EQ(nq::PathToUtf8(std::filesystem::path(std::u8string(c.utf8.begin(), c.utf8.end()))), c.utf8);
    }
    // Outside the basic plane UTF-16 takes a surrogate pair.
    EXPECT_EQ(nq::ToUtf16("\xF0\x9D\x84\x9E"), (std::u16string{0xD834, 0xDD1E}));
}

TEST(UtfText, InvalidInputFailsInsteadOfBeingReplaced) {
    const struct {
        const char* name;
        std::function<void()> convert;
    } cases[] = {
        {"UTF-8 stray continuation byte", [] { (void)nq::ToUtf16("a\x80z"); }},
        {"UTF-8 sequence cut short", [] { (void)nq::ToUtf16("a\xC3"); }},
        {"UTF-8 overlong slash", [] { (void)nq::ToUtf16("\xC0\xAF"); }},
        {"UTF-8 encoded surrogate", [] { (void)nq::ToUtf16("\xED\xA0\x80"); }},
        {"UTF-8 byte 0xFF", [] { (void)nq::ToUtf16("\xFF"); }},
        {"UTF-16 lone high surrogate", [] { (void)nq::ToUtf8(std::u16string{u'a', 0xD800, u'z'}); }},
        {"UTF-16 lone low surrogate", [] { (void)nq::ToUtf8(std::u16string{0xDC00}); }},
        {"UTF-16 high surrogate at the end", [] { (void)nq::ToUtf8(std::u16string{u'a', 0xD834}); }},
        {"wide name from bad UTF-8", [] { (void)nq::ToWString("Queue \xFF"); }},
        {"wide name cut short", [] { (void)nq::ToWString("Queue \xE2\x82"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.convert(), utf8::exception);
    }
}

}  // namespace
