#pragma once

// The seed surface of a frame as triangles: three 32-bit indices per
// triangle, positions (w = 1) and, when the model has them, one texture
// coordinate (u, v, 1, 0) per index entry, not per vertex. Made by the
// contour mesh builder and the OBJ reader; empty when the frame has no mesh.

#include <cstdint>
#include <vector>

#include <glm/vec4.hpp>

struct Mesh {
    std::vector<uint32_t> indices;
    std::vector<glm::vec4> positions;
    std::vector<glm::vec4> texCoords;
};
