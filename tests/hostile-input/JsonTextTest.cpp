// The one reader of JSON text from outside: documents nested deeper than the
// limit are refused while they are read, with the byte of the bracket that
// went too deep; everything else reads and fails as the library's own parse
// does; a failure says where in the document it stopped. Messages quote
// values through excerpts of a bounded size, whatever the value's size or
// depth.

#include <PluginBase/JsonText.h>

#include "NestedJson.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using nlohmann::json;
using nq::test::Nested;
using nq::test::Repeated;
using testing::HasSubstr;

// The message of what `read` throws, and its kind.
struct Thrown {
    std::string kind;
    std::string what;
};

Thrown Catch(const std::function<void()>& read) {
    try {
        read();
    } catch (const nq::JsonDepthError& e) {
        return {"depth", e.what()};
    } catch (const json::parse_error& e) {
        return {"parse_error", e.what()};
    } catch (const json::out_of_range& e) {
        return {"out_of_range", e.what()};
    } catch (const std::exception& e) {
        return {"other", e.what()};
    }
    return {"none", ""};
}

TEST(JsonText, NestingUpToTheLimitIsReadAndOneLevelMoreIsRefusedAtItsBracket) {
    ASSERT_EQ(nq::kMaxJsonDepth, 512u);
    const struct {
        const char* what;
        std::string open;
        std::string close;
    } forms[] = {{"arrays", "[", "]"}, {"objects", "{\"a\":", "}"}, {"mixed", "[{\"k\":", "}]"}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.what);
        // `mixed` opens two levels per piece.
        const size_t perPiece = form.open == "[{\"k\":" ? 2 : 1;
        const size_t limitPieces = nq::kMaxJsonDepth / perPiece;

        const json atLimit = nq::ParseJson(Nested(limitPieces, form.open, form.close, "7"));
        EXPECT_FALSE(nq::JsonDeeperThan(atLimit, nq::kMaxJsonDepth));
        EXPECT_TRUE(nq::JsonDeeperThan(atLimit, nq::kMaxJsonDepth - 1));
        // The library's own parse of the same text agrees.
        EXPECT_EQ(atLimit, json::parse(Nested(limitPieces, form.open, form.close, "7")));

        // One level more, closed or not, and the 200000 levels that ran the
        // library's recursion out of stack: refused at the first bracket
        // past the limit (1-based byte).
        const size_t tooDeepByte = limitPieces * form.open.size() + 1;
        for (const std::string& text : {Nested(limitPieces + 1, form.open, form.close, "7"),
                                        Repeated(form.open, limitPieces + 1), Repeated(form.open, 200000)}) {
            try {
                nq::ParseJson(text);
                ADD_FAILURE() << "accepted " << text.size() << " bytes";
            } catch (const nq::JsonDepthError& e) {
                EXPECT_EQ(e.byte, tooDeepByte);
                EXPECT_EQ(std::string(e.what()), "JSON nested deeper than 512 levels of arrays and objects (at byte " +
                                                     std::to_string(tooDeepByte) + ")");
            }
        }
    }
    // A readers' catch of the library's exceptions takes it.
    EXPECT_THROW(nq::ParseJson(Repeated("[", 600)), json::exception);
}

TEST(JsonText, OtherTextReadsAndFailsAsTheLibrarysParse) {
    const char* texts[] = {
        "",
        "   ",
        "[1,]",
        "{\"a\" 1}",
        "[1e400]",
        "{\"scale\": -1e999}",
        "// comment\n{}",
        "[1] x",
        "\"\xC0\xAF\"",
        "\"\\ud800\"",
        "{\"a\": 1, \"a\": 2}",
        "[18446744073709551615, -9223372036854775808, 1.5e-320, \"\\u00e9\"]",
        "  {\"nested\": [{\"b\": [true, false, null]}]}  ",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        json expected;
        const Thrown library = Catch([&] { expected = json::parse(text); });
        json read;
        const Thrown ours = Catch([&] { read = nq::ParseJson(text); });
        EXPECT_EQ(ours.kind, library.kind);
        EXPECT_EQ(ours.what, library.what);
        if (library.kind == "none") {
            EXPECT_EQ(read, expected);
            EXPECT_EQ(read.dump(), expected.dump());
        }
    }
}

