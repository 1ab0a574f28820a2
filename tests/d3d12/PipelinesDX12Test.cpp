// Root signatures, shaders and pipeline states on the recording device: the
// serialised root signatures (version 1.1 and its 1.0 form) and the pipeline
// descriptions the device receives.

#include <PluginBase/Render/DX12/PipelineStateDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>

#include <functional>

#include <gtest/gtest.h>

#include "ExpectThrow.h"
#include "RecordingFixture.h"

namespace nq::test {
namespace {

using namespace nq::render;

// Shader containers to the backend; the recording device reads no further.
const char kVertexCode[] = "DXBC vertex bytecode";
const char kPixelCode[] = "DXBC pixel bytecode";
const char kComputeCode[] = "DXBC compute bytecode";

EmbeddedShaderData Variant() {
    EmbeddedShaderData data;
    // sizeof counts the terminating null, so each recorded length is one more than the visible
    // text; the compute pipeline test checks BytecodeLength against this same sizeof.
    data.mStages[0] = {"VSMain", sizeof(kVertexCode), kVertexCode};
    data.mStages[1] = {"PSMain", sizeof(kPixelCode), kPixelCode};
    data.mStages[2] = {"CSMain", sizeof(kComputeCode), kComputeCode};
    return data;
}

// SetUp creates the render before every test body, which the tests that call Device() and
// Journal() depend on; the first test instead builds its own runtime and render per iteration.
class PipelinesDX12Test : public RecordingDX12Test {
protected:
    void SetUp() override { MakeRender(); }
};

// A table, a constant-buffer view and an unordered-access view, as the
// shader wrappers add them.
void AddSampleParameters(RootSignature& signature) {
    // Two ranges in one table with pixel visibility; the expected text shows this as parameter 0
    // with visibility 5, the Direct3D 12 value for the pixel stage, and both ranges with "offset
    // append".
    signature.AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 2, 0},
                                  {DescriptorRangeType::UnorderedAccessBuffer, 1, 0}},
                                 ShaderVisibility::Pixel);
    // The two-argument form leaves the register space at 0, as the serialised "space 0" shows.
    signature.AddConstantBufferView(1, ShaderVisibility::All);
    signature.AddUnorderedAccessBufferView(3, 7, ShaderVisibility::Vertex);
}

