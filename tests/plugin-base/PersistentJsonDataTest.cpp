/*
 * Tests PersistentJsonData, which keeps one JSON section per file in the plug-in's persistent data
 * folder. Constructing it creates the folder and loads every file whose extension is exactly
 * .json. WithSection hands a section to a callback, making an empty object if the section is new,
 * and the sections are written back when the object is destroyed. The fixture from
 * SettingsFolderFixture supplies mRoot, mFolder, Write, Read, mReporter and the collected
 * mReports. Files that cannot be loaded appear in GetUnreadableFiles and are never overwritten,
 * while failures during saving go to the reporter. GetPersistentDataFolder builds the folder path
 * from the user's configuration or application data location, the name from GetPluginName and a
 * suffix.
 */
#include "ExpectThrow.h"
#include "SettingsFolderFixture.h"
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/PersistentJsonData.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Defined here for the code under test. The last folder component is this name followed by the
// suffix passed to GetPersistentDataFolder.
const char* GetPluginName() {
    return "Mirvo";
}

namespace {

namespace fs = std::filesystem;

class PersistentJsonDataTest : public nq::test::SettingsFolderTest {
protected:
    // Returns a copy of the section by returning it from the callback, which relies on WithSection
    // passing the callback's result back. Calling it also creates the section if it is absent.
    nlohmann::json Value(nq::PersistentJsonData& data, std::string_view name) {
        return data.WithSection(name, [](nlohmann::json& value) { return value; });
    }

    // Takes the vector by value so it can sort the copy and return it; the tests do not rely on
    // the order GetSectionNames produces.
    static std::vector<std::string> Sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
};

#if defined(_WIN32)
TEST_F(PersistentJsonDataTest, FolderIsInTheUsersApplicationDataFolder) {
    // The shell's answer, against the folder the environment names.
    EXPECT_EQ(nq::GetPersistentDataFolder("AE"), mFolder);
    // Changing the suffix changes only the last path component.
    EXPECT_EQ(nq::GetPersistentDataFolder("XY"), mRoot / "quorvane" / "Plugins" / "MirvoXY");
}
#else
TEST_F(PersistentJsonDataTest, FolderFollowsTheUserConfigurationFolder) {
    EXPECT_EQ(nq::GetPersistentDataFolder("AE"), mFolder);

    // A relative XDG_CONFIG_HOME does not count; HOME/.config is used.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    // HOME points into the test root, so the fallback folder stays inside the temporary tree.
    setenv("HOME", mRoot.c_str(), 1);
    EXPECT_EQ(nq::GetPersistentDataFolder("AE"), mRoot / ".config" / "quorvane" / "Plugins" / "MirvoAE");
    // With XDG_CONFIG_HOME unset, the same HOME-based fallback must apply.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(nq::GetPersistentDataFolder("XY"), mRoot / ".config" / "quorvane" / "Plugins" / "MirvoXY");

    // With neither variable set there is no folder to derive, so the call must throw.
    unsetenv("HOME");
    EXPECT_TRUE(nq::test::Throws([] { nq::GetPersistentDataFolder("AE"); },
                                 nq::test::TextPart("Failed to get the user's configuration directory")))
        << "without a configuration folder";
}
#endif

TEST_F(PersistentJsonDataTest, MissingFolderIsCreatedAndStartsEmpty) {
    // Nothing exists under the root yet, so the constructor itself must create the folder.
    ASSERT_FALSE(fs::exists(mRoot / "quorvane"));
    {
        nq::PersistentJsonData data(mReporter);
        EXPECT_TRUE(fs::is_directory(mFolder));
        EXPECT_TRUE(data.GetSectionNames().empty());
    }
    // Loading nothing and changing nothing must write no files at destruction and produce no
    // report.
    EXPECT_TRUE(fs::is_empty(mFolder));
    EXPECT_TRUE(mReports.empty());
}

TEST_F(PersistentJsonDataTest, LoadsOnlyFilesEndingInLowerCaseJson) {
    Write("a.json", R"({"x": 1})");
    Write("b.json", "[1, 2]");
    Write("c.txt", "{}");
    Write("d.JSON", "{}");
    Write("e.json.bak", "{}");
    Write(".json", "7");  // stem ".json", no extension
    // UTF-8 names as char8_t: a narrow path on Windows is in the ANSI code page.
    Write(u8"größe.json", R"("ü")");
    nq::PersistentJsonData data(mReporter);
    // d.JSON fails the case-sensitive extension test and e.json.bak ends in .bak, so only three
    // sections load; the UTF-8 name must come back unchanged.
    EXPECT_EQ(Sorted(data.GetSectionNames()), (std::vector<std::string>{"a", "b", "größe"}));
    EXPECT_EQ(Value(data, "a"), nlohmann::json({{"x", 1}}));
    EXPECT_EQ(Value(data, "b"), nlohmann::json({1, 2}));
    EXPECT_EQ(Value(data, "größe"), nlohmann::json("ü"));
    // Files that are not candidates are ignored rather than listed as unreadable.
    EXPECT_TRUE(data.GetUnreadableFiles().empty());
}

TEST_F(PersistentJsonDataTest, TextAfterTheFirstValueIsIgnored) {
    Write("a.json", "{\"k\": true} trailing words {");
    {
        nq::PersistentJsonData data(mReporter);
        EXPECT_EQ(Value(data, "a"), nlohmann::json({{"k", true}}));
    }
    // The save rewrites the file from the parsed value with four-space indentation, so the
    // trailing text is dropped even though nothing was changed.
    EXPECT_EQ(Read("a.json"), "{\n    \"k\": true\n}");
}

TEST_F(PersistentJsonDataTest, FolderNamedLikeASectionIsSkippedAndKept) {
    fs::create_directories(mFolder / "x.json");
    {
        nq::PersistentJsonData data(mReporter);
        EXPECT_TRUE(data.GetSectionNames().empty());
        const auto unreadable = data.GetUnreadableFiles();
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0].mPath, mFolder / "x.json");
        EXPECT_EQ(unreadable[0].mError, "it is not a regular file");
        // Writing to the section is allowed, but the directory standing in its file's place must
        // survive the save.
        data.WithSection("x", [](nlohmann::json& value) { value["new"] = 1; });
    }
    EXPECT_TRUE(fs::is_directory(mFolder / "x.json"));
}

