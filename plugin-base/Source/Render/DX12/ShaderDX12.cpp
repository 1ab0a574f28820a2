#include <PluginBase/Render/DX12/ShaderDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/RenderDX12.h>

namespace nq::render {

UniquePtr<Shader> ShaderLibraryFromEmbeddedDataDX12::GetShader(ShaderType type) {
    const auto index = static_cast<int32_t>(type);
    if (index < 0 || index >= kShaderTypeCount) {
        NQ_THROW("Unexpected shader type of {}", index);
    }
    const EmbeddedShaderStage& stage = mVariant.GetStage(type);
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
