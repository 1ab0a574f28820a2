// OBJ model text as the effect reads a user's model file: any text either
// gives a mesh whose indices all name a vertex and whose texture coordinates
// follow the indices, or an nq::Exception.

#include "ObjLoader.h"

#include <PluginBase/Exception.h>

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Mesh mesh;
    try {
        mesh = LoadObj(text, "fuzz.obj");
    } catch (const nq::Exception&) {
        return 0;
    }
    if (mesh.indices.size() % 3 != 0 || (!mesh.texCoords.empty() && mesh.texCoords.size() != mesh.indices.size())) {
        std::abort();
    }
    for (uint32_t index : mesh.indices) {
        if (index >= mesh.positions.size()) {
            std::abort();
        }
    }
    for (const auto& position : mesh.positions) {
        if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
            std::abort();
        }
    }
    return 0;
}
