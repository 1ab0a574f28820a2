#pragma once

// One variant of an embedded shader: a define set together with the stages
// compiled with those defines. The compiled bytes are static data of the
// library; the registry never copies or frees them.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

struct EmbeddedShaderStage {
    // Name of the stage's entry function; empty when the variant has no such stage.
    std::string mEntryPoint;
    // Byte count of the compiled stage; 0 when absent.
    uint32_t mSize = 0;
    // The compiled stage in the library's read-only data; none when absent.
    const void* mData = nullptr;
};

struct EmbeddedShaderData {
    // Define name to value; empty for the plain variant.
    std::map<std::string, std::string> mDefines;
    // Indexed by ShaderType: vertex, pixel, compute.
    std::array<EmbeddedShaderStage, kShaderTypeCount> mStages;

    const EmbeddedShaderStage& GetStage(ShaderType type) const { return mStages.at(static_cast<size_t>(type)); }
};

// Define texts of a lookup: a define name followed by "=" and a value, or a
// name alone, which means the value "1".
using DefineSet = std::set<std::string>;

// The define map of a define set: a text is split at its first "="; a name
// met twice keeps the value of the later text.
std::map<std::string, std::string> MakeDefineMap(const DefineSet& defines);

}  // namespace nq::render
