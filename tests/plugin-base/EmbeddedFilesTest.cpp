/*
 * Checks the embedded-file registries. This test binary defines its own
 * RegisterPluginEmbeddedTextFiles and RegisterPluginEmbeddedBinFiles, and the tests expect a
 * loader built with no arguments to hold exactly what they register. Text lookups must match names
 * byte for byte, and a later registration of a name replaces an earlier one. Binary lookups accept
 * either path separator and keep plug-in files and framework files in two maps, chosen by a flag
 * on Load. A missing name must throw a message that repeats the requested path, and an opened file
 * must stay readable after its loader is destroyed.
 */
#include "ExpectThrow.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Misc/TextFileLoader.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Texts as the effect stores them: NUL-terminated, registered without the NUL.
constexpr char kScript[] = "function pack(v) { return v; }";
// Registered under the lower-case spelling of kScript's name, so a lookup that folded case could
// not tell the two texts apart.
constexpr char kOtherCase[] = "lower case name";
// Two texts under one name. The lookup test expects kSecondVersion, so the later registration must
// replace the earlier one.
constexpr char kFirstVersion[] = "first";
constexpr char kSecondVersion[] = "second";

constexpr uint8_t kTable[] = {1, 2, 3, 4, 5};
// Registered under a framework logo's name. The logo test expects the real picture, so these two
// bytes must never be the ones returned.
constexpr uint8_t kShadow[] = {9, 9};

}  // namespace

// Lengths leave out the terminating NUL: for kFirstVersion, sizeof is 6 and the registered length
// is 5.
void RegisterPluginEmbeddedTextFiles(nq::TextFileLoader& loader) {
    loader.RegisterFile("Script/PackedParameters.js", kScript, sizeof(kScript) - 1);
    loader.RegisterFile("script/packedparameters.js", kOtherCase, sizeof(kOtherCase) - 1);
    loader.RegisterFile("Twice.txt", kFirstVersion, sizeof(kFirstVersion) - 1);
    loader.RegisterFile("Twice.txt", kSecondVersion, sizeof(kSecondVersion) - 1);
}

void RegisterPluginEmbeddedBinFiles(nq::BinFileLoader& loader) {
    // Registered with a backslash; the binary tests look it up with both separators.
    loader.RegisterPluginFile("Data\\Table.bin", kTable, sizeof(kTable));
    // Registered before the framework's own assets, so the framework's
    // registration of the same name wins.
    loader.RegisterFrameworkFile("Assets/LogoDark.png", kShadow, sizeof(kShadow));
}