// Each case is compiled once with the device reporting version 1.1 and once with 1.0; the 1.0 text
// is the 1.1 text without the per-range and per-descriptor "flags" fields, since that version has
// none.
TEST_F(PipelinesDX12Test, RootSignaturesSerialiseInTheDevicesVersion) {
    struct Case {
        const char* what;
        std::function<void(RootSignature&)> build;
        std::string text11;
        std::string text10;
    };
    // Each case pairs a builder with the exact blob text expected for each version; the empty
    // builder checks that a signature with no parameters still serialises its header line.
    const std::vector<Case> cases = {
        {"table, constants and unordered access", AddSampleParameters,
         "version 1.1 flags 0x1d samplers 0\n"
         "0 TABLE visibility 5 | SRV count 2 register 0 space 0 offset append flags 0x0"
         " | UAV count 1 register 0 space 0 offset append flags 0x0\n"
         "1 CBV visibility 0 register 1 space 0 flags 0x0\n"
         "2 UAV visibility 1 register 3 space 0 flags 0x0\n",
         "version 1.0 flags 0x1d samplers 0\n"
         "0 TABLE visibility 5 | SRV count 2 register 0 space 0 offset append"
         " | UAV count 1 register 0 space 0 offset append\n"
         "1 CBV visibility 0 register 1 space 0\n"
         "2 UAV visibility 1 register 3 space 0\n"},
        {"empty", [](RootSignature&) {}, "version 1.1 flags 0x1d samplers 0\n",
         "version 1.0 flags 0x1d samplers 0\n"},
        {"samplers, buffers and textures of the upload pass",
         [](RootSignature& signature) {
             // A sampler-only table, the form a separate sampler table must take since samplers
             // cannot share a table with other range types.
             signature.AddDescriptorTable({{DescriptorRangeType::Sampler, 1, 0}}, ShaderVisibility::Pixel);
             signature.AddShaderResourceBufferView(0, 4, ShaderVisibility::All);
             // The three ranges of this table must appear in the order given, as the expected text
             // lists CBV, SRV, then UAV.
             signature.AddDescriptorTable({{DescriptorRangeType::ConstantBuffer, 1, 2},
                                           {DescriptorRangeType::ShaderResourceBuffer, 3, 1, 9},
                                           {DescriptorRangeType::UnorderedAccessTexture, 1, 5}},
                                          ShaderVisibility::All);
         },
         "version 1.1 flags 0x1d samplers 0\n"
         "0 TABLE visibility 5 | SAMPLER count 1 register 0 space 0 offset append flags 0x0\n"
         "1 SRV visibility 0 register 0 space 0 flags 0x0\n"
         "2 TABLE visibility 0 | CBV count 1 register 2 space 0 offset append flags 0x0"
         " | SRV count 3 register 1 space 0 offset append flags 0x0"
         " | UAV count 1 register 5 space 0 offset append flags 0x0\n",
         "version 1.0 flags 0x1d samplers 0\n"
         "0 TABLE visibility 5 | SAMPLER count 1 register 0 space 0 offset append\n"
         "1 SRV visibility 0 register 0 space 0\n"
         "2 TABLE visibility 0 | CBV count 1 register 2 space 0 offset append"
         " | SRV count 3 register 1 space 0 offset append"
         " | UAV count 1 register 5 space 0 offset append\n"},
    };
    for (const Case& c : cases) {
        // Three cases times two versions gives six runs, each with its own runtime and render.
        for (const D3D_ROOT_SIGNATURE_VERSION highest : {D3D_ROOT_SIGNATURE_VERSION_1_1, D3D_ROOT_SIGNATURE_VERSION_1_0}) {
            SCOPED_TRACE(c.what);
            // A fresh recording runtime per run keeps the journal empty at the start, which the
            // size-1 assertions rely on; the highest version must be set on its device before the
            // render is created from it.
            nq::d3d12::recording::ScopedRecordingRuntime runtime;
            runtime->device.highestRootSignatureVersion = highest;
            auto render = Render::Create(kRenderTypeDX12, 0, 0);
            auto signature = render->GetAnyDevice().CreateRootSignature("Wires");
            c.build(*signature);
            // A reference dynamic_cast throws std::bad_cast if the device returned a non-DX12
            // signature, so the test fails loudly rather than reading a wrong type.
            auto& signatureDX12 = dynamic_cast<RootSignatureDX12&>(*signature);
            // The first call serialises the parameters and creates the native object, adding one
            // journal entry.
            ID3D12RootSignature* native = signatureDX12.CompileAndGet();
            ASSERT_EQ(runtime.journal().rootSignatures.size(), 1u);
            // The recorded blob is the text form of what was serialised, chosen by the version the
            // device reported.
            EXPECT_EQ(runtime.journal().rootSignatures[0].blob,
                      highest == D3D_ROOT_SIGNATURE_VERSION_1_1 ? c.text11 : c.text10);
            EXPECT_EQ(runtime.journal().rootSignatures[0].rootSignature, native);
            // The signature's name is set on the native object, so it is the latest name recorded.
            EXPECT_EQ(runtime.journal().names.back(), L"Wires");
            // Compiled once: a parameter added later is not part of it.
            signature->AddConstantBufferView(9, ShaderVisibility::All);
            // A second call returns the cached native pointer without serialising again, so the
            // journal still holds one signature and the extra CBV is absent from it.
            EXPECT_EQ(signatureDX12.CompileAndGet(), native);
            EXPECT_EQ(runtime.journal().rootSignatures.size(), 1u);
        }
    }
}

// Adds the same view with and without an explicit space; only the type, register and visibility
// are compared, so the space is not part of what this checks.
TEST_F(PipelinesDX12Test, BothFormsOfAnAddGiveTheSameParameter) {
    auto signature = Device().CreateRootSignature("Forms");
    signature->AddShaderResourceBufferView(2, ShaderVisibility::Pixel);
    signature->AddShaderResourceBufferView(2, 11, ShaderVisibility::Pixel);
    const auto& parameters = dynamic_cast<RootSignatureDX12&>(*signature).GetParameters();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].ParameterType, parameters[1].ParameterType);
    EXPECT_EQ(parameters[0].Descriptor.ShaderRegister, parameters[1].Descriptor.ShaderRegister);
    EXPECT_EQ(parameters[0].ShaderVisibility, parameters[1].ShaderVisibility);
}

