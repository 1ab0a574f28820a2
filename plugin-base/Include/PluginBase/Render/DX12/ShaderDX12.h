#pragma once

// Shader stages and shader libraries of the Direct3D 12 backend. Embedded
// bytecode is not copied: a stage points into the library's read-only data.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <PluginBase/Render/DX12/NativeDX12.h>
#include <PluginBase/Render/EmbeddedShaderData.h>
#include <PluginBase/Render/Shader.h>

namespace nq::render {

class RenderDX12;

class ShaderDX12 : public Shader {
public:
    static constexpr std::string_view kTypeName = "ShaderDX12";

    // Bytecode that lives as long as the program (embedded data).
    ShaderDX12(const void* code, size_t size) : mBytecode{code, size} {}
    // Bytecode compiled at run time, owned by the shader.
    explicit ShaderDX12(std::shared_ptr<const std::string> compiled)
        : mBytecode{compiled->data(), compiled->size()}, mCompiled(std::move(compiled)) {}

    const D3D12_SHADER_BYTECODE& GetBytecode() const noexcept { return mBytecode; }

private:
    D3D12_SHADER_BYTECODE mBytecode;
    std::shared_ptr<const std::string> mCompiled;
};

class ShaderLibraryFromEmbeddedDataDX12 : public ShaderLibrary {
public:
    static constexpr std::string_view kTypeName = "ShaderLibraryFromEmbeddedDataDX12";

    ShaderLibraryFromEmbeddedDataDX12(std::string_view name, const EmbeddedShaderData& variant)
        : ShaderLibrary(name), mVariant(variant) {}

    // A stage the variant lacks gives a shader with empty bytecode; a type
    // outside 0 to 2 fails with "Unexpected shader type of {}".
    UniquePtr<Shader> GetShader(ShaderType type) override;

private:
    EmbeddedShaderData mVariant;
};

class ShaderLibraryFromSourceDX12 : public ShaderLibrary {
public:
    static constexpr std::string_view kTypeName = "ShaderLibraryFromSourceDX12";

    // `options` must outlive the library.
    ShaderLibraryFromSourceDX12(std::string_view name, RenderDX12& render, std::string sourcePath,
                                const ShaderCompileOptionsMap& options)
        : ShaderLibrary(name), mRender(&render), mSourcePath(std::move(sourcePath)), mOptions(&options) {}

    // Compiles through the render's shader compiler, which is unavailable in
    // this system.
    UniquePtr<Shader> GetShader(ShaderType type) override;

private:
    RenderDX12* mRender;
    std::string mSourcePath;
    const ShaderCompileOptionsMap* mOptions;
};

}  // namespace nq::render
