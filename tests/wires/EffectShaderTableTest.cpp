// The effect's shader table as the build registered it: every variant the
// wire and tube passes ask for is there under its name and defines, each
// module passes spirv-val, binds exactly the bindings of its wrapper's root
// signature, and makes a compute pipeline on the device without validation
// messages. The model-type variants are distinct programs.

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

std::set<uint32_t> LayoutBindings(const RootSignatureVulkan& rootSignature) {
    std::set<uint32_t> bindings;
    for (const auto& binding : rootSignature.GetLayoutBindings()) {
        bindings.insert(binding.binding);
    }
    return bindings;
}

struct WireVariant {
    int32_t modelType;
    bool texCoords;
    Defines defines;
};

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
    ASSERT_EQ(shaders.count("ComputeWire"), 1u);
    const auto& computeWire = shaders.at("ComputeWire");
    ASSERT_EQ(computeWire.size(), ComputeWireVariants().size());
    for (size_t i = 0; i < computeWire.size(); ++i) {
        EXPECT_EQ(computeWire[i].mDefines, ComputeWireVariants()[i].defines) << "variant " << i;
        EXPECT_EQ(computeWire[i].GetStage(ShaderType::Compute).mEntryPoint, "CSComputeWire");
        EXPECT_TRUE(computeWire[i].GetStage(ShaderType::Vertex).mEntryPoint.empty());
        EXPECT_TRUE(computeWire[i].GetStage(ShaderType::Pixel).mEntryPoint.empty());
    }
    for (const auto& [name, entry] : std::map<std::string, std::string>{
             {"CalcGeometryArgs", "CSCalcGeometryArgs"}, {"GenerateTube", "CSGenerateTube"},
             {"CalcDrawArgs", "CSCalcDrawArgs"}}) {
        ASSERT_EQ(shaders.count(name), 1u) << name;
        ASSERT_EQ(shaders.at(name).size(), 1u) << name;
        EXPECT_TRUE(shaders.at(name)[0].mDefines.empty()) << name;
        EXPECT_EQ(mRender->GetEmbeddedShaderData(name, {}).GetStage(ShaderType::Compute).mEntryPoint, entry);
    }
    // A lookup picks the variant whose defines equal the request.
    EXPECT_EQ(&mRender->GetEmbeddedShaderData("ComputeWire", {"NQ_MODEL_TYPE=OBJ"}), &computeWire[4]);
    EXPECT_EQ(&mRender->GetEmbeddedShaderData("ComputeWire", {"NQ_MODEL_TYPE=OBJ", "NQ_USE_TEX_COORDS=1"}),
              &computeWire[5]);
    EXPECT_THROW(mRender->GetEmbeddedShaderData("ComputeWire", {}), nq::Exception);
}

// Each seed surface compiles its own branch: with model types that did not
// differ, the three variants would be one program.
TEST_F(EffectShaderTableTest, ModelTypeVariantsAreDistinctPrograms) {
    const auto& variants = mRender->GetEmbeddedShaders().at("ComputeWire");
    auto bytes = [&](size_t i) {
        const EmbeddedShaderStage& stage = variants.at(i).GetStage(ShaderType::Compute);
        const auto* data = static_cast<const uint8_t*>(stage.mData);
        return std::vector<uint8_t>(data, data + stage.mSize);
    };
    EXPECT_NE(bytes(0), bytes(2));
    EXPECT_NE(bytes(0), bytes(4));
    EXPECT_NE(bytes(2), bytes(4));
    EXPECT_NE(bytes(1), bytes(3));
}

TEST_F(EffectShaderTableTest, EveryModulePassesSpirvVal) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("mirvo-effect-spirv-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    int modules = 0;
    for (const char* name : {"ComputeWire", "CalcGeometryArgs", "GenerateTube", "CalcDrawArgs"}) {
        const auto& variants = mRender->GetEmbeddedShaders().at(name);
        for (size_t i = 0; i < variants.size(); ++i) {
            const EmbeddedShaderStage& stage = variants[i].GetStage(ShaderType::Compute);
            const auto file = folder / (std::string(name) + std::to_string(i) + ".spv");
            {
                std::ofstream out(file, std::ios::binary);
                out.write(static_cast<const char*>(stage.mData), static_cast<std::streamsize>(stage.mSize));
            }
            const std::string command =
                std::string(NQ_SPIRV_VAL) + " --target-env vulkan1.1 '" + file.string() + "' 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0) << name << " variant " << i;
            ++modules;
        }
    }
    std::filesystem::remove_all(folder);
    EXPECT_EQ(modules, 9);
}

TEST_F(EffectShaderTableTest, ModulesBindWhatTheirRootSignaturesDeclareAndMakePipelines) {
    const auto& shaders = mRender->GetEmbeddedShaders();
    ComputeWire computeWire(Device());
    for (size_t i = 0; i < ComputeWireVariants().size(); ++i) {
        const WireVariant& variant = ComputeWireVariants()[i];
        SCOPED_TRACE("ComputeWire variant " + std::to_string(i));
        computeWire.SetModelType(variant.modelType);
        computeWire.SetUseTexCoords(variant.texCoords);
        RootSignatureVulkan rootSignature(Device(), "ComputeWireRootSignature");
        computeWire.DefineRootSignature(rootSignature);
        EXPECT_EQ(ModuleBindings(shaders.at("ComputeWire")[i].GetStage(ShaderType::Compute)),
                  LayoutBindings(rootSignature));
        EXPECT_NO_THROW(computeWire.GetPipeline());
    }
    EXPECT_EQ(computeWire.GetVariantCount(), 6u);

    CalcGeometryArgs geometryArgs(Device());
    GenerateTube tube(Device());
    CalcDrawArgs drawArgs(Device());
    for (nq::ComputeShaderWrapperBase* wrapper :
         std::vector<nq::ComputeShaderWrapperBase*>{&geometryArgs, &tube, &drawArgs}) {
        SCOPED_TRACE(wrapper->GetName());
        RootSignatureVulkan rootSignature(Device(), wrapper->GetName());
        wrapper->DefineRootSignature(rootSignature);
        EXPECT_EQ(ModuleBindings(shaders.at(wrapper->GetName())[0].GetStage(ShaderType::Compute)),
                  LayoutBindings(rootSignature));
        EXPECT_NO_THROW(wrapper->GetPipeline());
    }
}

}  // namespace
}  // namespace wiretest