TEST_F(PipelinesDX12Test, RootSignatureFailures) {
    auto signature = Device().CreateRootSignature("Bad");
    EXPECT_TRUE(Throws([&] { signature->AddConstantBufferView(0, static_cast<ShaderVisibility>(3)); },
                       Message("Failed to get the DX12 shager visibility for the value of 3")));
    EXPECT_TRUE(Throws([&] { signature->AddDescriptorTable({{static_cast<DescriptorRangeType>(6), 1, 0}},
                                                           ShaderVisibility::All); },
                       Message("Failed to get the DX12 descriptor range type for the value of 6")));
    EXPECT_TRUE(dynamic_cast<RootSignatureDX12&>(*signature).GetParameters().empty());

    // Serialisation is forced to fail; with error text present, the thrown message is that text,
    // reported from CompileAndGet.
    Journal().results["SerializeVersionedRootSignature"] = E_INVALIDARG;
    Journal().serializeErrorText = "Shader register range overlaps";
    EXPECT_TRUE(Throws([&] { dynamic_cast<RootSignatureDX12&>(*signature).CompileAndGet(); },
                       InFunction("nq::render::RootSignatureDX12::CompileAndGet", "Shader register range overlaps")));
    // Without error text, the message falls back to naming the signature and the HRESULT. A failed
    // compile caches nothing, so each later call serialises again.
    Journal().serializeErrorText.clear();
    EXPECT_TRUE(Throws([&] { dynamic_cast<RootSignatureDX12&>(*signature).CompileAndGet(); },
                       Message("Failed to serialize root signature \"Bad\": E_INVALIDARG")));
    // With serialisation restored, creation of the native object fails next and surfaces as a
    // RenderException naming the device call.
    Journal().results.erase("SerializeVersionedRootSignature");
    Journal().results["CreateRootSignature"] = E_FAIL;
    EXPECT_TRUE(Throws<RenderException>([&] { dynamic_cast<RootSignatureDX12&>(*signature).CompileAndGet(); },
                                        TextPart("Failed to call DX12 function (E_FAIL): mDevice.CreateRootSignature(")));
}

// Shaders from embedded data return their stage's bytes by pointer; an out-of-range type throws on
// lookup.
TEST_F(PipelinesDX12Test, ShadersFromEmbeddedDataAndSource) {
    ShaderLibraryFromEmbeddedDataDX12 library("Lib", Variant());
    auto vertex = library.GetShader(ShaderType::Vertex);
    EXPECT_EQ(dynamic_cast<ShaderDX12&>(*vertex).GetBytecode().pShaderBytecode, kVertexCode);
    EXPECT_TRUE(Throws([&] { library.GetShader(static_cast<ShaderType>(3)); },
                       Message("Unexpected shader type of 3")));
    // Only the compute slot is filled; asking for an absent stage yields a shader with zero-length
    // bytecode instead of an error.
    EmbeddedShaderData computeOnly;
    computeOnly.mStages[2] = {"CSMain", sizeof(kComputeCode), kComputeCode};
    ShaderLibraryFromEmbeddedDataDX12 compute("Compute", computeOnly);
    EXPECT_EQ(dynamic_cast<ShaderDX12&>(*compute.GetShader(ShaderType::Pixel)).GetBytecode().BytecodeLength, 0u);

    // Code that is no shader container is refused, naming what it is.
    const uint32_t spirv[] = {0x07230203, 0x00010300, 0, 8, 0};
    const char text[] = "float4 main() : SV_Target";
    // Each entry gives code, its byte size and the phrase the error must use to name what the code
    // is.
    const struct {
        const void* code;
        uint32_t size;
        const char* what;
    } refused[] = {
        {spirv, sizeof(spirv), "SPIR-V (this build was made without a DXIL compiler)"},
        {text, sizeof(text), "of no known shader format"},
        {kComputeCode, 3, "too short to be a shader"},
    };
    for (const auto& r : refused) {
        EmbeddedShaderData data;
        data.mStages[2] = {"CSMain", r.size, r.code};
        // Construction accepts the bad data; the check runs only when the stage is requested, so
        // the throw is expected from GetShader.
        ShaderLibraryFromEmbeddedDataDX12 bad("Bad", data);
        EXPECT_TRUE(Throws([&] { bad.GetShader(ShaderType::Compute); },
                           Message(std::string("Shader \"Bad\" cannot run on Direct3D 12: the embedded code of its "
                                               "compute stage is ") +
                                   r.what + ", not DXIL")))
            << r.what;
    }

    // Only the compute stage has compile options: asking for it reaches the compile step, which
    // throws because compiling is unavailable, while the vertex stage fails earlier for lack of
    // options.
    const ShaderCompileOptionsMap options = {{ShaderType::Compute, {"CSMain", "6_0"}}};
    auto source = Device().CreateShaderLibraryFromSource("Source", "Source.hlsl", options);
    EXPECT_TRUE(Throws([&] { source->GetShader(ShaderType::Compute); }, Message("Shader compiling unavailable")));
    EXPECT_TRUE(Throws([&] { source->GetShader(ShaderType::Vertex); },
                       Message("Failed to get compiler options for shader of type 0 with name \"Source\"")));
}

