#pragma once

// Compiled shader stages. A shader library is one shader's set of stages
// (vertex, pixel, compute), made by the device from an embedded variant or,
// where a compiler exists, from source; every GetShader makes a new stage
// object.

#include <map>
#include <string>
#include <string_view>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

class Shader {
public:
    static constexpr std::string_view kTypeName = "Shader";

    virtual ~Shader() = default;
};

class ShaderLibrary : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "ShaderLibrary";

    using ObjectWithName::ObjectWithName;

    // The stage of the given type; a stage the library does not have gives a
    // shader with empty code, which fails only when a pipeline uses it.
    virtual UniquePtr<Shader> GetShader(ShaderType type) = 0;
};

// What the compile-from-source path needs per stage.
struct ShaderCompileOptions {
    std::string entryPoint;
    // Such as "6_0", appended to the stage's target prefix.
    std::string shaderModel;
};

// Compile options per stage; a library made from source keeps a reference to
// the caller's map, which must outlive it.
using ShaderCompileOptionsMap = std::map<ShaderType, ShaderCompileOptions>;

}  // namespace nq::render
