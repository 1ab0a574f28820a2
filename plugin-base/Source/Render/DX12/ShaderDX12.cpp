#include <PluginBase/Render/DX12/ShaderDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/RenderDX12.h>

namespace nq::render {

namespace {

// What the embedded bytes of a stage are, by their first word: Direct3D 12
// takes shader containers ("DXBC", holding DXIL or older bytecode); the
// library's table holds SPIR-V where the build had no DXIL compiler.
std::string_view BytecodeFormat(const EmbeddedShaderStage& stage) {
    if (stage.mSize < 4 || stage.mData == nullptr) {
        return "too short to be a shader";
    }
    const auto* bytes = static_cast<const unsigned char*>(stage.mData);
    if (bytes[0] == 'D' && bytes[1] == 'X' && bytes[2] == 'B' && bytes[3] == 'C') {
        return {};
    }
    if (bytes[0] == 0x03 && bytes[1] == 0x02 && bytes[2] == 0x23 && bytes[3] == 0x07) {
        return "SPIR-V (this build was made without a DXIL compiler)";
    }
    return "of no known shader format";
}

constexpr const char* kStageNames[kShaderTypeCount] = {"vertex", "pixel", "compute"};

}  // namespace

UniquePtr<Shader> ShaderLibraryFromEmbeddedDataDX12::GetShader(ShaderType type) {
    const auto index = static_cast<int32_t>(type);
    if (index < 0 || index >= kShaderTypeCount) {
        NQ_THROW("Unexpected shader type of {}", index);
    }
    const EmbeddedShaderStage& stage = mVariant.GetStage(type);
    if (stage.mSize != 0) {
        if (const std::string_view format = BytecodeFormat(stage); !format.empty()) {
            NQ_THROW("Shader \"{}\" cannot run on Direct3D 12: the embedded code of its {} stage is {}, not DXIL",
                     GetName(), kStageNames[index], format);
        }
    }
    return MakeUnique<Shader, ShaderDX12>(stage.mSize != 0 ? stage.mData : nullptr, static_cast<size_t>(stage.mSize));
}

UniquePtr<Shader> ShaderLibraryFromSourceDX12::GetShader(ShaderType type) {
    const auto found = mOptions->find(type);
    if (found == mOptions->end()) {
        NQ_THROW("Failed to get compiler options for shader of type {} with name \"{}\"", static_cast<int32_t>(type),
                 GetName());
    }
    const std::vector<std::string> defines = mRender->GetDefines();
    const std::string target = GetTargetPrefixForShaderType(type) + found->second.shaderModel;
    // No compiler exists at run time: this always throws "Shader compiling unavailable".
    mRender->GetShaderCompiler().CompileFromSource(mSourcePath, GetName(), found->second.entryPoint, target, defines,
                                                   mRender->GetShaderFolders());
}

}  // namespace nq::render