// Shaders from the render's embedded registry are looked up by name and defines, and their stages
// are checked against what Direct3D 12 can run.
TEST_F(PipelinesDX12Test, EmbeddedLibrariesOfTheRegistryRefuseItsSpirv) {
    const auto& shaders = mRender->GetEmbeddedShaders();
    ASSERT_FALSE(shaders.empty()) << "the framework registers its shaders with every render";
    // Uses the first registered shader and its first variant, whichever that is.
    const auto& [name, variants] = *shaders.begin();
    const EmbeddedShaderData& variant = variants.front();
    // The variant's defines are rebuilt as "name=value" strings so the device selects this same
    // variant.
    DefineSet defines;
    for (const auto& [define, value] : variant.mDefines) {
        defines.insert(define + "=" + value);
    }
    auto library = Device().CreateShaderLibraryFromEmbeddedData(name, defines);
    // The registry holds SPIR-V, which Direct3D 12 cannot run: each stage
    // present is refused naming it; an absent stage gives empty bytecode.
    for (const ShaderType type : {ShaderType::Vertex, ShaderType::Pixel, ShaderType::Compute}) {
        // A stage the variant lacks has size 0 and yields empty bytecode; any present stage must
        // be refused.
        if (variant.GetStage(type).mSize == 0) {
            auto shader = library->GetShader(type);
            EXPECT_EQ(dynamic_cast<ShaderDX12&>(*shader).GetBytecode().BytecodeLength, 0u);
        } else {
            EXPECT_TRUE(Throws([&] { library->GetShader(type); },
                               TextPart("\" cannot run on Direct3D 12: the embedded code of its ")))
                << static_cast<int>(type);
        }
    }
    // An unknown name fails when the library is created, not when a shader is requested.
    EXPECT_TRUE(Throws([&] { Device().CreateShaderLibraryFromEmbeddedData("NoSuchShader", {}); },
                       Message("Failed to get embedded shader \"NoSuchShader\"")));
}

