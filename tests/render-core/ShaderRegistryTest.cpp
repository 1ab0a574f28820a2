/*
 * Tests how a render registers embedded shaders and finds a variant by name and define list. The
 * fixture sets RegisterTestShaders as the gPluginShaders hook before building a FakeRender, so the
 * render's construction registers the two test shaders; tear-down destroys the render before
 * clearing the hook. Lookup turns a define list into a name-to-value map and needs an exact match
 * with a variant's map. Registering a name twice throws and keeps the first entry, including a
 * clash with a framework shader.
 */
#include <PluginBase/Render/Render.h>

#include <gtest/gtest.h>

#include "ExpectThrow.h"
#include "FakeRender.h"
#include "PluginShaders.h"

namespace nq::test {
namespace {

// Stand-in bytes of a compiled stage; the registry never reads them.
const uint32_t kStage[] = {0x07230203u, 0u};

// Sets only the compute stage; the entry point name also serves as a label telling the variants
// apart.
EmbeddedShaderData Variant(std::map<std::string, std::string> defines, const std::string& entry) {
    EmbeddedShaderData data;
    data.mDefines = std::move(defines);
    // Stage fields are entry point, size in bytes and data pointer.
    data.mStages[static_cast<size_t>(ShaderType::Compute)] = {entry, sizeof(kStage), kStage};
    return data;
}

// The effect table of these tests: a read-back-like shader with an MSAA
// variant and an upload-like shader whose variants all carry a type.
void RegisterTestShaders(Render& render) {
    render.SetEmbeddedShaderData("TestReadBackRGBA",
                                 {Variant({}, "CSCopyRGBA"), Variant({{"NQ_MSAA", "1"}}, "CSCopyRGBA")});
    render.SetEmbeddedShaderData("TestUpload16RGBATexture",
                                 {Variant({{"NQ_TYPE", "F16"}}, "F16"), Variant({{"NQ_TYPE", "U16"}}, "U16"),
                                  Variant({{"NQ_SRGB", "1"}, {"NQ_TYPE", "U16"}}, "SRGB U16"),
                                  Variant({{"NQ_EQ", "a=b"}}, "equals")});
}

class ShaderRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook must be set first because the render runs it while it is being constructed.
        gPluginShaders = RegisterTestShaders;
        mRender = std::make_unique<FakeRender>();
    }
    void TearDown() override {
        // The render goes before the hook is cleared, so nothing made later picks up the test
        // shaders.
        mRender.reset();
        gPluginShaders = nullptr;
    }

    const std::string& Entry(const std::string& name, const DefineSet& defines) const {
        return mRender->GetEmbeddedShaderData(name, defines).GetStage(ShaderType::Compute).mEntryPoint;
    }

    std::unique_ptr<FakeRender> mRender;
};

TEST_F(ShaderRegistryTest, LookupMatchesTheDefineMapExactly) {
    const EmbeddedShaderData& plain = mRender->GetEmbeddedShaderData("TestReadBackRGBA", {});
    EXPECT_TRUE(plain.mDefines.empty());
    const EmbeddedShaderData& bare = mRender->GetEmbeddedShaderData("TestReadBackRGBA", {"NQ_MSAA"});
    const EmbeddedShaderData& valued = mRender->GetEmbeddedShaderData("TestReadBackRGBA", {"NQ_MSAA=1"});
    // "NQ_MSAA" and "NQ_MSAA=1" give the same map, so both find one variant.
    EXPECT_EQ(&bare, &valued) << "a bare define means the value 1";
    EXPECT_NE(&bare, &plain);
    EXPECT_EQ(Entry("TestUpload16RGBATexture", {"NQ_TYPE=U16"}), "U16");
    EXPECT_EQ(Entry("TestUpload16RGBATexture", {"NQ_SRGB", "NQ_TYPE=U16"}), "SRGB U16");
    // The define splits at its first equals sign, so "NQ_EQ=a=b" gives the value "a=b".
    EXPECT_EQ(Entry("TestUpload16RGBATexture", {"NQ_EQ=a=b"}), "equals") << "the value runs past further equals signs";
}

TEST_F(ShaderRegistryTest, LookupFailures) {
    const auto noVariant = [](const std::string& name) {
        return fmt::format("No shader variant found for '{}' with defines", name);
    };
    const std::pair<std::string, DefineSet> misses[] = {
        {"TestUpload16RGBATexture", {}},               // every variant has a type
        {"TestReadBackRGBA", {"NQ_MSAA=0"}},           // value differs
        {"TestReadBackRGBA", {"NQ_MSAA", "NQ_SRGB"}},  // a define the variant lacks
        {"TestUpload16RGBATexture", {"NQ_SRGB=1"}},    // lacks one of the variant's defines
        {"TestUpload16RGBATexture", {"NQ_TYPE=u16"}},  // case-sensitive
    };
    for (const auto& [name, defines] : misses) {
        EXPECT_TRUE(Throws([&, &name = name, &defines = defines] { mRender->GetEmbeddedShaderData(name, defines); },
                           noVariant(name)));
    }
    EXPECT_TRUE(Throws([&] { mRender->GetEmbeddedShaderData("Missing", {}); },
                              "Failed to get embedded shader \"Missing\""));
}

TEST_F(ShaderRegistryTest, ALaterDefineOfTheSameNameWins) {
    // "NQ_TYPE=F16" sorts before "NQ_TYPE=U16", so U16 is the later text.
    EXPECT_EQ(Entry("TestUpload16RGBATexture", {"NQ_TYPE=F16", "NQ_TYPE=U16"}), "U16");
    // "C=" keeps an empty value, unlike the bare "A", which becomes "1".
    EXPECT_EQ(MakeDefineMap({"A", "B=2", "C="}),
              (std::map<std::string, std::string>{{"A", "1"}, {"B", "2"}, {"C", ""}}));
}

TEST_F(ShaderRegistryTest, DuplicateRegistrationKeepsTheFirst) {
    EXPECT_TRUE(Throws([&] { mRender->SetEmbeddedShaderData("TestReadBackRGBA", {Variant({}, "Other")}); },
                              "Embedded shader \"TestReadBackRGBA\" already registered"));
    // The failed registration left the first variant in place.
    EXPECT_EQ(Entry("TestReadBackRGBA", {}), "CSCopyRGBA");
}

TEST(ShaderRegistry, EffectNameClashingWithTheFrameworkFailsConstruction) {
    // "WaveGetLaneCount" is already a framework shader, so registering it from the hook throws
    // during render construction.
    gPluginShaders = [](Render& render) { render.SetEmbeddedShaderData("WaveGetLaneCount", {Variant({}, "Mine")}); };
    EXPECT_TRUE(Throws([] { FakeRender render; }, "Embedded shader \"WaveGetLaneCount\" already registered"));
    // This test has no fixture tear-down, so it clears the hook itself.
    gPluginShaders = nullptr;
}

}  // namespace
}  // namespace nq::test
