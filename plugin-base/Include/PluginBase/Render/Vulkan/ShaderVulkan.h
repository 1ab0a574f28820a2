#pragma once

// Shader stages of the Vulkan backend: one shader module per stage, made
// from the registered SPIR-V of an embedded variant (the data is passed to
// vkCreateShaderModule unchanged). Compiling from source is not available in
// this build: the source library fails as the compiler does.

#include <string>
#include <string_view>

#include <volk.h>

#include <PluginBase/Render/EmbeddedShaderData.h>
#include <PluginBase/Render/Shader.h>

namespace nq::render {

class DeviceVulkan;

// "vertex", "pixel" or "compute", for messages.
const char* GetShaderStageNameVulkan(ShaderType type);

class ShaderVulkan : public Shader {
public:
    static constexpr std::string_view kTypeName = "ShaderVulkan";

    // Takes ownership of the module; the code is kept for the pipelines'
    // binding checks (empty for a stage the library does not have).
    ShaderVulkan(DeviceVulkan& device, VkShaderModule module, std::string entryPoint, ShaderType type,
                 const uint32_t* code, size_t codeWords);
    ~ShaderVulkan() override;

    ShaderVulkan(const ShaderVulkan&) = delete;
    ShaderVulkan& operator=(const ShaderVulkan&) = delete;

    VkShaderModule GetModule() const noexcept { return mModule; }
    const std::string& GetEntryPoint() const noexcept { return mEntryPoint; }
    ShaderType GetType() const noexcept { return mType; }
    const uint32_t* GetCode() const noexcept { return mCode; }
    size_t GetCodeWords() const noexcept { return mCodeWords; }

private:
    DeviceVulkan& mDevice;
    VkShaderModule mModule = VK_NULL_HANDLE;
    std::string mEntryPoint;
    ShaderType mType;
    const uint32_t* mCode;
    size_t mCodeWords;
};

class ShaderLibraryFromEmbeddedDataVulkan : public ShaderLibrary {
public:
    static constexpr std::string_view kTypeName = "ShaderLibraryFromEmbeddedDataVulkan";

    ShaderLibraryFromEmbeddedDataVulkan(DeviceVulkan& device, std::string_view name, const EmbeddedShaderData& data);

    // Types other than vertex, pixel and compute fail with "Unexpected shader
    // type of {}"; a stage the variant lacks gives a shader without a module,
    // which a pipeline rejects.
    UniquePtr<Shader> GetShader(ShaderType type) override;

private:
    DeviceVulkan& mDevice;
    EmbeddedShaderData mData;
};

class ShaderLibraryFromSourceVulkan : public ShaderLibrary {
public:
    static constexpr std::string_view kTypeName = "ShaderLibraryFromSourceVulkan";

    // Keeps a reference to the options, which must outlive the library.
    ShaderLibraryFromSourceVulkan(DeviceVulkan& device, std::string_view name, std::string sourceName,
                                  const ShaderCompileOptionsMap& options);

    // "Failed to get compiler options for shader of type {} with name \"{}\""
    // without options for the type; otherwise the compiler's failure
    // ("Shader compiling unavailable").
    UniquePtr<Shader> GetShader(ShaderType type) override;

private:
    DeviceVulkan& mDevice;
    std::string mSourceName;
    const ShaderCompileOptionsMap& mOptions;
};

}  // namespace nq::render
