// The plug-in base's host services: composition size, downsampling,
// messages, undo groups, progress, the colour picker and the text dialog,
// and opening documents with the system.

#include "HostMessageCuts.h"
#include "ProjectFixture.h"

#include <PluginBase/AE/TextDialogScriptAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/ShellOpen.h>

#include <AE_AppSuite.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;

using HostServicesTest = ProjectTest;

// The values come from the in-data that Call builds. Width and height are 1920 by 1080,
// downsample_x {1, 2} gives 0.5 and downsample_y {1, 4} gives 0.25, so each factor is numerator
// over denominator.
TEST_F(HostServicesTest, CompositionSizeAndDownsampling) {
    Call call(*this);
    nq::PluginBase& plugin = *nq::GetPlugin();
    const auto size = plugin.GetCompSize();
    EXPECT_EQ(size.width, 1920);
    EXPECT_EQ(size.height, 1080);
    const auto downsample = plugin.GetDownsample();
    EXPECT_FLOAT_EQ(downsample.x, 0.5f);
    EXPECT_FLOAT_EQ(downsample.y, 0.25f);
}

// A 300-byte message is cut to 255 bytes. A later message in the same call leaves the first one in
// place, and the error-display out flag stays clear.
TEST_F(HostServicesTest, ReturnMessageKeepsTheFirstAndIsNoErrorReport) {
    Call call(*this);
    nq::PluginBase& plugin = *nq::GetPlugin();
    plugin.SetReturnMessage(std::string(300, 'x'));
    EXPECT_EQ(std::string(call.Out().return_msg), std::string(255, 'x'));
    plugin.SetReturnMessage("second");
    EXPECT_EQ(std::string(call.Out().return_msg), std::string(255, 'x'));
    EXPECT_EQ(call.Out().out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
}

// Cut as the error report cuts: at most 255 bytes, never ending inside a
// UTF-8 character.
TEST_F(HostServicesTest, ReturnMessageIsCutAtTheLastWholeCharacterOf255Bytes) {
    // Each case runs in a fresh Call, because a message already set in a call would keep the next
    // one out.
    for (const nq::test::HostMessageCut& cut : nq::test::HostMessageCuts()) {
        SCOPED_TRACE(cut.name);
        Call call(*this);
        nq::GetPlugin()->SetReturnMessage(cut.message);
        EXPECT_EQ(std::string(call.Out().return_msg), cut.shown);
        // The byte right after the expected text must be zero, so the cut string ends exactly
        // where the shown part ends.
        EXPECT_EQ(call.Out().return_msg[cut.shown.size()], 0);
    }
}

TEST_F(HostServicesTest, UndoGroupsThroughTheHost) {
    {
        Call call(*this);
        nq::PluginBase& plugin = *nq::GetPlugin();
        plugin.StartUndoGroup("Reset Parameters");
        plugin.EndUndoGroup();
    }
    // The model records the group only after the Call scope has closed, and closed shows that
    // EndUndoGroup reached the host.
    ASSERT_EQ(mModel.UndoGroups().size(), 1u);
    EXPECT_EQ(mModel.UndoGroups()[0].name, "Reset Parameters");
    EXPECT_TRUE(mModel.UndoGroups()[0].closed);
}

// The progress callback is a plain function pointer with no user data, so it records into a global
// that the test clears first.
std::vector<std::pair<A_long, A_long>> gProgress;

PF_Err RecordProgress(PF_ProgPtr, A_long current, A_long total) {
    gProgress.emplace_back(current, total);
    // The last step answers cancel, so the test can check that ReportProgress hands back the
    // host's answer unchanged.
    return current == total ? PF_Interrupt_CANCEL : PF_Err_NONE;
}

TEST_F(HostServicesTest, ProgressAnswerIsPassedOnUnchanged) {
    gProgress.clear();
    Call call(*this);
    // The callback goes into the running call's in-data after Call is built, which is where
    // ReportProgress reads it.
    call.In().inter.progress = RecordProgress;
    nq::PluginBase& plugin = *nq::GetPlugin();
    EXPECT_EQ(plugin.ReportProgress(1, 4), PF_Err_NONE);
    EXPECT_EQ(plugin.ReportProgress(4, 4), PF_Interrupt_CANCEL);
    EXPECT_EQ(gProgress, (std::vector<std::pair<A_long, A_long>>{{1, 4}, {4, 4}}));
}

TEST_F(HostServicesTest, ColorPickerPicksOrKeepsTheColourOnCancel) {
    Call call(*this);
    nq::PluginBase& plugin = *nq::GetPlugin();
    PF_PixelFloat picked{};
    picked.alpha = 1.0f;
    picked.red = 0.25f;
    picked.green = 0.5f;
    picked.blue = 0.75f;
    // Each queued pick answers one dialog. PF_PixelFloat is filled alpha first, but the result
    // vec4 is red, green, blue, alpha: (0.25, 0.5, 0.75, 1.0).
    mModel.QueueColorPick(picked);
    const glm::vec4 initial(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(plugin.ColorPickerDialog(initial, "Wire Color"), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(plugin.ColorPickerDialog(initial, "Wire Color"), initial);  // nothing queued: cancelled
    EXPECT_EQ(mModel.ColorPickerTitles(), (std::vector<std::string>{"Wire Color", "Wire Color"}));

    // With the host call made to fail with 513, the dialog throws the wrapper's function name, its
    // message and the host code.
    mHost.Calls().FailCall("PF_AppColorPickerDialog", 513);
    EXPECT_TRUE(nq::test::Throws([&] { plugin.ColorPickerDialog(initial, "Wire Color"); },
                                 nq::test::InFunction("nq::PluginBaseAE::ColorPickerDialog",
                                                      "Failed to show a color picker dialog.", 513)));
    // After the injected failure is cleared, the counts show that each of the three dialogs, the
    // failed one included, acquired and released the app suite once.
    mHost.Calls().ClearAll();
    const auto counts = mHost.Suites().GetCounts(kPFAppSuite, kPFAppSuiteVersion1);
    EXPECT_EQ(counts.acquired, 3);
    EXPECT_EQ(counts.released, 3);
}

TEST_F(HostServicesTest, TextDialogShowsQuotesAndLineBreaksLiterally) {
    // The text and title hold quotes, backslashes and line breaks. The window must show them byte
    // for byte, so the escaping inside the script is undone exactly once.
    const std::string text = "Model \"a.obj\"\nline two\\ end";
    const std::string title = "About \"Mirvo\"\\\n";
    {
        Call call(*this);
        nq::GetPlugin()->ShowTextDialog(text, title);
    }
    const auto& shown = mModel.Scripts().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "window");
    EXPECT_EQ(shown[0].title, title);
    EXPECT_EQ(shown[0].texts, (std::vector<std::string>{text, "OK"}));
    // The script result handle is freed after the dialog runs.
    EXPECT_EQ(mModel.LiveMemHandles(), 0);
}

// The title tries to close the literal. The script host still sees one window whose title is the
// whole string, so the escape kept it inside the literal.
TEST_F(HostServicesTest, TextDialogTitleCannotBreakOutOfItsString) {
    // A title that would close the literal and run its own statement.
    const std::string title = "x\", undefined); alert(\"injected\"); (\"";
    {
        Call call(*this);
        nq::GetPlugin()->ShowTextDialog("text", title);
    }
    const auto& shown = mModel.Scripts().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "window");
    EXPECT_EQ(shown[0].title, title);
}

TEST_F(HostServicesTest, TextDialogDoesNothingWithoutScripting) {
    // When scripting is unavailable, ShowTextDialog returns without throwing and runs no script at
    // all.
    mModel.Scripts().SetAvailable(false);
    {
        Call call(*this);
        nq::GetPlugin()->ShowTextDialog("text", "title");
    }
    EXPECT_TRUE(mModel.Scripts().Programs().empty());
    EXPECT_EQ(mHost.Calls().Count("AEGP_ExecuteScript"), 0);
}

TEST(TextDialogScript, LinesAsTheHostRunsThem) {
    EXPECT_EQ(nq::MakeTextDialogScript("a \"b\"\n", "T"),
              "var w = new Window(\"dialog\", \"T\", undefined, { resizeable : true })\n"
              "w.orientation = \"column\"\n"
              "var h = w.add('edittext {properties: {multiline: true, readonly: true}}')\n"
              "h.minimumSize = [ 600, 400 ]\n"
              "h.alignment = [ \"fill\", \"fill\" ]\n"
              "h.text = \"a \\\"b\\\"\\n\"\n"
              "w.add(\"button\", undefined, \"OK\")\n"
              "w.layout.layout()\n"
              "\n"
              "// onResize needed on Mac OS X\n"
              "w.onResizing = w.onResize = function() { this.layout.resize(); }\n"
              "w.show()\n");
    // An empty text still produces a script, and the title is escaped the same way as the text.
    EXPECT_THAT(nq::MakeTextDialogScript("", "say \"hi\""), HasSubstr("new Window(\"dialog\", \"say \\\"hi\\\"\","));
}

TEST(ShellOpen, HandsTheTargetToTheInstalledOpener) {
    std::vector<std::string> opened;
    // SetShellOpenHandler returns the handler it replaces, and it is restored before the checks so
    // later tests get the opener they expect.
    const nq::ShellOpenHandler previous =
        nq::SetShellOpenHandler([&](const std::string& target) { opened.push_back(target); });
    nq::ShellOpen("https://example.com/a b?c=\"d\"&e;f");
    nq::ShellOpen("/tmp/manual \xC3\xA9.pdf");
    nq::SetShellOpenHandler(previous);
    // Spaces, quotes, ampersands, semicolons and multi-byte characters all reach the handler
    // unaltered.
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/a b?c=\"d\"&e;f", "/tmp/manual \xC3\xA9.pdf"}));
}

#if !defined(_WIN32)
// (On Windows the shell opens the target itself: tests/windows.)
TEST(ShellOpen, SystemOpenerGetsTheTargetAsOneArgument) {
    using Command = std::vector<std::string>;
    // ShellOpenCommand returns an argument vector, not a shell line, so shell syntax stays inside
    // the one argument.
    EXPECT_EQ(nq::ShellOpenCommand("https://example.com/?a=1&b=$(rm -rf ~);c"),
              (Command{"xdg-open", "https://example.com/?a=1&b=$(rm -rf ~);c"}));
    EXPECT_EQ(nq::ShellOpenCommand("/tmp/a b \"c\".pdf"), (Command{"xdg-open", "/tmp/a b \"c\".pdf"}));
    // A target that begins with a dash is prefixed with "./", so the opener cannot read it as an
    // option.
    EXPECT_EQ(nq::ShellOpenCommand("--help"), (Command{"xdg-open", "./--help"}));
}
#endif

}  // namespace
