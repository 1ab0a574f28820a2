// The built plug-in library: exactly five exports, the registration values,
// the version functions and the PiPL bytes. Its global setup, which needs a
// Vulkan device, is in LibraryGlobalSetupTest.cpp.

#include "PiPL.h"

#include <PluginBase/AE/VersionAE.h>

#include <NqHost/EffectInstance.h>
#include <NqHost/Host.h>
#include <NqHost/HostTesting.h>
#include <NqHost/PluginLibrary.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the command through popen and returns everything it printed on standard output, or an empty
// string when the pipe cannot be opened; pclose is the unique_ptr's deleter, so the process is
// waited for on every return path.
std::string RunCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe) {
        return {};
    }
    std::string output;
    std::array<char, 256> buffer{};
    // fgets keeps each newline and stops after 255 characters, so a longer line arrives in pieces
    // that are simply appended back together.
    while (fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
        output += buffer.data();
    }
    return output;
}

TEST(MirvoLibrary, ExportsExactlyTheEntryPointsAndVersionFunctions) {
    // nm -D --defined-only lists only the symbols the library itself defines in its dynamic table,
    // one per line, with the symbol name as the last space-separated field.
    const std::string output = RunCommand(std::string(NQ_NM) + " -D --defined-only '" + NQ_MIRVO_LIBRARY + "'");
    std::set<std::string> names;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Lines without a space are skipped; the set drops duplicates and order, so the check is
        // only about which names exist, and the raw nm output is streamed when it fails.
        const auto space = line.find_last_of(' ');
        if (space != std::string::npos) {
            names.insert(line.substr(space + 1));
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"EffectMain", "PluginDataEntryFunction", "nqGetMajorVersion",
                                            "nqGetMinorVersion", "nqGetBugVersion"}))
        << output;
}

// Holds every argument of the registration callback plus how many times it ran, so the one call
// can be checked field by field afterwards.
struct Registration {
    int calls = 0;
    PF_PluginDataPtr ptr = nullptr;
    std::string name, matchName, category, entryPoint;
    A_long kind = 0, major = 0, minor = 0, reserved = 0;
};

PF_Err Record(PF_PluginDataPtr ptr, const A_u_char* name, const A_u_char* matchName, const A_u_char* category,
              const A_u_char* entryPoint, A_long kind, A_long major, A_long minor, A_long reserved) {
    // The entry function receives the Registration as its opaque first argument and must hand it
    // back unchanged; the test compares ptr with the Registration's own address to prove that.
    auto& r = *static_cast<Registration*>(ptr);
    ++r.calls;
    r.ptr = ptr;
    r.name = reinterpret_cast<const char*>(name);
    r.matchName = reinterpret_cast<const char*>(matchName);
    r.category = reinterpret_cast<const char*>(category);
    r.entryPoint = reinterpret_cast<const char*>(entryPoint);
    r.kind = kind;
    r.major = major;
    r.minor = minor;
    r.reserved = reserved;
    // An unusual error code, so the test can see that the entry function returns the callback's
    // result as its own.
    return 42;
}

TEST(MirvoLibrary, RegistersTheEffectWithNineValues) {
    nq::host::PluginLibrary library(NQ_MIRVO_LIBRARY);
    auto entry = reinterpret_cast<PF_PluginDataEntryFunc>(library.FindSymbol("PluginDataEntryFunction"));
    ASSERT_NE(entry, nullptr);
    Registration r;
    EXPECT_EQ(entry(&r, &Record, nullptr, "host", "1.0"), 42);
    // Exactly one call: a second registration would show as calls == 2, with only the last values
    // kept.
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(r.ptr, &r);
    EXPECT_EQ(r.name, "Mirvo");
    EXPECT_EQ(r.matchName, "quorvane Mirvo");
    EXPECT_EQ(r.category, "quorvane");
    EXPECT_EQ(r.entryPoint, "EffectMain");
    EXPECT_EQ(r.kind, PF_FOURCC('e', 'F', 'K', 'T'));
    EXPECT_EQ(r.major, 13);
    EXPECT_EQ(r.minor, 29);
    EXPECT_EQ(r.reserved, 8);

    // The host's own registration saw the same.
    const auto& registered = library.GetRegistration();
    // The library's own parsed registration must agree with what the callback captured; kind is
    // compared here with PF_Kind_EFFECT and above with the four-character code.
    EXPECT_EQ(registered.name, "Mirvo");
    EXPECT_EQ(registered.matchName, "quorvane Mirvo");
    EXPECT_EQ(registered.category, "quorvane");
    EXPECT_EQ(registered.entryPointName, "EffectMain");
    EXPECT_EQ(registered.kind, PF_Kind_EFFECT);
    // The entry point the host resolved must be the very symbol the registration named.
    EXPECT_EQ(library.GetEntryPoint(), library.FindSymbol("EffectMain"));
}

TEST(MirvoLibrary, LoadFailureNamesTheLibrary) {
    // Only std::runtime_error is caught, so any other exception type escapes and fails the test,
    // and a constructor that returns normally reaches FAIL.
    try {
        nq::host::PluginLibrary library("/nonexistent/Mirvo.so");
        FAIL() << "no throw";
    } catch (const std::runtime_error& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("Failed to open the plug-in library \"/nonexistent/Mirvo.so\""));
    }
}

