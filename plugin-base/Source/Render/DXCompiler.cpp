/*
 * Always throws: this build compiles no shaders from source, whatever path, entry point, target,
 * defines or folders it is given.
 */
#include <PluginBase/Render/DXCompiler.h>

#include <PluginBase/Exception.h>

namespace nq::render {

void DXCompiler::CompileFromSource(const std::filesystem::path& sourcePath, const std::string& name,
                                   const std::string& entryPoint, const std::string& target,
                                   const std::vector<std::string>& defines,
                                   const std::vector<std::u16string>& shaderFolders) const {
    NQ_THROW("Shader compiling unavailable");
}

}  // namespace nq::render