namespace {

using nq::test::Throws;

// Reads the whole file as bytes. A file that cannot be opened yields an empty vector, which the
// logo test treats as a failure.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Most significant byte first, as PNG stores integers: the bytes 0, 0, 0, 180 give 180.
uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

TEST(TextFileLoader, OpensRegisteredNamesExactly) {
    const nq::TextFileLoader loader;
    const struct {
        const char* name;
        std::string_view text;
    } cases[] = {
        {"Script/PackedParameters.js", kScript},
        {"script/packedparameters.js", kOtherCase},
        {"Twice.txt", kSecondVersion},
    };
    for (const auto& c : cases) {
        const auto file = loader.Load(c.name);
        // ASSERT stops the test before a null result is dereferenced on the next line.
        ASSERT_TRUE(file) << c.name;
        EXPECT_EQ(file->GetText(), c.text) << c.name;
    }
    // The view points into the stored text; nothing is copied.
    EXPECT_EQ(loader.Load("Script/PackedParameters.js")->GetText().data(), kScript);
}

TEST(TextFileLoader, MissingNamesFailWithTheRequestedPath) {
    const nq::TextFileLoader loader;
    // Separators are not normalised, and case matters.
    for (const char* name : {"Script\\PackedParameters.js", "SCRIPT/PACKEDPARAMETERS.JS", "Script/PackedParameters",
                             "", "Missing.txt"}) {
        // The expected message quotes the name exactly as requested, so the empty name gives two
        // adjacent quotes.
        EXPECT_TRUE(Throws([&] { loader.Load(name); }, std::string("Failed to open text file \"") + name + "\""));
    }
}

TEST(TextFileLoader, OpenedFileOutlivesTheRegistry) {
    auto loader = std::make_unique<nq::TextFileLoader>();
    auto file = loader->Load("Script/PackedParameters.js");
    // The loader is destroyed before the text is read, so the file must not borrow from the
    // registry object; its view still points at kScript.
    loader.reset();
    EXPECT_EQ(file->GetText(), kScript);
}

TEST(BinFileLoader, NormalisesSeparatorsAndKeepsTheMapsApart) {
    const nq::BinFileLoader loader;
    const struct {
        const char* name;
        bool framework;
        const uint8_t* data;
        uint32_t size;
    } cases[] = {
        {"Data\\Table.bin", false, kTable, sizeof(kTable)},
        {"Data/Table.bin", false, kTable, sizeof(kTable)},
    };
    for (const auto& c : cases) {
        const auto file = loader.Load(c.name, c.framework);
        // Compared by address: both spellings must resolve to the very bytes of kTable, not to a
        // copy.
        EXPECT_EQ(file->GetData(), c.data) << c.name;
        EXPECT_EQ(file->GetSize(), c.size) << c.name;
    }
    // Framework lookups normalise separators too, so the backslash spelling must find the same
    // entry.
    const auto slash = loader.Load("Assets/LogoDark.png", true);
    const auto backslash = loader.Load("Assets\\LogoDark.png", true);
    EXPECT_EQ(slash->GetData(), backslash->GetData());
    EXPECT_EQ(slash->GetSize(), backslash->GetSize());
}

TEST(BinFileLoader, MissingNamesFailWithTheRequestedPath) {
    const nq::BinFileLoader loader;
    const struct {
        const char* name;
        bool framework;
    } cases[] = {
        {"Assets\\LogoDark.png", false},  // only in the framework map
        {"Data/Table.bin", true},         // only in the plug-in map
        {"assets/logodark.png", true},    // case matters
        {"Assets/LogoDark.PNG", true},
        {"Assets//LogoDark.png", true},
        {"", true},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Throws([&] { loader.Load(c.name, c.framework); }, std::string("Failed to open file \"") + c.name + "\""))
            << c.name << " framework " << c.framework;
    }
}

TEST(BinFileLoader, FrameworkLogosAreTheStoredPictures) {
    const nq::BinFileLoader loader;
    for (const char* name : {"LogoDark.png", "LogoLight.png"}) {
        const auto file = loader.Load(std::string("Assets/") + name, true);
        const std::vector<uint8_t> expected = ReadFile(std::string(NQ_ASSETS_DIR) + "/" + name);
        ASSERT_FALSE(expected.empty()) << name;
        ASSERT_EQ(file->GetSize(), expected.size()) << name;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file->GetData())) << name;

        // PNG signature, then the header chunk: 180 by 42, 8 bits, RGBA.
        const uint8_t* png = file->GetData();
        // 33 bytes is the smallest size that holds the checks below: the 8-byte signature, the
        // header chunk's 4-byte length and 4-byte type, its 13 data bytes and a 4-byte CRC.
        ASSERT_GE(file->GetSize(), 33u);
        // Offset 1 skips the signature's first byte; offset 12 is the chunk type, 16 and 20 are
        // width and height, 24 is bit depth and 25 is colour type.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(png) + 1, 3), "PNG") << name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(png) + 12, 4), "IHDR") << name;
        EXPECT_EQ(BigEndian32(png + 16), 180u) << name;
        EXPECT_EQ(BigEndian32(png + 20), 42u) << name;
        EXPECT_EQ(png[24], 8) << name;
        EXPECT_EQ(png[25], 6) << name;
    }
    // Distinct addresses show the two logos are separate stored pictures rather than one entry
    // found under two names.
    EXPECT_NE(loader.Load("Assets/LogoDark.png", true)->GetData(), loader.Load("Assets/LogoLight.png", true)->GetData());
}

TEST(BinFileLoader, OpenedFileOutlivesTheRegistry) {
    auto loader = std::make_unique<nq::BinFileLoader>();
    // The framework flag is false, which selects the plug-in map where Data\Table.bin was
    // registered.
    auto file = loader->Load("Data/Table.bin", false);
    loader.reset();
    ASSERT_EQ(file->GetSize(), sizeof(kTable));
    EXPECT_TRUE(std::equal(kTable, kTable + sizeof(kTable), file->GetData()));
}

}  // namespace