// A damaged settings file must neither stop the plug-in nor be lost: it is
// not loaded, reported, and left byte for byte as it was.
TEST_F(PersistentJsonDataTest, MalformedFileIsSkippedAndKeptAsItWas) {
    const struct {
        const char* name;
        std::string_view text;
    } cases[] = {
        {"empty.json", ""},
        {"cut.json", "{\"a\": [1, 2"},
        {"words.json", "not json at all"},
        {"badutf8.json", "\"\xff\xfe\""},
        // Not "nul.json": NUL, whatever its extension, is a device on Windows.
        {"zerobyte.json", std::string_view("\0{}", 3)},
    };
    for (const auto& c : cases) {
        Write(c.name, c.text);
    }
    Write("good.json", R"({"kept": 1})");
    {
        nq::PersistentJsonData data(mReporter);
        EXPECT_EQ(data.GetSectionNames(), std::vector<std::string>{"good"});
        std::vector<std::string> unreadable;
        for (const auto& file : data.GetUnreadableFiles()) {
            unreadable.push_back(file.mPath.filename().string());
            // Every failure here comes from the JSON parser, so each message carries its
            // parse_error text.
            EXPECT_NE(file.mError.find("parse_error"), std::string::npos) << file.mError;
        }
        EXPECT_EQ(Sorted(unreadable),
                  Sorted({"empty.json", "cut.json", "words.json", "badutf8.json", "zerobyte.json"}));
        // Only good is changed; every unreadable file must still hold exactly the bytes written
        // above.
        data.WithSection("good", [](nlohmann::json& value) { value["added"] = 2; });
    }
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.name), c.text) << c.name;
    }
    // Object keys come out sorted, so "added" is written before "kept".
    EXPECT_EQ(Read("good.json"), "{\n    \"added\": 2,\n    \"kept\": 1\n}");
    // Skipping unreadable files while loading produces no report; reports are for failed saves.
    EXPECT_TRUE(mReports.empty());
}

TEST_F(PersistentJsonDataTest, SectionOfAnUnreadableFileIsNotWrittenOverButReported) {
    Write("cut.json", "{\"a\":");
    {
        nq::PersistentJsonData data(mReporter);
        // cut was never loaded, so WithSection starts it fresh. Saving it would destroy the
        // damaged file, so the save is refused and reported instead.
        data.WithSection("cut", [](nlohmann::json& value) { value["new"] = true; });
    }
    EXPECT_EQ(Read("cut.json"), "{\"a\":");
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_NE(mReports[0].find("Section \"cut\" was not saved"), std::string::npos) << mReports[0];
}