TEST(MirvoLibrary, VersionFunctions) {
    nq::host::PluginLibrary library(NQ_MIRVO_LIBRARY);
    using VersionFunc = int32_t (*)();
    // Each exported version function takes no arguments and returns a 32-bit integer; together the
    // three read 1.0.0.
    EXPECT_EQ(reinterpret_cast<VersionFunc>(library.FindSymbol("nqGetMajorVersion"))(), 1);
    EXPECT_EQ(reinterpret_cast<VersionFunc>(library.FindSymbol("nqGetMinorVersion"))(), 0);
    EXPECT_EQ(reinterpret_cast<VersionFunc>(library.FindSymbol("nqGetBugVersion"))(), 0);
}

TEST(Version, TextAndHostWord) {
    EXPECT_EQ(nq::GetVersionText(), "v1.0.0");
    // A beta build gets the suffix appended after the three numbers.
    EXPECT_EQ(nq::FormatVersionText(1, 0, 0, true), "v1.0.0beta");
    EXPECT_EQ(nq::kHostVersion, 0x00080600u);
    const A_u_long beta = nq::MakeHostVersion(1, 0, 0, true);
    // Only the stage field of the beta word is checked, isolated with PF_STAGE_SHIFT and
    // PF_STAGE_BITS.
    EXPECT_EQ((beta >> PF_STAGE_SHIFT) & PF_STAGE_BITS, 2u);
    EXPECT_EQ(nq::MakeHostVersion(9, 3, 2, false), (1u << 26) | (1u << 19) | (3u << 15) | (2u << 11) | (3u << 9));
}

// The PiPL written out byte by byte: four-character codes reversed, lengths
// counting the padding.
const std::vector<uint8_t> kExpectedPiPL = [] {
    // Built once at static initialisation by an immediately invoked lambda; bytes narrows each int
    // to a single byte and text appends characters without a terminating NUL.
    std::vector<uint8_t> b;
    auto bytes = [&](std::initializer_list<int> list) {
        for (int v : list) {
            b.push_back(static_cast<uint8_t>(v));
        }
    };
    auto text = [&](const char* t) {
        for (; *t; ++t) {
            b.push_back(static_cast<uint8_t>(*t));
        }
    };
    // Each property is the text MIB8, the reversed key, four zero bytes, then the length in the
    // low byte of a four-byte little-endian field, so a length here must stay below 256.
    auto property = [&](const char* reversedKey, int length) {
        text("MIB8");
        text(reversedKey);
        bytes({0, 0, 0, 0, length, 0, 0, 0});
    };
    bytes({1, 0, 0, 0, 0, 0, 12, 0, 0, 0});
    property("dnik", 4);
    text("TKFe");
    // Length 8 is one count byte, five letters and two padding zeros; the category below is
    // likewise 1 + 8 + 3 = 12 and the match name 1 + 14 + 1 = 16.
    property("eman", 8);
    bytes({5});
    text("Mirvo");
    bytes({0, 0});
    property("gtac", 12);
    bytes({8});
    text("quorvane");
    bytes({0, 0, 0});
    property("4668", 12);
    // The entry-point name has no count byte: ten letters plus two zeros make its 12.
    text("EffectMain");
    bytes({0, 0});
    property("RVPe", 4);
    bytes({2, 0, 0, 0});
    property("RVSe", 4);
    bytes({13, 0, 29, 0});
    property("REVe", 4);
    // These four bytes are kHostVersion written low byte first.
    bytes({0x00, 0x06, 0x08, 0x00});
    property("FNIe", 4);
    bytes({0, 0, 0, 0});
    property("OLGe", 4);
    bytes({0x50, 0x80, 0x00, 0x02});
    property("2LGe", 4);
    bytes({0x02, 0x14, 0x80, 0x08});
    property("ANMe", 16);
    bytes({14});
    text("quorvane Mirvo");
    bytes({0});
    property("LFea", 4);
    bytes({8, 0, 0, 0});
    return b;
}();

TEST(PiPL, BytesOfTheEffect) {
    // kMirvoPiPL is copied into a vector so gtest can compare and print both byte sequences the
    // same way.
    EXPECT_EQ(std::vector<uint8_t>(kMirvoPiPL.begin(), kMirvoPiPL.end()), kExpectedPiPL);
}

TEST(PiPL, TheLibraryHoldsTheSameBytes) {
    // The process id in the file name keeps parallel runs from writing the same temporary file.
    const auto out = std::filesystem::temp_directory_path() / ("mirvo-pipl-" + std::to_string(::getpid()));
    // objcopy writes the raw contents of the .pipl section, and nothing else, to the temporary
    // file.
    const std::string command = std::string(NQ_OBJCOPY) + " -O binary --only-section=.pipl '" + NQ_MIRVO_LIBRARY +
                                "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(out, std::ios::binary);
    const std::vector<uint8_t> section((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The file is removed before the comparison, so a mismatch does not leave it behind.
    std::filesystem::remove(out);
    EXPECT_EQ(section, kExpectedPiPL);
}

}  // namespace