TEST(JsonText, TextAfterTheFirstValueIsIgnoredOnlyWhenAsked) {
    const struct {
        const char* text;
        json value;
    } cases[] = {
        {"{\"a\": 1} and more", {{"a", 1}}},
        {"[1] [2]", {1}},
        {"3 4", 3},
        {"\"s\"}", "s"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nq::ParseJson(c.text, nq::JsonTrailingText::Ignored), c.value) << c.text;
        EXPECT_THROW(nq::ParseJson(c.text), json::parse_error) << c.text;
    }
    // The first value must still be whole and not too deep.
    EXPECT_THROW(nq::ParseJson("{\"a\": ", nq::JsonTrailingText::Ignored), json::parse_error);
    EXPECT_THROW(nq::ParseJson(Repeated("[", 513) + " trailing", nq::JsonTrailingText::Ignored), nq::JsonDepthError);
}

TEST(JsonText, AFailureSaysWhereInTheDocumentItStopped) {
    const struct {
        const char* text;
        const char* at;
        const char* token;  // nullptr: whatever the library last read
        json document;
    } cases[] = {
        {R"([{"id": 1, "value": [1, 1e400]}])", "/0/value/1", "1e400", json::parse(R"([{"id": 1, "value": [1]}])")},
        {R"([{"id": 1, "value": 2}, {"id": 3, "value": -1e999, "x": 0}])", "/1/value", "-1e999",
         json::parse(R"([{"id": 1, "value": 2}, {"id": 3, "value": null}])")},
        {R"({"a": {"b/c": 1e400}})", "/a/b~1c", "1e400", json::parse(R"({"a": {"b/c": null}})")},
        {"[1e400]", "/0", "1e400", json::array()},
        {"1e400", "", "1e400", nullptr},
        {R"([{"id": 1,)", "/0", nullptr, json::parse(R"([{"id": 1}])")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        nq::JsonReadFailure failure;
        EXPECT_ANY_THROW(nq::ParseJson(c.text, nq::JsonTrailingText::Refused, &failure));
        EXPECT_EQ(failure.at.to_string(), c.at);
        if (c.token != nullptr) {
            EXPECT_EQ(failure.token, c.token);
        }
        EXPECT_EQ(failure.document, c.document);
    }

    nq::JsonReadFailure deep;
    EXPECT_THROW(nq::ParseJson(Repeated("[", 200000), nq::JsonTrailingText::Refused, &deep), nq::JsonDepthError);
    EXPECT_EQ(deep.at.to_string(), Repeated("/0", nq::kMaxJsonDepth));
    EXPECT_EQ(deep.token, "[");
    EXPECT_EQ(deep.byte, nq::kMaxJsonDepth + 1);
}

TEST(JsonText, LongTokensInTheLibrarysMessagesAreQuotedAsExcerpts) {
    const std::string longString = "\"" + std::string(1000000, 'a');  // never closed
    const std::string longNumber = "1" + std::string(100000, '0');     // beyond a double
    const struct {
        std::string text;
        const char* kind;
        std::string quoted;
    } cases[] = {
        {longString, "parse_error", "last read: '\"" + std::string(63, 'a') + "...'"},
        {"[" + longNumber + "]", "out_of_range", "number overflow parsing '" + std::string("1") + std::string(63, '0') + "...'"},
    };
    for (const auto& c : cases) {
        const Thrown thrown = Catch([&] { nq::ParseJson(c.text); });
        EXPECT_EQ(thrown.kind, c.kind);
        EXPECT_THAT(thrown.what, HasSubstr(c.quoted));
        EXPECT_LT(thrown.what.size(), 250u) << thrown.what;
        // The rest of the library's message is kept.
        const Thrown library = Catch([&] { const json parsed = json::parse(c.text); });
        const size_t quote = library.what.find('\'');
        ASSERT_NE(quote, std::string::npos);
        EXPECT_EQ(thrown.what.substr(0, quote), library.what.substr(0, quote));
    }
}

// The excerpt is dump()'s text, whole when it is short, else its first
// bytes up to a UTF-8 boundary and "...".
void ExpectExcerptOfDump(const json& value) {
    const std::string full = value.dump();
    const std::string excerpt = nq::JsonExcerpt(value);
    if (full.size() <= nq::kExcerptBytes) {
        EXPECT_EQ(excerpt, full);
        return;
    }
    ASSERT_GE(excerpt.size(), 3u);
    EXPECT_EQ(excerpt.substr(excerpt.size() - 3), "...") << excerpt;
    const std::string shown = excerpt.substr(0, excerpt.size() - 3);
    EXPECT_LE(shown.size(), nq::kExcerptBytes);
    EXPECT_GE(shown.size(), nq::kExcerptBytes - 3);
    EXPECT_EQ(full.compare(0, shown.size(), shown), 0) << excerpt;
}

TEST(JsonText, ExcerptsShowAShortPrefixOfAnyValue) {
    json manyKeys = json::object();
    for (int i = 0; i < 100; ++i) {
        manyKeys["key" + std::to_string(i)] = {i, "v"};
    }
    const json values[] = {
        1,
        -2.5,
        1e300,
        11.0,
        true,
        nullptr,
        "text",
        json::array(),
        json::object(),
        json::parse(R"({"b": 1, "a": [true, null, {"c": "d"}]})"),
        json::parse(R"([[], {}, [[]], {"e": {}}])"),
        std::string(1000000, 'x'),
        std::string(40, 'x'),
        std::string(62, 'x'),
        std::string(100, '\n'),
        "caf\xC3\xA9 " + std::string(30, 'x') + "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
        json::array({std::string(1000000, 'y')}),
        {{std::string(100000, 'k'), 1}},
        manyKeys,
        json(std::vector<int>(100000, 7)),
    };
    for (const json& value : values) {
        SCOPED_TRACE(value.type_name());
        ExpectExcerptOfDump(value);
    }
    EXPECT_EQ(nq::JsonExcerpt(json(std::vector<int>(100000, 7))), Repeated("7,", 32).replace(0, 0, "[").substr(0, 64) + "...");

    // 200000 levels, built by the library's own parse (which does not
    // recurse); dump() of it would run out of stack.
    const json deep = json::parse(Nested(200000, "[", "]"));
    EXPECT_EQ(nq::JsonExcerpt(deep), std::string(64, '[') + "...");
    EXPECT_TRUE(nq::JsonDeeperThan(deep, nq::kMaxJsonDepth));
    const json deepObjects = json::parse(Nested(200000, "{\"a\":", "}", "1"));
    EXPECT_EQ(nq::JsonExcerpt(deepObjects), Repeated("{\"a\":", 12) + "{\"a\"...");
    EXPECT_TRUE(nq::JsonDeeperThan(deepObjects, 199999));
    EXPECT_FALSE(nq::JsonDeeperThan(deepObjects, 200000));

    // Bytes that are no UTF-8 are replaced, never thrown.
    EXPECT_EQ(nq::JsonExcerpt("a\xC0z"), "\"a\xEF\xBF\xBDz\"");
    EXPECT_EQ(nq::JsonExcerpt(std::string(63, 'a') + "\xC0\xAF"), "\"" + std::string(63, 'a') + "...");
}

TEST(JsonText, TextExcerptsEndBetweenUtf8Sequences) {
    EXPECT_EQ(nq::TextExcerpt(""), "");
    EXPECT_EQ(nq::TextExcerpt(std::string(64, 'a')), std::string(64, 'a'));
    EXPECT_EQ(nq::TextExcerpt(std::string(65, 'a')), std::string(64, 'a') + "...");
    // A three-byte euro sign across the 64th byte is left out whole.
    for (size_t before = 60; before <= 64; ++before) {
        const std::string text = std::string(before, 'a') + "\xE2\x82\xAC" + std::string(10, 'b');
        const std::string excerpt = nq::TextExcerpt(text);
        const size_t kept = before + 3 <= 64 ? 64 : before;
        EXPECT_EQ(excerpt, text.substr(0, kept) + "...") << before;
    }
}

}  // namespace
