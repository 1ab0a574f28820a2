#pragma once

// The compile-from-source entry of the shader libraries. Shaders are compiled
// when the library is built; nothing is compiled at run time, so every
// request fails.

#include <filesystem>
#include <string>
#include <vector>

namespace nq::render {

class DXCompiler {
public:
    // Always throws nq::Exception "Shader compiling unavailable" (512).
    [[noreturn]] void CompileFromSource(const std::filesystem::path& sourcePath, const std::string& name,
                                        const std::string& entryPoint, const std::string& target,
                                        const std::vector<std::string>& defines,
                                        const std::vector<std::u16string>& shaderFolders) const;
};

}  // namespace nq::render
