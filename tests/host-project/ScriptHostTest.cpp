// The host's scripting stand-in: completion values, script errors as
// results (never crashes or C++ exceptions), dialog objects and answers.

#include <NqHost/ScriptHost.h>

#include <gtest/gtest.h>

namespace {

// Run reports the program's completion value as text, so the sum comes back as "3" and the chosen
// branch of the if statement as "yes".
TEST(ScriptHost, CompletionValueAsText) {
    nq::host::ScriptHost scripts;
    EXPECT_EQ(scripts.Run("1 + 2").value, "3");
    EXPECT_EQ(scripts.Run("if (true) { \"yes\" } else { \"no\" }").value, "yes");
    // A program that ends in a declaration has no completion value. It still succeeds, but its
    // value is empty, so an empty value alone does not mean failure.
    const auto undefinedResult = scripts.Run("var x = 1;");
    EXPECT_TRUE(undefinedResult.ok);
    EXPECT_EQ(undefinedResult.value, "");
}

TEST(ScriptHost, FaultsAreResultsNotCrashes) {
    nq::host::ScriptHost scripts;
    const auto syntax = scripts.Run("var = ;");
    EXPECT_FALSE(syntax.ok);
    EXPECT_NE(syntax.error.find("SyntaxError"), std::string::npos) << syntax.error;
    const auto thrown = scripts.Run("throw new Error('boom')");
    EXPECT_FALSE(thrown.ok);
    EXPECT_NE(thrown.error.find("boom"), std::string::npos) << thrown.error;
    // The argument's toString throws while openDialog converts it. That must come back as a failed
    // result, and no dialog may be recorded.
    const auto badCall = scripts.Run("File.openDialog({ toString: function() { throw new Error('inner'); } })");
    EXPECT_FALSE(badCall.ok);
    EXPECT_TRUE(scripts.Shown().empty());
}

TEST(ScriptHost, DialogsAreRecordedAndAnsweredInOrder) {
    nq::host::ScriptHost scripts;
    // Answers are queued before the Run that consumes them. show returns the queued number,
    // rendered as "2".
    scripts.QueueWindowAnswer(2);
    const auto window = scripts.Run(
        "var w = new Window('dialog', 'Title'); var t = w.add('edittext'); t.text = 'body'; w.add('button', "
        "undefined, 'OK'); w.show()");
    EXPECT_EQ(window.value, "2");
    scripts.QueueOpenDialogAnswer("/a.obj");
    EXPECT_EQ(scripts.Run("File.openDialog('Pick', 'Obj:*.obj').fsName").value, "/a.obj");
    // Only one open-dialog answer was queued, so this second call gets none and returns null.
    EXPECT_EQ(scripts.Run("File.openDialog('Pick', 'Obj:*.obj') === null").value, "true");
    scripts.Run("alert('hello', 'Note')");
    // Shown lists every dialog in call order: the window, both open dialogs (the unanswered one at
    // index 2), then the alert.
    ASSERT_EQ(scripts.Shown().size(), 4u);
    EXPECT_EQ(scripts.Shown()[0].title, "Title");
    // Texts follow the order of the add calls: the edit text's body first, then the button's
    // label.
    EXPECT_EQ(scripts.Shown()[0].texts, (std::vector<std::string>{"body", "OK"}));
    EXPECT_EQ(scripts.Shown()[1].kind, "openDialog");
    EXPECT_EQ(scripts.Shown()[3].kind, "alert");
    EXPECT_EQ(scripts.Shown()[3].texts, (std::vector<std::string>{"hello"}));
}

TEST(ScriptHost, EachProgramRunsInAFreshEngine) {
    nq::host::ScriptHost scripts;
    // Globals must not carry over between Run calls on the same host.
    scripts.Run("var leaked = 5;");
    EXPECT_EQ(scripts.Run("typeof leaked").value, "undefined");
}

}  // namespace
