// Texts for scripts and layers: the string-literal escape and unique layer
// names judged by the layers' source names.

#include "ProjectFixture.h"

#include <PluginBase/AE/AEGPObjects.h>

#include <fmt/format.h>

#include <string>

namespace {

struct EscapeCase {
    std::string input;
    std::string expected;
};

TEST(EscapeForExtendScript, EscapesEveryByteThatCouldEndOrBendTheLiteral) {
    const EscapeCase cases[] = {
        {"a\"b", "a\\\"b"},
        {"back\\slash", "back\\\\slash"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {std::string("\x0b", 1), "\\u000b"},
        {std::string("\x1f", 1), "\\u001f"},
        {std::string("a\0b", 3), "a\\u0000b"},
        {"\xC3\xA9", "\xC3\xA9"},  // é passes as its two bytes
        {"it's", "it's"},
        {"\x7f", "\x7f"},
        {"\xE2\x80\xA8|\xE2\x80\xA9", "\\u2028|\\u2029"},  // line and paragraph separators end a line in scripts
        {"\xE2\x80\xA6", "\xE2\x80\xA6"},                  // other three-byte letters pass
        {"", ""},
    };
    for (const EscapeCase& c : cases) {
        // When a case fails, the message prints the raw input next to the mismatch.
        EXPECT_EQ(nq::EscapeForExtendScript(c.input), c.expected) << "input " << c.input;
    }
}

class UniqueLayerNameTest : public ProjectTest {
public:
    // Unique opens its own Call, so a test can ask for several names in a row without holding a
    // scope. The names compared are the source names of every layer in the effect's composition,
    // including the effect's own layer.
    std::string Unique(const std::string& base) {
        Call call(*this);
        nq::AEGP::Suites suites;
        const nq::AEGP::Effect effect = suites.GetEffect();
        return nq::AEGP::MakeUniqueLayerName(effect.GetEffectLayer().GetLayerParentComp(), base);
    }
    // Adds a layer with no source item (nullptr), known only by sourceName, to the fixture's
    // composition.
    void AddNamed(const std::string& sourceName) { mModel.AddLayer(*mComp, nullptr, sourceName); }
};

TEST_F(UniqueLayerNameTest, BaseItselfWhenNoSourceNameBeginsWithIt) {
    AddNamed("Other");
    // Neither "Other" nor the effect layer's "Source" begins with "Null", so the base comes back
    // without a number.
    EXPECT_EQ(Unique("Null"), "Null");
}

TEST_F(UniqueLayerNameTest, FirstFreeNumberOnceTheBaseIsTaken) {
    AddNamed("Null");
    AddNamed("Null 1");
    // "Null" is taken by the first layer and "Null 1" by the second, so numbering starts at 1 and
    // returns the first free number, 2.
    EXPECT_EQ(Unique("Null"), "Null 2");
}

TEST_F(UniqueLayerNameTest, AnyNameBeginningWithTheBaseCountsAsTaken) {
    AddNamed("Null Transform");
    AddNamed("Null 1");
    // A candidate counts as taken when some source name begins with it. "Null Transform" takes
    // "Null" and "Null 1" takes "Null 1", but no name begins with "Null 2".
    EXPECT_EQ(Unique("Null"), "Null 2");
    // Byte-wise and case-sensitive.
    EXPECT_EQ(Unique("null"), "null");
}

TEST_F(UniqueLayerNameTest, EmptyWhenEveryNumberIsTaken) {
    AddNamed("Null");
    // This fills the base and every number from 1 to 999. The empty result shows that 999 is the
    // last number tried and that running out returns an empty string instead of throwing.
    for (int n = 1; n <= 999; ++n) {
        AddNamed(fmt::format("Null {}", n));
    }
    EXPECT_EQ(Unique("Null"), "");
}

TEST_F(UniqueLayerNameTest, SourceNameHandlesAreFreedAfterReading) {
    AddNamed("Null");
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        const nq::AEGP::Effect effect = suites.GetEffect();
        const nq::AEGP::Comp comp = effect.GetEffectLayer().GetLayerParentComp();
        EXPECT_EQ(nq::AEGP::MakeUniqueLayerName(comp, "Null"), "Null 1");
        // The composition holds two layers, the effect's own and "Null", so the search reads two
        // names and frees both handles before it returns.
        EXPECT_EQ(mModel.LiveMemHandles(), 0);
        EXPECT_EQ(mHost.Calls().Count("AEGP_GetLayerName"), 2);
        EXPECT_EQ(mHost.Calls().Count("AEGP_FreeMemHandle"), 2);
    }
}

}  // namespace
