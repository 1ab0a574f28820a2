#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

// A triangle mesh: three 32-bit indices per triangle, positions (w = 1) and,
// when the model has them, one texture coordinate per index entry: (u, v, 1,
// 0) for a corner that has one, zero for a corner that has none. Empty when
// the frame has no mesh.
struct Mesh {
    std::vector<uint32_t> indices;
    std::vector<glm::vec4> positions;
    std::vector<glm::vec4> texCoords;
};