TEST_F(PipelinesDX12Test, GraphicsPipelineDescription) {
    ShaderLibraryFromEmbeddedDataDX12 library("Tubes", Variant());
    auto vertex = library.GetShader(ShaderType::Vertex);
    auto pixel = library.GetShader(ShaderType::Pixel);
    auto signature = Device().CreateRootSignature("Tubes");
    AddSampleParameters(*signature);
    // One color attachment with four samples becomes NumRenderTargets 1, RTVFormats[0] and
    // SampleDesc.Count 4; no depth attachment leaves DSVFormat unknown.
    RenderPassDescription pass;
    pass.colorAttachmentCount = 1;
    pass.colorAttachments[0].format = Format::R16G16B16A16Float;
    pass.sampleCount = 4;
    auto renderPass = Device().CreateRenderPass("Pass", pass);

    GraphicsPipelineStateDescription description;
    // Fields are semantic, semantic index, format, input slot and byte offset; TEXCOORD starts at
    // 12 because three 4-byte floats of POSITION come first.
    description.inputElements = {{"POSITION", 0, Format::R32G32B32Float, 0, 0},
                                 {"TEXCOORD", 1, Format::R32G32Float, 0, 12}};
    description.mRootSignature = signature.get();
    description.mVertexShader = vertex.get();
    description.mPixelShader = pixel.get();
    description.blendEnable = true;
    description.srcBlend = BlendFactor::SrcAlpha;
    description.destBlend = BlendFactor::InvSrcAlpha;
    description.blendOp = BlendOp::Max;
    description.fillMode = FillMode::Wireframe;
    description.cullMode = CullMode::Back;
    description.frontFace = FrontFace::CounterClockwise;
    description.depthEnable = true;
    // Depth testing stays on while writes are off, which becomes DepthWriteMask ZERO with
    // DepthFunc LESS_EQUAL.
    description.depthWriteEnable = false;
    description.depthFunc = ComparisonFunc::LessEqual;
    // A line strip maps to the LINE topology type, since pipeline state records only the type.
    description.primitiveTopology = PrimitiveTopology::LineStrip;
    description.mRenderPass = renderPass.get();
    auto pipeline = Device().CreateGraphicsPipelineState("TubesPipelineState", description);

    ASSERT_EQ(Journal().pipelines.size(), 1u);
    const auto& record = Journal().pipelines[0];
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc = record.graphicsDesc;
    EXPECT_TRUE(record.graphics);
    EXPECT_EQ(record.pipeline, dynamic_cast<GraphicsPipelineStateDX12&>(*pipeline).GetNativePipelineState());
    // The pipeline used the signature's compiled object, and CompileAndGet returns that same
    // cached pointer.
    EXPECT_EQ(record.rootSignature, dynamic_cast<RootSignatureDX12&>(*signature).CompileAndGet());
    EXPECT_EQ(record.vertexShader, kVertexCode);
    EXPECT_EQ(record.pixelShader, kPixelCode);
    ASSERT_EQ(record.inputElements.size(), 2u);
    EXPECT_EQ(record.inputElements[1].semanticName, "TEXCOORD");
    EXPECT_EQ(record.inputElements[1].element.SemanticIndex, 1u);
    EXPECT_EQ(record.inputElements[1].element.Format, DXGI_FORMAT_R32G32_FLOAT);
    EXPECT_EQ(record.inputElements[1].element.AlignedByteOffset, 12u);
    EXPECT_EQ(record.inputElements[1].element.InputSlotClass, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA);
    EXPECT_EQ(desc.RasterizerState.FillMode, D3D12_FILL_MODE_WIREFRAME);
    EXPECT_EQ(desc.RasterizerState.CullMode, D3D12_CULL_MODE_BACK);
    EXPECT_TRUE(desc.RasterizerState.FrontCounterClockwise);
    // Depth clipping is enabled though the description has no such field.
    EXPECT_TRUE(desc.RasterizerState.DepthClipEnable);
    // All render target entries get the same blend settings, not just the first; alpha uses ONE as
    // the source factor, and a write mask of 15 enables all four channels.
    for (const auto& target : desc.BlendState.RenderTarget) {
        EXPECT_TRUE(target.BlendEnable);
        EXPECT_EQ(target.SrcBlend, D3D12_BLEND_SRC_ALPHA);
        EXPECT_EQ(target.DestBlend, D3D12_BLEND_INV_SRC_ALPHA);
        EXPECT_EQ(target.BlendOp, D3D12_BLEND_OP_MAX);
        EXPECT_EQ(target.SrcBlendAlpha, D3D12_BLEND_ONE);
        EXPECT_EQ(target.RenderTargetWriteMask, 15);
    }
    EXPECT_TRUE(desc.DepthStencilState.DepthEnable);
    EXPECT_EQ(desc.DepthStencilState.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ZERO);
    EXPECT_EQ(desc.DepthStencilState.DepthFunc, D3D12_COMPARISON_FUNC_LESS_EQUAL);
    EXPECT_FALSE(desc.DepthStencilState.StencilEnable);
    // Every sample is enabled in the mask.
    EXPECT_EQ(desc.SampleMask, 0xFFFFFFFFu);
    EXPECT_EQ(desc.PrimitiveTopologyType, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE);
    EXPECT_EQ(desc.NumRenderTargets, 1u);
    EXPECT_EQ(desc.RTVFormats[0], DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_EQ(desc.RTVFormats[1], DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(desc.DSVFormat, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(desc.SampleDesc.Count, 4u);
    EXPECT_EQ(Journal().names.back(), L"TubesPipelineState");

    // A pixel shader is required.
    description.mPixelShader = nullptr;
    EXPECT_TRUE(Throws([&] { Device().CreateGraphicsPipelineState("NoPixel", description); },
                       Message("Failed to convert \"*desc.mPixelShader\" of type \"Shader\" to type \"ShaderDX12\".")));
    EXPECT_EQ(Journal().pipelines.size(), 1u);
}

// Each topology maps to its topology type, with Undefined treated as triangles; an empty render
// pass gives zero render targets.
TEST_F(PipelinesDX12Test, TopologyTypes) {
    ShaderLibraryFromEmbeddedDataDX12 library("Lib", Variant());
    auto vertex = library.GetShader(ShaderType::Vertex);
    auto pixel = library.GetShader(ShaderType::Pixel);
    auto signature = Device().CreateRootSignature("Sig");
    auto renderPass = Device().CreateRenderPass("Pass", RenderPassDescription{});
    const std::vector<std::pair<PrimitiveTopology, D3D12_PRIMITIVE_TOPOLOGY_TYPE>> cases = {
        {PrimitiveTopology::TriangleStrip, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE},
        {PrimitiveTopology::Undefined, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE},
        {PrimitiveTopology::PointList, D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT},
        {PrimitiveTopology::LineList, D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE},
    };
    // Every iteration appends a record, so back() reads the pipeline just created.
    for (const auto& [topology, type] : cases) {
        GraphicsPipelineStateDescription description;
        description.mRootSignature = signature.get();
        description.mVertexShader = vertex.get();
        description.mPixelShader = pixel.get();
        description.mRenderPass = renderPass.get();
        description.primitiveTopology = topology;
        auto pipeline = Device().CreateGraphicsPipelineState("P", description);
        EXPECT_EQ(Journal().pipelines.back().graphicsDesc.PrimitiveTopologyType, type);
        EXPECT_EQ(Journal().pipelines.back().graphicsDesc.NumRenderTargets, 0u);
    }
}

TEST_F(PipelinesDX12Test, ComputePipelineDescriptionAndFailure) {
    ShaderLibraryFromEmbeddedDataDX12 library("Wires", Variant());
    auto compute = library.GetShader(ShaderType::Compute);
    auto signature = Device().CreateRootSignature("Wires");
    signature->AddUnorderedAccessBufferView(0, ShaderVisibility::All);
    // Aggregate order is root signature, then compute shader.
    ComputePipelineStateDescription description{signature.get(), compute.get()};
    auto pipeline = Device().CreateComputePipelineState("WiresPipelineState", description);
    ASSERT_EQ(Journal().pipelines.size(), 1u);
    EXPECT_FALSE(Journal().pipelines[0].graphics);
    EXPECT_EQ(Journal().pipelines[0].computeShader, kComputeCode);
    // The length includes the terminating null of the source array.
    EXPECT_EQ(Journal().pipelines[0].computeDesc.CS.BytecodeLength, sizeof(kComputeCode));
    EXPECT_EQ(Journal().pipelines[0].rootSignature, dynamic_cast<RootSignatureDX12&>(*signature).CompileAndGet());

    // A removed device makes the creation fail, and the message quotes the removal reason the
    // device reports rather than the creation HRESULT.
    Journal().results["CreateComputePipelineState"] = DXGI_ERROR_DEVICE_REMOVED;
    Journal().results["GetDeviceRemovedReason"] = DXGI_ERROR_DEVICE_HUNG;
    EXPECT_TRUE(Throws<RenderException>(
        [&] { Device().CreateComputePipelineState("Lost", description); },
        InFunction("nq::render::ComputePipelineStateDX12::Init",
                   "Failed to call DX12 function (Device removed DXGI_ERROR_DEVICE_HUNG): "
                   "mDevice.CreateComputePipelineState( "
                   "&psoDesc, IID_PPV_ARGS(&mPipelineState))")));
    // Results are cleared on the next line so the only failure left is the missing root signature,
    // which fails conversion before any device call.
    description.mRootSignature = nullptr;
    Journal().results.clear();
    EXPECT_TRUE(Throws([&] { Device().CreateComputePipelineState("NoSignature", description); },
                       Message("Failed to convert \"*desc.mRootSignature\" of type \"RootSignature\" to type "
                               "\"RootSignatureDX12\".")));
}

}  // namespace
}  // namespace nq::test
