// Files opened by a user's path whose name lies outside ASCII: in Latin-1
// (what the ANSI code page of a western Windows holds), outside it, outside
// the Basic Multilingual Plane (a surrogate pair in UTF-16) and in a folder
// so named. The OBJ model's cache entry opens each by its UTF-16 path, C
// streams open each, and the path conversions keep every name. On Windows a
// path handed to the system as narrow text is read in the ANSI code page, so
// these names do not open that way; on POSIX the names are UTF-8 bytes.

#include "CacheableObj.h"

#include <PluginBase/FileOpen.h>
#include <PluginBase/UtfText.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

struct WideName {
    const char* label;
    std::u16string relative;  // below the test's folder, '/' between parts
};

const WideName kWideNames[] = {
    {"ASCII", u"plain.obj"},
    {"Latin-1", u"caf\u00e9.obj"},
    {"CJK", u"\u6a21\u578b.obj"},
    {"outside the BMP", u"\U0001D510odel \U0001F600.obj"},
    {"in a folder outside ASCII", u"d\u00e9j\u00e0 \u6a21\u578b/\u00fcber.obj"},
};

// The test's own folder, in ASCII, emptied: every name outside ASCII is one
// the cases make.
fs::path FreshFolder() {
    const char* root = std::getenv("NQ_TEST_OUTPUT_DIR");
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const fs::path folder = fs::path(root != nullptr ? fs::path(root) : fs::temp_directory_path()) /
                            (std::string(test->test_suite_name()) + "." + test->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The case's path as the host hands it over: the folder's UTF-16 text and
// the case's name, '/' turned into the platform's separator.
std::u16string HostPath(const fs::path& folder, const WideName& name) {
    std::u16string path = folder.u16string();
    path += static_cast<char16_t>(fs::path::preferred_separator);
    for (const char16_t c : name.relative) {
        path += c == u'/' ? static_cast<char16_t>(fs::path::preferred_separator) : c;
    }
    return path;
}

// Written through the standard library's own UTF-16 path (not the helpers
// under test), then found again by listing its folder: the file exists under
// exactly this UTF-16 name, not under a name mangled by some code page.
void WriteByStandardPath(const std::u16string& path, const std::string& contents) {
    const fs::path target(path);
    fs::create_directories(target.parent_path());
    {
        std::ofstream file(target, std::ios::binary | std::ios::trunc);
        ASSERT_TRUE(file.is_open()) << nq::ToUtf8(path);
        file << contents;
    }
    std::vector<std::u16string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path())) {
        names.push_back(entry.path().filename().u16string());
    }
    ASSERT_THAT(names, testing::Contains(target.filename().u16string())) << nq::ToUtf8(path);
}

// A triangle whose third vertex carries the case's number, so that a file
// of another case read by mistake shows.
std::string TriangleNumbered(size_t number) {
    return "v 0 0 0\nv 1 0 0\nv 0 1 " + std::to_string(number + 1) + "\nf 1 2 3\n";
}

TEST(WidePathTest, TheModelOpensByItsUtf16Path) {
    const fs::path folder = FreshFolder();
    for (size_t i = 0; i < std::size(kWideNames); ++i) {
        const WideName& name = kWideNames[i];
        SCOPED_TRACE(name.label);
        const std::u16string path = HostPath(folder, name);
        WriteByStandardPath(path, TriangleNumbered(i));
        const CacheableObj entry{CacheableObj::Options(path)};
        EXPECT_EQ(entry.GetError(), "");
        EXPECT_EQ(entry.GetOptions().mPath, path);
        // Every name is tried, also after one has failed.
        if (!entry.HasModel() || entry.GetMesh().positions.size() != 3u) {
            ADD_FAILURE() << "no triangle from " << nq::ToUtf8(path);
            continue;
        }
        EXPECT_EQ(entry.GetMesh().positions[2].z, static_cast<float>(i + 1));
    }
}

// A missing file of such a name is refused naming it in UTF-8, as it was
// given.
TEST(WidePathTest, AMissingModelIsNamedInUtf8) {
    const fs::path folder = FreshFolder();
    for (const WideName& name : kWideNames) {
        SCOPED_TRACE(name.label);
        const std::u16string path = HostPath(folder, name);
        const CacheableObj entry{CacheableObj::Options(path)};
        EXPECT_FALSE(entry.HasModel());
        EXPECT_THAT(entry.GetError(), HasSubstr("Failed to open the file."));
        EXPECT_THAT(entry.GetError(), HasSubstr("\"" + nq::ToUtf8(path) + "\""));
    }
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using OwnedFile = std::unique_ptr<std::FILE, FileCloser>;

std::string ReadAll(std::FILE* file) {
    std::string text;
    char buffer[256];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, count);
    }
    return text;
}

// C streams (what libpng and the like read through) open such names for
// reading and make them for writing.
TEST(WidePathTest, CStreamsOpenAndMakeTheseNames) {
    const fs::path folder = FreshFolder();
    for (const WideName& name : kWideNames) {
        SCOPED_TRACE(name.label);
        const std::u16string path = HostPath(folder, name);
        const std::string contents = "bytes of " + std::string(name.label);
        WriteByStandardPath(path, contents);
        {
            const OwnedFile file(nq::OpenCFile(nq::PathFromUtf16(path), "rb"));
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(ReadAll(file.get()), contents);
        }
        const std::u16string made = path + u".copy";
        {
            const OwnedFile file(nq::OpenCFile(nq::PathFromUtf16(made), "wb"));
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(contents.data(), 1, contents.size(), file.get()), contents.size());
        }
        std::ifstream check{fs::path(made), std::ios::binary};
        ASSERT_TRUE(check.is_open());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(check), {}), contents);
    }
    const OwnedFile missing(nq::OpenCFile(nq::PathFromUtf16(HostPath(folder, {"missing", u"n\u00e9ant.png"})), "rb"));
    EXPECT_EQ(missing, nullptr);
}

// The conversions agree with the standard library's own UTF-16 path and
// with each other, and give the UTF-8 text back.
TEST(WidePathTest, ConversionsKeepEveryName) {
    for (const WideName& name : kWideNames) {
        SCOPED_TRACE(name.label);
        const fs::path fromUtf16 = nq::PathFromUtf16(name.relative);
        EXPECT_EQ(fromUtf16, fs::path(name.relative));
        EXPECT_EQ(fromUtf16.u16string(), name.relative);
        const std::string utf8 = nq::ToUtf8(name.relative);
        EXPECT_EQ(nq::PathFromUtf8(utf8), fromUtf16);
        EXPECT_EQ(nq::PathToUtf8(nq::PathFromUtf8(utf8)), utf8);
    }
}

}  // namespace
