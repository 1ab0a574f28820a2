/*
 * Wraps SPIR-V shader modules and provides two shader libraries that produce them per stage.
 * ShaderVulkan owns a VkShaderModule, which may be null, along with its entry point, stage, code
 * pointer and code length in 32-bit words. The embedded-data library creates a module from each
 * stage's bytes. The source library hands the stage to the render's shader compiler with that
 * stage's options.
 */
#include <PluginBase/Render/Vulkan/ShaderVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/RenderVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

namespace nq::render {

// Names a stage for error messages; every type other than vertex and pixel is named compute.
const char* GetShaderStageNameVulkan(ShaderType type) {
    switch (type) {
        case ShaderType::Vertex: return "vertex";
        case ShaderType::Pixel: return "pixel";
        default: return "compute";
    }
}

ShaderVulkan::ShaderVulkan(DeviceVulkan& device, VkShaderModule module, std::string entryPoint, ShaderType type,
                           const uint32_t* code, size_t codeWords)
    : mDevice(device), mModule(module), mEntryPoint(std::move(entryPoint)), mType(type), mCode(code),
      mCodeWords(codeWords) {}

ShaderVulkan::~ShaderVulkan() {
    if (mModule != VK_NULL_HANDLE) {
        vkDestroyShaderModule(mDevice.GetNativeDevice(), mModule, nullptr);
    }
}

ShaderLibraryFromEmbeddedDataVulkan::ShaderLibraryFromEmbeddedDataVulkan(DeviceVulkan& device, std::string_view name,
                                                                         const EmbeddedShaderData& data)
    : ShaderLibrary(name), mDevice(device), mData(data) {}

UniquePtr<Shader> ShaderLibraryFromEmbeddedDataVulkan::GetShader(ShaderType type) {
    // Only these three stages are accepted; any other value throws before the embedded data is
    // read.
    if (type != ShaderType::Vertex && type != ShaderType::Pixel && type != ShaderType::Compute) {
        NQ_THROW("Unexpected shader type of {}", static_cast<int32_t>(type));
    }
    const EmbeddedShaderStage& stage = mData.GetStage(type);
    if (stage.mData == nullptr || stage.mSize == 0) {
        // No module can be empty: the stage stays without one, and a pipeline
        // that uses it fails naming it.
        return MakeUnique<Shader, ShaderVulkan>(mDevice, VK_NULL_HANDLE, stage.mEntryPoint, type, nullptr, 0);
    }
    // SPIR-V is a stream of 32-bit words, so the byte size must divide by 4: 12 bytes is 3 words,
    // while 10 bytes throws.
    if (stage.mSize % 4 != 0) {
        NQ_THROW("The {} stage of the shader {} is {} bytes, not whole SPIR-V words", GetShaderStageNameVulkan(type), GetName(),
                 stage.mSize);
    }
    VkShaderModuleCreateInfo shaderModuleCI{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    // codeSize is given in bytes, while the ShaderVulkan below receives the length in words.
    shaderModuleCI.codeSize = stage.mSize;
    shaderModuleCI.pCode = static_cast<const uint32_t*>(stage.mData);
    VkShaderModule shaderModule = VK_NULL_HANDLE;
    NQ_VK_CHECK(vkCreateShaderModule(mDevice.GetNativeDevice(), &shaderModuleCI, nullptr, &shaderModule),
                "vkCreateShaderModule( mDevice.GetNativeDevice(), &shaderModuleCI, nullptr, &shaderModule)");
    return MakeUnique<Shader, ShaderVulkan>(mDevice, shaderModule, stage.mEntryPoint, type,
                                            static_cast<const uint32_t*>(stage.mData), stage.mSize / 4);
}

ShaderLibraryFromSourceVulkan::ShaderLibraryFromSourceVulkan(DeviceVulkan& device, std::string_view name,
                                                             std::string sourceName,
                                                             const ShaderCompileOptionsMap& options)
    : ShaderLibrary(name), mDevice(device), mSourceName(std::move(sourceName)), mOptions(options) {}

UniquePtr<Shader> ShaderLibraryFromSourceVulkan::GetShader(ShaderType type) {
    const auto options = mOptions.find(type);
    // A stage without compile options cannot be built, so this throws, naming the stage's numeric
    // type and the library.
    if (options == mOptions.end()) {
        NQ_THROW("Failed to get compiler options for shader of type {} with name \"{}\"", static_cast<int32_t>(type),
                 GetName());
    }
    Render& render = mDevice.GetRender();
    // The compile target joins the stage's prefix to the options' shader model. The render's
    // defines and shader folders are passed so every stage compiles against the same settings.
    const std::string target = GetTargetPrefixForShaderType(type) + options->second.shaderModel;
    render.GetShaderCompiler().CompileFromSource(mSourceName, GetName(), options->second.entryPoint, target,
                                                 render.GetDefines(), render.GetShaderFolders());
}

}  // namespace nq::render