TEST_F(PersistentJsonDataTest, SavesWithFourSpacesNoFinalNewlineAndLeavesOtherFiles) {
    Write("a.json", R"({"b":[1,2],"a":"x"})");
    Write("stale.txt", "keep me");
    {
        nq::PersistentJsonData data(mReporter);
        // A stale section file written after loading belongs to no section.
        Write("x.json", "{ \"stale\" : 1 }");
        data.WithSection("b", [](nlohmann::json& value) { value["name"] = "größe"; });
    }
    // Keys are sorted and arrays are spread one element per line with nested four-space
    // indentation.
    EXPECT_EQ(Read("a.json"), "{\n    \"a\": \"x\",\n    \"b\": [\n        1,\n        2\n    ]\n}");
    EXPECT_EQ(Read("b.json"), "{\n    \"name\": \"größe\"\n}");
    // x.json appeared after loading and belongs to no section, so it is not rewritten.
    EXPECT_EQ(Read("x.json"), "{ \"stale\" : 1 }");
    EXPECT_EQ(Read("stale.txt"), "keep me");
    EXPECT_TRUE(mReports.empty());
}

TEST_F(PersistentJsonDataTest, SaveRecreatesARemovedFolder) {
    Write("a.json", "[]");
    {
        nq::PersistentJsonData data(mReporter);
        // The whole tree is removed while the object is alive; the save at destruction must
        // recreate the folders.
        fs::remove_all(mRoot / "quorvane");
    }
    EXPECT_EQ(Read("a.json"), "[]");
}

TEST_F(PersistentJsonDataTest, ReloadReplacesAllSections) {
    Write("a.json", "1");
    nq::PersistentJsonData data(mReporter);
    data.WithSection("made", [](nlohmann::json&) {});
    fs::remove(mFolder / "a.json");
    Write("b.json", "2");
    // LoadSections discards what is in memory, including the unsaved section "made", and reads the
    // folder again.
    data.LoadSections();
    EXPECT_EQ(data.GetSectionNames(), std::vector<std::string>{"b"});
    EXPECT_FALSE(data.HasSection("made"));
}

TEST_F(PersistentJsonDataTest, ValueThatCannotBeSerialisedKeepsTheOldFile) {
    Write("a.json", R"({"old": 1})");
    {
        nq::PersistentJsonData data(mReporter);
        // A string holding an invalid UTF-8 byte cannot be serialised, so the old file must stay
        // and the failure must be reported.
        data.WithSection("a", [](nlohmann::json& value) { value["bad"] = std::string("\xff"); });
    }
    EXPECT_EQ(Read("a.json"), R"({"old": 1})");
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_NE(mReports[0].find("invalid UTF-8"), std::string::npos) << mReports[0];
}

TEST_F(PersistentJsonDataTest, FileThatCannotBeOpenedForWritingIsReported) {
    {
        nq::PersistentJsonData data(mReporter);
        data.WithSection("s", [](nlohmann::json& value) { value = 1; });
        // The directory is created after the section exists, so opening s.json for writing fails
        // at destruction.
        fs::create_directories(mFolder / "s.json");
    }
    ASSERT_EQ(mReports.size(), 1u);
    EXPECT_NE(mReports[0].find("with message \"Failed to open file for writing: " + (mFolder / "s.json").string() +
                               "\""),
              std::string::npos)
        << mReports[0];
}

TEST_F(PersistentJsonDataTest, SectionNamesThatAreNoFileNamesAreRefused) {
    nq::PersistentJsonData data(mReporter);
    // Each name would escape the folder, name a directory, or contain a separator or a NUL byte;
    // each must throw before any section is made.
    for (std::string_view name : {std::string_view(""), std::string_view("."), std::string_view(".."),
                                  std::string_view("../escape"), std::string_view("a/b"), std::string_view("a\\b"),
                                  std::string_view("a\0b", 3)}) {
        EXPECT_THROW(data.WithSection(name, [](nlohmann::json&) {}), nq::Exception) << name;
    }
    EXPECT_TRUE(data.GetSectionNames().empty());
}

TEST_F(PersistentJsonDataTest, NewSectionStartsAsAnEmptyObjectAndIsSaved) {
    {
        nq::PersistentJsonData data(mReporter);
        EXPECT_EQ(Value(data, "fresh"), nlohmann::json::object());
        EXPECT_TRUE(data.HasSection("fresh"));
    }
    // A new, unchanged section is saved as an empty object with no final newline.
    EXPECT_EQ(Read("fresh.json"), "{}");
}

}  // namespace
