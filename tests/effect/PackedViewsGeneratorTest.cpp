// The build-time generator of the packed-block views: the shader view of
// AllParameters compiled by the shader compiler places every member where the
// description says, and the generator refuses descriptions that a host or a
// constant buffer would not accept, naming what is wrong.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Merges stderr into the captured text through "2>&1", so compiler and generator diagnostics land
// in the returned string. status receives pclose's wait status, or -1 when popen fails, in which
// case the output is empty.
std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        *status = -1;
        return output;
    }
    char buffer[4096];
    // The loop ends when fread returns 0, at end of stream or on a read error.
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) {
        output.append(buffer, n);
    }
    *status = ::pclose(pipe);
    return output;
}

class GeneratorTest : public ::testing::Test {
protected:
    // The directory name joins the process id and the test name, so concurrent runs and different
    // tests never share files.
    void SetUp() override {
        mDir = fs::temp_directory_path() / ("mirvo-packgen-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }

    // Reads the file anew on each call, so every case edits its own copy of the description.
    static json Description() {
        std::ifstream in(NQ_DESCRIPTION);
        return json::parse(in);
    }

    // Runs the generator on a description; returns its output, status in `status`.
    std::string Generate(const json& description, int* status) {
        const fs::path file = mDir / "Description.json";
        // The temporary stream is destroyed at the end of this statement, flushing and closing the
        // file before the generator reads it.
        std::ofstream(file) << description.dump(1);
        return RunCommand(std::string(NQ_GENERATOR) + " '" + file.string() + "' '" + NQ_ENUMERATIONS + "' '" +
                       mDir.string() + "'",
                   status);
    }

    fs::path mDir;
};

TEST_F(GeneratorTest, ShaderViewPlacesEveryMemberAtItsOffset) {
    const fs::path shader = mDir / "probe.hlsl";
    // Every member read, so the compiler's reflection lists them all.
    std::ostringstream body;
    std::map<std::string, int> offsets;
    const json description = Description();
    // Only the AllParameters pack is probed; other packs such as CppParameters are skipped.
    for (const auto& pack : description.at("packs")) {
        if (pack.at("name") != "AllParameters") {
            continue;
        }
        for (const auto& member : pack.at("members")) {
            const std::string name = member.at("name");
            offsets[name] = member.at("offset");
            const std::string type = member.at("type");
            // Vec3 members are read through .x and all others are cast to float. A member that is
            // never read could be dropped by the compiler and then missing from the reflection.
            body << "    sum += " << (type == "Vec3" ? "P." + name + ".x" : "float(P." + name + ")") << ";\n";
        }
    }
    // The count guards against a description whose pack has grown or shrunk without this test
    // noticing.
    ASSERT_EQ(offsets.size(), 109u);
    // The shader also reads the generated row constants kRampRow_wire_widthRamp and
    // kGradientRow_gradient, so compilation fails if either is missing.
    std::ofstream(shader) << "#include \"PackedParameters.hlsli\"\n"
                             "ConstantBuffer<AllParametersData> P : register(b0);\n"
                             "RWStructuredBuffer<float> O : register(u0);\n"
                             "[numthreads(1, 1, 1)] void main() {\n    float sum = 0;\n"
                          << body.str() << "    O[0] = sum + float(kRampRow_wire_widthRamp + kGradientRow_gradient);\n}\n";
    int status = 0;
    // -D reads HLSL, -V emits SPIR-V, -S comp and -e main select the compute entry point, -q
    // prints the reflection, and -I finds the generated header.
    const std::string output = RunCommand(std::string(NQ_GLSLANG) + " -D -V -S comp -e main -q -I'" + NQ_GENERATED_DIR +
                                       "' -o '" + (mDir / "probe.spv").string() + "' '" + shader.string() + "'",
                                   &status);
    ASSERT_EQ(status, 0) << output;
    // Reflection lines: "P.<member>: offset <n>, ..." and the block size.
    const std::regex memberLine(R"(P\.(\w+): offset (\d+),)");
    std::map<std::string, int> reflected;
    // Each match fills name → offset, so a member that is reflected twice keeps its last offset.
    for (auto it = std::sregex_iterator(output.begin(), output.end(), memberLine); it != std::sregex_iterator(); ++it) {
        reflected[(*it)[1]] = std::stoi((*it)[2]);
    }
    // The maps must match exactly: a missing member, an extra member or a shifted offset each
    // fails.
    EXPECT_EQ(reflected, offsets);
    EXPECT_NE(output.find("size 768"), std::string::npos) << output;
}

// The unmodified description must succeed and produce all four outputs in the test's own
// directory.
TEST_F(GeneratorTest, TheDescriptionItselfIsAccepted) {
    int status = 0;
    const std::string output = Generate(Description(), &status);
    EXPECT_EQ(status, 0) << output;
    for (const char* file : {"PackedParameters.hlsli", "PackedParameters.h", "PackedParameters.js", "ParametersEmbedded.cpp"}) {
        EXPECT_TRUE(fs::exists(mDir / file)) << file;
    }
}

TEST_F(GeneratorTest, RefusalsNameWhatIsWrong) {
    // Returns a reference so a case edits the description in place. It throws when the member is
    // absent, so a renamed member makes the case fail instead of testing nothing.
    auto member = [](json& d, const std::string& pack, const std::string& name) -> json& {
        for (auto& p : d.at("packs")) {
            if (p.at("name") == pack) {
                for (auto& m : p.at("members")) {
                    if (m.at("name") == name) {
                        return m;
                    }
                }
            }
        }
        throw std::runtime_error("no member " + name);
    };
    struct Case {
        const char* what;
        std::function<void(json&)> change;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"overlap", [&](json& d) { member(d, "AllParameters", "drawSource").at("offset") = 0; }, "overlaps"},
        {"past the pack", [&](json& d) { member(d, "CppParameters", "debug_lBVHDepthRangeSize").at("offset") = 232; },
         "past the pack's 232 bytes"},
        {"straddling a row",
         [&](json& d) {
             // flowNoise_offset (Vec3) moved to 200: its 12 bytes would cross 208.
             member(d, "AllParameters", "flowNoise_offset").at("offset") = 200;
         },
         "straddles a 16-byte row"},
        {"wrong source", [&](json& d) { member(d, "AllParameters", "wiresCount").at("sourceParameter") = 63; },
         "cannot be filled from parameter 63 of control FloatSlider"},
        {"slider outside valid", [](json& d) { d.at("parameters").at(62).at("displayMin").at("value") = 0; },
         "parameter 62 (WiresCount): slider range"},
        {"default outside valid", [](json& d) { d.at("parameters").at(205).erase("default"); },
         "parameter 205 (RenderSettings_dOFRandomSeed): default 0"},
        {"unknown type", [&](json& d) { member(d, "AllParameters", "blendMode").at("type") = "Int64"; },
         "unknown member type Int64"},
    };
    // Every case starts from a fresh description, changes one thing, and expects a nonzero status
    // along with its message somewhere in the combined output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json description = Description();
        c.change(description);
        int status = 0;
        const std::string output = Generate(description, &status);
        EXPECT_NE(status, 0);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

}  // namespace
