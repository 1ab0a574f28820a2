// The texts of the null-link expressions without a host: names that try to
// leave the expression's string literal, and number formats.

#include "NullLink.h"

#include <PluginBase/Exception.h>

#include <NqHost/ScriptHost.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

NullLinkValues SomeValues() {
    NullLinkValues values;
    values.anchor = {960.0, 540.0, 0.0};
    values.translation = {0.1, -3.0, 1e21};
    values.rotation = {45.0, 0.5, -90.0};
    return values;
}

// Runs an expression's first statement in the script engine with a stand-in
// composition whose layer() answers the name it was given.
std::string NameSeenByTheEngine(const std::string& expression) {
    const std::string prefix = expression.substr(0, expression.find('\n'));
    nq::host::ScriptHost engine;
    const auto result =
        engine.Run("var thisComp = {layer: function(name) { return name; }};\n" + prefix + "\nnullLayer;");
    EXPECT_TRUE(result.ok) << result.error << "\n" << prefix;
    return result.value;
}

TEST(NullLinkExpressions, HostileNamesStayInsideTheStringLiteral) {
    const std::vector<std::string> names = {
        "Mirvo Transform Null",    "quote \" inside",           "\"); app.quit(); (\"",     "back\\slash\\",
        "line\nfeed\r\nand tab\t", "line\xE2\x80\xA8separator", "ends with a backslash \\", "invalid \xC3 utf-8",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const NullLinkExpressions e = MakeNullLinkExpressions(name, SomeValues());
        for (const std::string* text :
             {&e.anchor, &e.translation, &e.rotationX, &e.rotationY, &e.rotationZ, &e.scaleX, &e.scaleY, &e.scaleZ}) {
            // The name sits on the first line, whatever it holds.
            ASSERT_EQ(text->rfind("nullLayer = thisComp.layer(\"", 0), 0u);
            EXPECT_EQ(text->substr(0, text->find('\n')).back(), ';');
        }
        const std::string seen = NameSeenByTheEngine(e.anchor);
        if (name.find('\xC3') == std::string::npos) {
            EXPECT_EQ(seen, name);
        } else {
            EXPECT_EQ(seen, "invalid \xEF\xBF\xBD utf-8");  // the stray byte as U+FFFD
        }
    }
}

TEST(NullLinkExpressions, NumbersAreWrittenInTheirShortestExactForm) {
    const NullLinkExpressions e = MakeNullLinkExpressions("N", SomeValues());
    EXPECT_EQ(e.anchor, "nullLayer = thisComp.layer(\"N\");\nvalue + nullLayer.transform.anchorPoint - [960, 540, 0];");
    EXPECT_NE(e.translation.find("value + [pos[0] - 0.1, pos[1] - -3, pos[2] - 1e+21] - anchorOffset;"),
              std::string::npos)
        << e.translation;
    EXPECT_NE(e.rotationX.find("\nrelValue = value - 45;\n"), std::string::npos);
    EXPECT_NE(e.rotationY.find("\nrelValue = value - 0.5;\n"), std::string::npos);
    EXPECT_NE(e.rotationZ.find("\nrelValue = value - -90;\n"), std::string::npos);
    // Every number reads back as the value it came from.
    NullLinkValues odd;
    odd.anchor = {1.0 / 3.0, 0.1 + 0.2, -0.0};
    const NullLinkExpressions o = MakeNullLinkExpressions("N", odd);
    const std::string vector = o.anchor.substr(o.anchor.find('[') + 1);
    EXPECT_EQ(std::stod(vector), 1.0 / 3.0);
    EXPECT_EQ(std::stod(vector.substr(vector.find(", ") + 2)), 0.1 + 0.2);
}

TEST(NullLinkExpressions, NumbersWithoutAnExpressionFormFailByName) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        NullLinkValues values = SomeValues();
        values.rotation.y = bad;
        try {
            MakeNullLinkExpressions("N", values);
            ADD_FAILURE() << "no failure for " << bad;
        } catch (const nq::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("Y rotation"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
