// Walks the framework's embedded shader table as the build registered it:
// every stage with an entry point is a SPIR-V module (validated by spirv-val
// when it was built) whose entry point has the registered name and stage, and
// whose resources are all bound explicitly in descriptor set 0.

#include <PluginBase/Render/Render.h>

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "FakeRender.h"
#include "PluginShaders.h"

namespace nq::test {
namespace {

// SPIR-V header magic number and the opcode, decoration and storage-class values from the SPIR-V
// specification that the reader below needs.
constexpr uint32_t kSpirvMagic = 0x07230203u;
constexpr uint32_t kOpEntryPoint = 15;
constexpr uint32_t kOpVariable = 59;
constexpr uint32_t kOpDecorate = 71;
constexpr uint32_t kDecorationBinding = 33;
constexpr uint32_t kDecorationDescriptorSet = 34;
constexpr uint32_t kStorageUniformConstant = 0;
constexpr uint32_t kStorageUniform = 2;
constexpr uint32_t kStorageStorageBuffer = 12;

// Facts gathered in one pass of ReadModule and checked afterwards against the registered stage.
struct ModuleFacts {
    std::map<std::string, uint32_t> entryPoints;  // name -> execution model
    // Only variables in the UniformConstant, Uniform and StorageBuffer storage classes count as
    // descriptor-backed.
    std::set<uint32_t> resources;                 // ids of descriptor-backed variables
    std::map<uint32_t, uint32_t> sets;            // id -> descriptor set
    std::set<uint32_t> bindings;                  // ids with a binding
};

::testing::AssertionResult ReadModule(const EmbeddedShaderStage& stage, ModuleFacts& facts) {
    // A module needs at least the five-word header (20 bytes) and a whole number of words;
    // instructions start at word 5.
    if (!stage.mData || stage.mSize < 20 || stage.mSize % 4 != 0) {
        return ::testing::AssertionFailure() << "no module (size " << stage.mSize << ")";
    }
    const auto* words = static_cast<const uint32_t*>(stage.mData);
    const size_t count = stage.mSize / 4;
    if (words[0] != kSpirvMagic) {
        return ::testing::AssertionFailure() << "magic number " << std::hex << words[0];
    }
    for (size_t at = 5; at < count;) {
        // Each instruction's first word holds its word count in the high 16 bits and its opcode in
        // the low 16.
        const uint32_t length = words[at] >> 16;
        const uint32_t opcode = words[at] & 0xFFFFu;
        // A zero length would never advance the loop, and a length past the end would read beyond
        // the module.
        if (length == 0 || at + length > count) {
            return ::testing::AssertionFailure() << "malformed instruction at word " << at;
        }
        if (opcode == kOpEntryPoint && length >= 4) {
            // Operands are the execution model at +1, the function id at +2 and the
            // null-terminated entry point name from +3.
            facts.entryPoints[reinterpret_cast<const char*>(&words[at + 3])] = words[at + 1];
        } else if (opcode == kOpVariable && length >= 4) {
            // OpVariable operands: result type at +1, result id at +2, storage class at +3.
            const uint32_t storage = words[at + 3];
            if (storage == kStorageUniformConstant || storage == kStorageUniform || storage == kStorageStorageBuffer) {
                facts.resources.insert(words[at + 2]);
            }
        } else if (opcode == kOpDecorate && length >= 3) {
            // OpDecorate operands: target id at +1, decoration at +2 and, for DescriptorSet, the
            // set number at +3.
            if (words[at + 2] == kDecorationDescriptorSet && length >= 4) {
                facts.sets[words[at + 1]] = words[at + 3];
            } else if (words[at + 2] == kDecorationBinding) {
                facts.bindings.insert(words[at + 1]);
            }
        }
        at += length;
    }
    return ::testing::AssertionSuccess();
}

TEST(EmbeddedShaderTable, EveryVariantHasAValidModulePerStage) {
    FakeRender render;
    // SPIR-V execution models of the vertex, pixel and compute stages.
    constexpr uint32_t kExecutionModels[kShaderTypeCount] = {0, 4, 5};
    size_t stages = 0;
    for (const auto& [name, variants] : render.GetEmbeddedShaders()) {
        ASSERT_FALSE(variants.empty()) << name;
        // Catches two variants of one shader that share a define map, which lookup could not tell
        // apart.
        std::set<std::map<std::string, std::string>> defineMaps;
        for (const EmbeddedShaderData& variant : variants) {
            EXPECT_TRUE(defineMaps.insert(variant.mDefines).second) << name << ": two variants with one define map";
            for (int32_t type = 0; type < kShaderTypeCount; ++type) {
                const EmbeddedShaderStage& stage = variant.mStages[static_cast<size_t>(type)];
                SCOPED_TRACE(name + " stage " + std::to_string(type) + " " + stage.mEntryPoint);
                // A stage without an entry point must carry no bytes.
                if (stage.mEntryPoint.empty()) {
                    EXPECT_EQ(stage.mData, nullptr);
                    EXPECT_EQ(stage.mSize, 0u);
                    continue;
                }
                ++stages;
                ModuleFacts facts;
                ASSERT_TRUE(ReadModule(stage, facts));
                // The registered entry point must appear exactly once among the module's entry
                // points.
                ASSERT_EQ(facts.entryPoints.count(stage.mEntryPoint), 1u);
                EXPECT_EQ(facts.entryPoints[stage.mEntryPoint], kExecutionModels[type]);
                for (const uint32_t resource : facts.resources) {
                    EXPECT_EQ(facts.bindings.count(resource), 1u) << "resource %" << resource << " has no binding";
                    // A resource with no DescriptorSet decoration maps to 99, so it fails rather
                    // than passing as set 0.
                    EXPECT_EQ(facts.sets.count(resource) ? facts.sets[resource] : 99u, 0u)
                        << "resource %" << resource << " is not in descriptor set 0";
                }
            }
            const bool compute = !variant.GetStage(ShaderType::Compute).mEntryPoint.empty();
            const bool render = !variant.GetStage(ShaderType::Vertex).mEntryPoint.empty() &&
                                !variant.GetStage(ShaderType::Pixel).mEntryPoint.empty();
            // Comparing the two flags fails both a variant that is compute and render at once and
            // one that is neither.
            EXPECT_NE(compute, render) << name << ": a variant is either compute or vertex and pixel";
        }
    }
    // Keeps an empty table from passing without checking anything.
    EXPECT_GT(stages, 0u);
}

TEST(EmbeddedShaderTable, HostsTheFrameworkShaders) {
    FakeRender render;
    const auto& compute = [&](const std::string& name) {
        // Looks up the variant with no defines, so each framework shader must have one.
        return render.GetEmbeddedShaderData(name, {}).GetStage(ShaderType::Compute).mEntryPoint;
    };
    EXPECT_EQ(compute("WaveGetLaneCount"), "WaveGetLaneCountKernel");
    EXPECT_EQ(compute("SetIndexes"), "CSSetIndexes");
    for (const char* name : {"TextDrawing", "ImGuiDrawing"}) {
        const EmbeddedShaderData& variant = render.GetEmbeddedShaderData(name, {});
        EXPECT_EQ(variant.GetStage(ShaderType::Vertex).mEntryPoint, "VSMain") << name;
        EXPECT_EQ(variant.GetStage(ShaderType::Pixel).mEntryPoint, "PSMain") << name;
    }
}

}  // namespace
}  // namespace nq::test
