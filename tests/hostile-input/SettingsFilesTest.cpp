// Damaged settings files of every kind: each is kept out of the sections,
// reported with its path, left byte for byte as it was, and never stops the
// load of the other sections.

#include "NestedJson.h"
#include "SettingsFolderFixture.h"

#include <PluginBase/Misc/PersistentJsonData.h>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Tests that settings loading from the fixture's folder sets aside every damaged, oversized or
// non-regular file, reports each with its path and a reason, and leaves it untouched, while a
// readable file still becomes a section. Each test writes files through the fixture's Write,
// builds a PersistentJsonData in an inner scope so that its destruction runs the save, and then
// compares the folder's contents with Read. Reports given to mReporter are collected in mReports.
// GetPluginName is defined here with a fixed name for the linked code under test.
const char* GetPluginName() {
    return "Mirvo";
}

namespace {

namespace fs = std::filesystem;
using nq::test::Repeated;

// Builds on the folder fixture: the folder is made only when the base has not skipped the test,
// and TearDown first gives locked.json back its owner rights so the base teardown can remove it
// after the permission test.
class HostileSettingsTest : public nq::test::SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        fs::create_directories(mFolder);
    }

    void TearDown() override {
        std::error_code ignored;
        // The error code is ignored because locked.json exists only in the permission tests.
        fs::permissions(mFolder / "locked.json", fs::perms::owner_all, ignored);
        SettingsFolderTest::TearDown();
    }
};

struct DamagedFile {
    const char* name;
    std::string text;
    // Matched as a substring of the reported error, not the whole text.
    const char* reason;  // part of the reported reason
};

TEST_F(HostileSettingsTest, EveryDamagedFileIsReportedSkippedAndKept) {
    // The "at byte" positions count from 1 and point at the bracket that opens level 513: for
    // deep-arrays the prefix is 6 bytes, so the 512th '[' is at index 6 + 511 = 517, which is byte
    // 518; five-byte "{\"a\":" steps give 512 × 5 + 1 = 2561.
    const DamagedFile files[] = {
        {"huge-number.json", R"({"scale": 1e400})", "number overflow"},
        {"huge-negative.json", R"([-1e999])", "number overflow"},
        {"bad-utf8.json", "{\"name\": \"\xC0\xAF\"}", "parse_error"},
        {"surrogate.json", R"({"name": "\ud800"})", "parse_error"},
        {"truncated.json", R"({"scale": 1.5, "list": [1, 2)", "parse_error"},
        {"only-bom.json", "\xEF\xBB\xBF", "parse_error"},
        {"nan.json", R"({"scale": NaN})", "parse_error"},
        {"comment.json", "// settings\n{}", "parse_error"},
        {"empty.json", "", "parse_error"},
        // Nested past the limit: refused at the 513th level's bracket, so
        // neither loading nor the save at setdown recurses through it.
        {"deep-arrays.json", "{\"a\": " + std::string(200000, '[') + std::string(200000, ']') + "}",
         "JSON nested deeper than 512 levels of arrays and objects (at byte 518)"},
        {"deep-objects.json", Repeated("{\"a\":", 200000) + "1" + std::string(200000, '}'),
         "of arrays and objects (at byte 2561)"},
        {"deep-unclosed.json", Repeated("{\"a\":", 200000), "(at byte 2561)"},
        {"deep-closed.json", Repeated("[", 513) + "1" + Repeated("]", 513), "(at byte 513)"},
    };
    for (const DamagedFile& f : files) {
        Write(f.name, f.text);
    }
    // A directory with something inside it, which must be reported as not a regular file and still
    // be there afterwards.
    fs::create_directories(mFolder / "folder.json" / "inner");
#if !defined(_WIN32)
    // Links and pipes are made by programs with rights Windows does not give
    // every user; they are Linux cases here.
    fs::create_symlink(mFolder / "missing-target", mFolder / "dangling.json");
    // Opening a FIFO for reading blocks until a writer appears, so the expected reason shows that
    // it is refused before it is opened.
    ASSERT_EQ(mkfifo((mFolder / "pipe.json").c_str(), 0600), 0);
#endif
    // Valid JSON that is 17 MiB + 2 bytes long, so only the 16 MiB size limit can reject it.
    Write("oversized.json", "[" + std::string(17u << 20, ' ') + "]");
    // The only readable file, so "good", the name without .json, is the only section.
    Write("good.json", R"({"scale": 2})");

    std::vector<std::pair<std::string, std::string>> expected;
    for (const DamagedFile& f : files) {
        expected.emplace_back(f.name, f.reason);
    }
    expected.emplace_back("folder.json", "it is not a regular file");
#if !defined(_WIN32)
    expected.emplace_back("dangling.json", "it cannot be examined: No such file or directory");
    expected.emplace_back("pipe.json", "it is not a regular file");
#endif
    expected.emplace_back("oversized.json", "more than the 16777216 bytes a settings file may hold");

    {
        nq::PersistentJsonData data(mReporter);
        EXPECT_EQ(data.GetSectionNames(), std::vector<std::string>{"good"});
        const auto unreadable = data.GetUnreadableFiles();
        // Equal counts mean that nothing outside the expected list, such as good.json, was
        // reported.
        EXPECT_EQ(unreadable.size(), expected.size());
        for (const auto& [name, reason] : expected) {
            const auto found = std::find_if(unreadable.begin(), unreadable.end(),
                                            [&, &name = name](const auto& file) { return file.mPath == mFolder / name; });
            ASSERT_NE(found, unreadable.end()) << name << " was not reported";
            EXPECT_NE(found->mError.find(reason), std::string::npos) << name << ": " << found->mError;
        }
        // A section of a damaged file that is touched in memory is still not
        // written over at save.
        data.WithSection("huge-number", [](nlohmann::json& value) { value = 1; });
    }
    // Checked after the data object is destroyed, so each damaged file survived the save byte for
    // byte.
    for (const DamagedFile& f : files) {
        EXPECT_EQ(Read(f.name), f.text) << f.name;
    }
    EXPECT_TRUE(fs::is_directory(mFolder / "folder.json" / "inner"));
#if !defined(_WIN32)
    EXPECT_TRUE(fs::is_symlink(mFolder / "dangling.json"));
    EXPECT_FALSE(fs::exists(mFolder / "missing-target"));
    EXPECT_TRUE(fs::is_fifo(mFolder / "pipe.json"));
#endif
    EXPECT_EQ(fs::file_size(mFolder / "oversized.json"), (17u << 20) + 2);
    // The good file is written back at save with four-space indentation.
    EXPECT_EQ(Read("good.json"), "{\n    \"scale\": 2\n}");
    // The only report comes from touching the huge-number section; untouched damaged files add
    // none.
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_NE(mReports[0].find("huge-number.json could not be read at start-up"), std::string::npos) << mReports[0];
}

