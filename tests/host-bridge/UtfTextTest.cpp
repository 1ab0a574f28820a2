// The framework's UTF-8/UTF-16 conversion: exact both ways, surrogate pairs
// for text outside the basic plane, and a failure (never a replacement) for
// input that is not valid in its encoding. Text cut to a length (a start, an
// end, a name shortened in its middle) is cut between characters only.

#include <PluginBase/UtfText.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <utf8.h>

namespace {

TEST(UtfText, ValidTextConvertsExactlyBothWays) {
    // Each case is checked four ways: UTF-8 to UTF-16 and back, UTF-8 to wide, and through a
    // filesystem path built from the UTF-8 bytes; the NUL case gives explicit lengths so no string
    // stops at the NUL.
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
    // Every case must throw utf8::exception; a conversion that returns text, or throws another
    // type, fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.convert(), utf8::exception);
    }
}

// "\xC3\xBC" is U+00FC, "\xE6\x96\x87" U+6587, "\xF0\x9F\x98\x80" U+1F600.
TEST(UtfText, NamesShortenedInTheirMiddleKeepWholeCharactersAtBothEnds) {
    // For abcdefghij with room 8, five bytes remain after the dots, the start gets 3 and the end
    // 2, giving abc...ij. A character crossing a cut is dropped, so the 2-byte case keeps only ab
    // before the dots and ends at 8 bytes, under its room of 9. With room below three only a start
    // is kept, which can be empty.
    const struct {
        const char* name;
        std::string text;
        size_t bytes;
        std::string shortened;
    } cases[] = {
        {"fits", "abcdef", 6, "abcdef"},
        {"empty", "", 0, ""},
        {"ASCII, even room", "abcdefghij", 9, "abc...hij"},
        {"ASCII, odd room: the start one longer", "abcdefghij", 8, "abc...ij"},
        {"room for the dots only", "abcdef", 3, "..."},
        {"less room than the dots: a start", "abcdef", 2, "ab"},
        {"less room than the dots, inside a character", "\xE6\x96\x87z", 2, ""},
        {"2-byte character across the start's end", "ab\xC3\xBC" "cdefgh", 9, "ab...fgh"},
        {"3-byte character across the start's end", "a\xE6\x96\x87" "bcdefgh", 9, "a...fgh"},
        {"4-byte character across the end's start", "abcdefgh\xF0\x9F\x98\x80z", 9, "abc...z"},
        {"3-byte characters throughout", "\xE6\x96\x87\xE6\x96\x87\xE6\x96\x87\xE6\x96\x87\xE6\x96\x87", 12,
         "\xE6\x96\x87..."
         "\xE6\x96\x87"},
        {"a file name's extension kept", "a-very-long-model-name.obj", 15, "a-very...me.obj"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shortened = nq::ShortenInMiddle(c.text, c.bytes);
        EXPECT_EQ(shortened, c.shortened);
        // Whatever the cut, the result never exceeds the room and must still convert as valid
        // UTF-8.
        EXPECT_LE(shortened.size(), c.bytes);
        EXPECT_NO_THROW((void)nq::ToUtf16(shortened));
    }
}

TEST(UtfText, StartsAndEndsEndAndBeginBetweenCharacters) {
    const std::string text = "a\xC3\xBC\xE6\x96\x87\xF0\x9F\x98\x80z";  // 1 + 2 + 3 + 4 + 1 bytes
    // Prefix and suffix each take the most whole characters that fit: with 5 bytes the prefix
    // stops at 3 bytes because the next character would make 6, while the suffix takes the 4-byte
    // character and z, exactly 5.
    const struct {
        size_t bytes;
        std::string prefix;
        std::string suffix;
    } cases[] = {
        {0, "", ""},
        {1, "a", "z"},
        {2, "a", "z"},
        {3, "a\xC3\xBC", "z"},
        {4, "a\xC3\xBC", "z"},
        {5, "a\xC3\xBC", "\xF0\x9F\x98\x80z"},
        {6, "a\xC3\xBC\xE6\x96\x87", "\xF0\x9F\x98\x80z"},
        {9, "a\xC3\xBC\xE6\x96\x87", "\xE6\x96\x87\xF0\x9F\x98\x80z"},
        {10, "a\xC3\xBC\xE6\x96\x87\xF0\x9F\x98\x80", "\xC3\xBC\xE6\x96\x87\xF0\x9F\x98\x80z"},
        {11, text, text},
        {20, text, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // A byte count of 11 or more returns the whole text from both ends.
        EXPECT_EQ(nq::Utf8Prefix(text, c.bytes), c.prefix);
        EXPECT_EQ(nq::Utf8Suffix(text, c.bytes), c.suffix);
    }
}

}  // namespace
