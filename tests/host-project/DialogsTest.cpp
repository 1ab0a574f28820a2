// The file-open dialog: its filter text and program checked text for text,
// and run in the host's scripting stand-in (OK, cancel, no scripting).

#include "ProjectFixture.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/AE/OpenFileDialogAE.h>
#include <PluginBase/Misc/OpenFileDialog.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <vector>

namespace {

using ::testing::HasSubstr;

// One filter, shared by the script-text tests and the dialog runs.
const std::vector<nq::OpenFileDialogFilter> kObjFilter{{"Obj Model", {"obj"}}};

TEST(OpenFileDialogScript, FilterText) {
    // Each filter becomes its name, a colon and its extensions as *.ext joined by semicolons;
    // filters are joined by commas, and no filters give empty text.
    EXPECT_EQ(nq::MakeOpenFileDialogFilterText(kObjFilter), "Obj Model:*.obj");
    EXPECT_EQ(nq::MakeOpenFileDialogFilterText({{"Images", {"png", "jpg"}}}), "Images:*.png;*.jpg");
    EXPECT_EQ(nq::MakeOpenFileDialogFilterText({{"Obj Model", {"obj"}}, {"Images", {"png", "jpg"}}}),
              "Obj Model:*.obj,Images:*.png;*.jpg");
    EXPECT_EQ(nq::MakeOpenFileDialogFilterText({}), "");
}

TEST(OpenFileDialogScript, ProgramText) {
    // The script yields an empty string on cancel and the chosen file's fsName otherwise, which is
    // how cancel and a choice are told apart.
    EXPECT_EQ(nq::MakeOpenFileDialogScript("Load Obj Model", kObjFilter),
              "var result = File.openDialog(\"Load Obj Model\", \"Obj Model:*.obj\")\n"
              "if (result == null) {\n"
              "    \"\"\n"
              "} else {\n"
              "    result.fsName\n"
              "}");
    EXPECT_THAT(nq::MakeOpenFileDialogScript("a\"b\\c\nd", {{"x\"y", {"z"}}}),
                HasSubstr("File.openDialog(\"a\\\"b\\\\c\\nd\", \"x\\\"y:*.z\")"));
}

class OpenFileDialogTest : public ProjectTest {
public:
    std::vector<std::filesystem::path> Open(const std::string& caption,
                                            const std::vector<nq::OpenFileDialogFilter>& filters) {
        std::vector<std::filesystem::path> chosen;
        // Call keeps a host call open around the dialog; the callback collects every path it is
        // given so the tests can count the calls.
        Call call(*this);
        nq::OpenFileDialog(caption, filters, [&](const std::filesystem::path& path) { chosen.push_back(path); });
        return chosen;
    }
};

TEST_F(OpenFileDialogTest, ChosenFileIsPassedOnce) {
    mModel.Scripts().QueueOpenDialogAnswer("/models/teapot \xC3\xA9.obj");
    const auto chosen = Open("Load Obj Model", kObjFilter);
    // The UTF-8 answer from the script must become the same path as its u8 literal.
    EXPECT_EQ(chosen, (std::vector<std::filesystem::path>{std::filesystem::path(u8"/models/teapot \u00e9.obj")}));
    const auto& shown = mModel.Scripts().Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "openDialog");
    EXPECT_EQ(shown[0].title, "Load Obj Model");
    EXPECT_EQ(shown[0].texts, (std::vector<std::string>{"Obj Model:*.obj"}));
    // No memory handles may remain allocated once the dialog has run.
    EXPECT_EQ(mModel.LiveMemHandles(), 0);
}

TEST_F(OpenFileDialogTest, CancelPassesAnEmptyPathOnce) {
    mModel.Scripts().QueueOpenDialogAnswer(std::nullopt);
    // Cancel still calls the callback exactly once, with an empty path.
    EXPECT_EQ(Open("Load Obj Model", kObjFilter), (std::vector<std::filesystem::path>{std::filesystem::path()}));
}

TEST_F(OpenFileDialogTest, CaptionAndFiltersCannotBreakOutOfTheirStrings) {
    const std::string caption = "\"); alert(\"injected\"); (\"\\";
    const std::vector<nq::OpenFileDialogFilter> filters{{"a\"b\n", {"o\\bj"}}};
    mModel.Scripts().QueueOpenDialogAnswer("/m.obj");
    EXPECT_EQ(Open(caption, filters), (std::vector<std::filesystem::path>{"/m.obj"}));
    const auto& shown = mModel.Scripts().Shown();
    ASSERT_EQ(shown.size(), 1u);  // no alert ran
    // The escaped literal reads back as the exact caption, with nothing added or lost.
    EXPECT_EQ(shown[0].title, caption);
    EXPECT_EQ(shown[0].texts, (std::vector<std::string>{"a\"b\n:*.o\\bj"}));
}

TEST_F(OpenFileDialogTest, FailsWithoutScripting) {
    mModel.Scripts().SetAvailable(false);
    bool called = false;
    Call call(*this);
    EXPECT_TRUE(nq::test::Throws(
        [&] { nq::OpenFileDialog("Load Obj Model", kObjFilter, [&](const std::filesystem::path&) { called = true; }); },
        "Failed to show the file open dialog because scripting is not available."));
    EXPECT_FALSE(called);
    EXPECT_EQ(mHost.Calls().Count("AEGP_ExecuteScript"), 0);
}

}  // namespace