// Exactly 512 levels is the deepest nesting accepted, and it loads with no report and survives the
// save.
TEST_F(HostileSettingsTest, SectionNestedToTheLimitIsLoadedAndSavedBack) {
    // 512 levels: the section object and 511 arrays.
    const std::string text = "{\"a\": " + Repeated("[", 511) + "true" + Repeated("]", 511) + "}";
    Write("limit.json", text);
    {
        nq::PersistentJsonData data(mReporter);
        EXPECT_EQ(data.GetSectionNames(), std::vector<std::string>{"limit"});
        EXPECT_TRUE(data.GetUnreadableFiles().empty());
    }
    EXPECT_TRUE(mReports.empty());
    const std::string saved = Read("limit.json");
    // Inequality proves that the file really was rewritten rather than left alone.
    EXPECT_NE(saved, text);  // written back with indentation
    EXPECT_EQ(nlohmann::json::parse(saved), nlohmann::json::parse(text));
}

#if defined(_WIN32)
// Share mode 0 refuses every other open of the file while the handle is held, and the handle is
// closed only after the data object, and so its save, is gone.
TEST_F(HostileSettingsTest, FileHeldByAnotherProgramIsReportedWithTheSystemsReason) {
    Write("locked.json", R"({"a": 1})");
    {
        // Open without sharing, as an editor holding the file would.
        const HANDLE held = CreateFileW((mFolder / "locked.json").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        {
            nq::PersistentJsonData data(mReporter);
            const auto unreadable = data.GetUnreadableFiles();
            ASSERT_EQ(unreadable.size(), 1u);
            EXPECT_EQ(unreadable[0].mPath, mFolder / "locked.json");
            EXPECT_EQ(unreadable[0].mError, "it cannot be opened for reading: Permission denied");
        }
        CloseHandle(held);
    }
    EXPECT_EQ(Read("locked.json"), R"({"a": 1})");
    // No report, because the section of the held file was never touched.
    EXPECT_TRUE(mReports.empty());
}
#else
TEST_F(HostileSettingsTest, UnreadableFileIsReportedWithTheSystemsReason) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    Write("locked.json", R"({"a": 1})");
    // Removes every permission, so opening the file fails with the system's error.
    fs::permissions(mFolder / "locked.json", fs::perms::none);
    {
        nq::PersistentJsonData data(mReporter);
        const auto unreadable = data.GetUnreadableFiles();
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0].mError, "it cannot be opened for reading: Permission denied");
    }
    // Rights are restored so that Read can open the file to check it.
    fs::permissions(mFolder / "locked.json", fs::perms::owner_all);
    EXPECT_EQ(Read("locked.json"), R"({"a": 1})");
}
#endif

}  // namespace
