// The effect's shader table as the build registered it: every variant the
// wire and tube passes ask for is there under its name and defines, each
// module passes spirv-val, binds exactly the bindings of its wrapper's root
// signature, and makes a compute pipeline on the device without validation
// messages. The model-type variants are distinct programs.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <unistd.h>

#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

#include <gtest/gtest.h>

#include "SpirvBindings.h"
#include "WireGpuFixture.h"

namespace wiretest {
namespace {

using Defines = std::map<std::string, std::string>;

using nq::test::ModuleBindings;

// Collects only the binding numbers of the root signature's layout into a set, so order and
// duplicates drop out when they are compared with the bindings a module declares.
std::set<uint32_t> LayoutBindings(const RootSignatureVulkan& rootSignature) {
    std::set<uint32_t> bindings;
    for (const auto& binding : rootSignature.GetLayoutBindings()) {
        bindings.insert(binding.binding);
    }
    return bindings;
}

// Pairs one ComputeWire variant as the wrapper selects it (modelType and texCoords go to its
// setters) with the defines the build registered it under.
struct WireVariant {
    int32_t modelType;
    bool texCoords;
    Defines defines;
};

// The order matters: the registration test and the pipeline test both index the registered
// ComputeWire list by position here. For example, entry 4 is model type 2 with NQ_MODEL_TYPE=OBJ
// and no tex coords. The list is built once, as a function-local static.
const std::vector<WireVariant>& ComputeWireVariants() {
    static const std::vector<WireVariant> variants = {
        {0, false, {{"NQ_MODEL_TYPE", "SPHERE"}}},
        {0, true, {{"NQ_MODEL_TYPE", "SPHERE"}, {"NQ_USE_TEX_COORDS", "1"}}},
        {1, false, {{"NQ_MODEL_TYPE", "BOX"}}},
        {1, true, {{"NQ_MODEL_TYPE", "BOX"}, {"NQ_USE_TEX_COORDS", "1"}}},
        {2, false, {{"NQ_MODEL_TYPE", "OBJ"}}},
        {2, true, {{"NQ_MODEL_TYPE", "OBJ"}, {"NQ_USE_TEX_COORDS", "1"}}},
    };
    return variants;
}

using EffectShaderTableTest = WireGpuTest;

TEST_F(EffectShaderTableTest, RegistersEveryVariantOfTheWirePasses) {
    const auto& shaders = mRender->GetEmbeddedShaders();
    // ASSERT stops the test when the name is missing, before the at() call below could throw.
    ASSERT_EQ(shaders.count("ComputeWire"), 1u);
    const auto& computeWire = shaders.at("ComputeWire");
    // The counts must agree before the loop indexes both lists by the same i.
    ASSERT_EQ(computeWire.size(), ComputeWireVariants().size());
    for (size_t i = 0; i < computeWire.size(); ++i) {
        EXPECT_EQ(computeWire[i].mDefines, ComputeWireVariants()[i].defines) << "variant " << i;
        EXPECT_EQ(computeWire[i].GetStage(ShaderType::Compute).mEntryPoint, "CSComputeWire");
        // A compute variant carries no vertex or pixel entry point.
        EXPECT_TRUE(computeWire[i].GetStage(ShaderType::Vertex).mEntryPoint.empty());
        EXPECT_TRUE(computeWire[i].GetStage(ShaderType::Pixel).mEntryPoint.empty());
    }
    // Each of these four tube passes is registered once with no defines. That is why a lookup with
    // an empty define set resolves it to its only entry.
    for (const auto& [name, entry] : std::map<std::string, std::string>{
             {"PlaceTubes", "CSPlaceTubes"}, {"CalcGeometryArgs", "CSCalcGeometryArgs"},
             {"GenerateTube", "CSGenerateTube"},
             {"CalcDrawArgs", "CSCalcDrawArgs"}}) {
        ASSERT_EQ(shaders.count(name), 1u) << name;
        ASSERT_EQ(shaders.at(name).size(), 1u) << name;
        EXPECT_TRUE(shaders.at(name)[0].mDefines.empty()) << name;
        EXPECT_EQ(mRender->GetEmbeddedShaderData(name, {}).GetStage(ShaderType::Compute).mEntryPoint, entry);
    }
    // A lookup picks the variant whose defines equal the request.
    EXPECT_EQ(&mRender->GetEmbeddedShaderData("ComputeWire", {"NQ_MODEL_TYPE=OBJ"}), &computeWire[4]);
    // Adding NQ_USE_TEX_COORDS=1 to the request selects entry 5 instead of 4. Comparing addresses
    // shows the lookup returns the registered entry itself.
    EXPECT_EQ(&mRender->GetEmbeddedShaderData("ComputeWire", {"NQ_MODEL_TYPE=OBJ", "NQ_USE_TEX_COORDS=1"}),
              &computeWire[5]);
    // No ComputeWire variant has empty defines, so an empty request matches none of them and must
    // throw nq::Exception.
    EXPECT_THROW(mRender->GetEmbeddedShaderData("ComputeWire", {}), nq::Exception);
}

// The thread-group size a compute module declares (OpExecutionMode
// LocalSize); zeros when it declares none.
std::array<uint32_t, 3> LocalSize(const EmbeddedShaderStage& stage) {
    // These are the SPIR-V opcode number for OpExecutionMode and the execution-mode number for
    // LocalSize, as fixed by the SPIR-V specification.
    constexpr uint32_t kOpExecutionMode = 16;
    constexpr uint32_t kExecutionModeLocalSize = 17;
    // The module is read as 32-bit words, while mSize counts bytes, so count is the number of
    // words.
    const auto* words = static_cast<const uint32_t*>(stage.mData);
    const size_t count = stage.mSize / 4;
    // Words 0 to 4 are the SPIR-V header, so the first instruction starts at word 5.
    for (size_t at = 5; at < count;) {
        // An instruction's first word packs its word count in the high 16 bits and its opcode in
        // the low 16 bits.
        const uint32_t length = words[at] >> 16;
        // A zero length would never advance the position, so the scan stops instead of looping
        // forever.
        if (length == 0) {
            break;
        }
        // A LocalSize execution mode has six words: the opcode word, the entry point id, the mode,
        // then x, y and z. For example, ComputeWire yields 256, 1, 1.
        if ((words[at] & 0xFFFFu) == kOpExecutionMode && length >= 6 && words[at + 2] == kExecutionModeLocalSize) {
            return {words[at + 3], words[at + 4], words[at + 5]};
        }
        // Steps to the next instruction by this instruction's word count.
        at += length;
    }
    return {0, 0, 0};
}

struct TableVariant {
    Defines defines;
    std::string vertex;   // entry points; empty for a stage the variant lacks
    std::string pixel;
    std::string compute;
    // The value stays {0, 0, 0} for draws, matching what LocalSize returns when a module declares
    // no size. It is compared only when compute is set.
    std::array<uint32_t, 3> groupSize;  // compute only
};

struct TableShader {
    std::string name;
    std::vector<TableVariant> variants;
};

// Every shader the effect registers, its variants in order, their stages
// and thread groups. DOFResolve is a draw, not a 16 x 16 kernel: it writes
// the target as a colour attachment, so that a target of any render format
// needs no format-less storage image (see DepthOfFieldPasses.h).
const std::vector<TableShader>& EffectTable() {
    // draw makes one define-less variant with a vertex stage and PSMain. kernel makes one
    // define-less compute variant whose z group size is 1. wire makes one ComputeWire variant with
    // 256 x 1 x 1 groups.
    const auto draw = [](std::string vertex = "VSMain") {
        return std::vector<TableVariant>{{{}, std::move(vertex), "PSMain", "", {0, 0, 0}}};
    };
    const auto kernel = [](std::string entry, uint32_t x, uint32_t y) {
        return std::vector<TableVariant>{{{}, "", "", std::move(entry), {x, y, 1}}};
    };
    const auto wire = [](Defines defines) {
        return TableVariant{std::move(defines), "", "", "CSComputeWire", {256, 1, 1}};
    };
    // Each entry lists its variants in registration order, and the six ComputeWire entries mirror
    // ComputeWireVariants.
    static const std::vector<TableShader> table = {
        {"DrawContour", draw()},
        {"ComputeWire",
         {wire({{"NQ_MODEL_TYPE", "SPHERE"}}), wire({{"NQ_MODEL_TYPE", "SPHERE"}, {"NQ_USE_TEX_COORDS", "1"}}),
          wire({{"NQ_MODEL_TYPE", "BOX"}}), wire({{"NQ_MODEL_TYPE", "BOX"}, {"NQ_USE_TEX_COORDS", "1"}}),
          wire({{"NQ_MODEL_TYPE", "OBJ"}}), wire({{"NQ_MODEL_TYPE", "OBJ"}, {"NQ_USE_TEX_COORDS", "1"}})}},
        {"PlaceTubes", kernel("CSPlaceTubes", 256, 1)},
        {"CalcGeometryArgs", kernel("CSCalcGeometryArgs", 1, 1)},
        {"GenerateTube", kernel("CSGenerateTube", 256, 1)},
        {"CalcDrawArgs", kernel("CSCalcDrawArgs", 1, 1)},
        {"DrawWire", draw()},
        {"DrawWireDepth", draw()},
        {"DrawWireEnvMap", draw()},
        {"DrawObj", draw()},
        {"DrawLBVH", draw("VSAABB")},
        {"DrawLBVHTriangles", draw("VSTriangles")},
        {"DrawSourceQuad", draw()},
        {"DrawSourceQuadDepth", draw()},
        {"DrawDepthBackground", draw()},
        {"DOFSet", kernel("CSDOFSet", 16, 16)},
        {"DOFAccumulate", kernel("CSDOFAccumulate", 16, 16)},
        {"DOFResolve", draw()},
        {"FindEdges", kernel("CSFindEdges", 16, 16)},
        {"JumpFloodAlgorithmStep", kernel("CSJumpFloodAlgorithmStep", 16, 16)},
        {"ComputeTriangleNormals", kernel("CSComputeTriangleNormals", 256, 1)},
        {"ComputeTriangleAreas", kernel("CSComputeTriangleAreas", 256, 1)},
        {"ScanTriangleAreaSum", kernel("CSScanTriangleAreaSum", 256, 1)},
        {"NormalizeTriangleAreaSum", kernel("CSNormalizeTriangleAreaSum", 256, 1)},
    };
    return table;
}

TEST_F(EffectShaderTableTest, RegistersTheEffectsTableNameByName) {
    const auto& shaders = mRender->GetEmbeddedShaders();
    // For every expected shader, the loop checks the name, the variant count, each stage's entry
    // point and data, and the group size. It also checks that a lookup by the variant's own
    // defines returns that exact entry.
    for (const TableShader& expected : EffectTable()) {
        SCOPED_TRACE(expected.name);
        const auto found = shaders.find(expected.name);
        ASSERT_NE(found, shaders.end()) << "not registered";
        ASSERT_EQ(found->second.size(), expected.variants.size());
        for (size_t i = 0; i < expected.variants.size(); ++i) {
            SCOPED_TRACE("variant " + std::to_string(i));
            const TableVariant& variant = expected.variants[i];
            const EmbeddedShaderData& data = found->second[i];
            EXPECT_EQ(data.mDefines, variant.defines);
            for (const auto& [type, entry] : std::vector<std::pair<ShaderType, std::string>>{
                     {ShaderType::Vertex, variant.vertex},
                     {ShaderType::Pixel, variant.pixel},
                     {ShaderType::Compute, variant.compute}}) {
                const EmbeddedShaderStage& stage = data.GetStage(type);
                EXPECT_EQ(stage.mEntryPoint, entry) << "stage " << static_cast<int>(type);
                // A stage must have bytes exactly when it has an entry point, so a named stage
                // without a module fails, and so does a module without a name.
                EXPECT_EQ(stage.mSize == 0, entry.empty()) << "stage " << static_cast<int>(type);
            }
            // Draws have no compute module, so LocalSize is read only for kernels.
            if (!variant.compute.empty()) {
                EXPECT_EQ(LocalSize(data.GetStage(ShaderType::Compute)), variant.groupSize);
            }
            // A lookup by the variant's own defines finds it.
            DefineSet request;
            // Rebuilds NAME=VALUE strings from the map. For define-less shaders the request stays
            // empty, which matches their single variant.
            for (const auto& [name, value] : variant.defines) {
                request.insert(name + "=" + value);
            }
            EXPECT_EQ(&mRender->GetEmbeddedShaderData(expected.name, request), &data);
        }
    }
    // A draw has no compute stage.
    EXPECT_TRUE(mRender->GetEmbeddedShaderData("DrawWire", {}).GetStage(ShaderType::Compute).mEntryPoint.empty());
}

// Each seed surface compiles its own branch: with model types that did not
// differ, the three variants would be one program.
TEST_F(EffectShaderTableTest, ModelTypeVariantsAreDistinctPrograms) {
    // Variants 0, 2 and 4 are SPHERE, BOX and OBJ without tex coords, and variants 1 and 3 are
    // SPHERE and BOX with them.
    const auto& variants = mRender->GetEmbeddedShaders().at("ComputeWire");
    // Copies the compute module's bytes so that whole programs compare by value.
    auto bytes = [&](size_t i) {
        const EmbeddedShaderStage& stage = variants.at(i).GetStage(ShaderType::Compute);
        const auto* data = static_cast<const uint8_t*>(stage.mData);
        return std::vector<uint8_t>(data, data + stage.mSize);
    };
    EXPECT_NE(bytes(0), bytes(2));
    EXPECT_NE(bytes(0), bytes(4));
    EXPECT_NE(bytes(2), bytes(4));
    // The tex-coord pair, SPHERE against BOX, must differ as well.
    EXPECT_NE(bytes(1), bytes(3));
}

TEST_F(EffectShaderTableTest, EveryModulePassesSpirvVal) {
    // A per-process folder under the gtest temp dir keeps parallel runs from overwriting each
    // other's files.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("mirvo-effect-spirv-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int modules = 0;
    for (const char* name : {"ComputeWire", "PlaceTubes", "CalcGeometryArgs", "GenerateTube", "CalcDrawArgs"}) {
        const auto& variants = mRender->GetEmbeddedShaders().at(name);
        for (size_t i = 0; i < variants.size(); ++i) {
            const EmbeddedShaderStage& stage = variants[i].GetStage(ShaderType::Compute);
            const auto file = folder / (std::string(name) + std::to_string(i) + ".spv");
            {
                std::ofstream out(file, std::ios::binary);
                out.write(static_cast<const char*>(stage.mData), static_cast<std::streamsize>(stage.mSize));
            }
            // The file path is single-quoted for the shell, and stderr is merged into the test
            // output. A zero status from std::system means the validator accepted the module.
            const std::string command =
                std::string(NQ_SPIRV_VAL) + " --target-env vulkan1.1 '" + file.string() + "' 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << name << " variant " << i;
            ++modules;
        }
    }
    std::filesystem::remove_all(folder);
    // Six ComputeWire variants plus one module for each of the four tube passes gives 10 modules.
    EXPECT_EQ(modules, 10);
}

TEST_F(EffectShaderTableTest, ModulesBindWhatTheirRootSignaturesDeclareAndMakePipelines) {
    const auto& shaders = mRender->GetEmbeddedShaders();
    // A single wrapper is reused, and its setters choose which variant the root signature and
    // pipeline below refer to.
    ComputeWire computeWire(Device());
    for (size_t i = 0; i < ComputeWireVariants().size(); ++i) {
        const WireVariant& variant = ComputeWireVariants()[i];
        SCOPED_TRACE("ComputeWire variant " + std::to_string(i));
        computeWire.SetModelType(variant.modelType);
        computeWire.SetUseTexCoords(variant.texCoords);
        // A fresh root signature for each variant means bindings from the previous variant cannot
        // carry over.
        RootSignatureVulkan rootSignature(Device(), "ComputeWireRootSignature");
        computeWire.DefineRootSignature(rootSignature);
        // The bindings the module declares must equal the layout's bindings, compared as sets of
        // binding numbers.
        EXPECT_EQ(ModuleBindings(shaders.at("ComputeWire")[i].GetStage(ShaderType::Compute)),
                  LayoutBindings(rootSignature));
        EXPECT_NO_THROW(computeWire.GetPipeline());
    }
    // After all six model-type and tex-coord combinations have been selected, the wrapper must
    // report six variants.
    EXPECT_EQ(computeWire.GetVariantCount(), 6u);

    PlaceTubes placeTubes(Device());
    CalcGeometryArgs geometryArgs(Device());
    GenerateTube tube(Device());
    CalcDrawArgs drawArgs(Device());
    // The four tube passes are driven through the common ComputeShaderWrapperBase pointer. Each
    // one is checked against its single registered variant, found under the wrapper's own name.
    for (nq::ComputeShaderWrapperBase* wrapper :
         std::vector<nq::ComputeShaderWrapperBase*>{&placeTubes, &geometryArgs, &tube, &drawArgs}) {
        SCOPED_TRACE(wrapper->GetName());
        // Each pass gets its own root signature, named after the wrapper.
        RootSignatureVulkan rootSignature(Device(), wrapper->GetName());
        wrapper->DefineRootSignature(rootSignature);
        EXPECT_EQ(ModuleBindings(shaders.at(wrapper->GetName())[0].GetStage(ShaderType::Compute)),
                  LayoutBindings(rootSignature));
        // The pass's compute pipeline must be created on the device without an exception.
        EXPECT_NO_THROW(wrapper->GetPipeline());
    }
}

}  // namespace
}  // namespace wiretest
