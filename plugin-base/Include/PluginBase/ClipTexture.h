#pragma once

// One clip as the effect's shaders sample it: a 2-D array texture with one
// slice per tile of the clip, and the numbers that address its valid area.
// The texture is borrowed from the thread's clip textures.

#include <cstdint>

#include <glm/vec2.hpp>

namespace nq {

namespace render {
class Texture;
}

struct ClipTexture {
    int32_t isEmpty = 0;     // 1 for the shared empty texture
    glm::vec2 size{0.0f};    // the clip's width and height in pixels
    glm::vec2 border{0.0f};  // left and top border in pixels (0 or 1)
    glm::vec2 tileStep{0.0f};
    glm::vec2 textureSize{0.0f};
    glm::vec2 tileCount{0.0f};
    render::Texture* texture = nullptr;
    glm::ivec2 origin{0};  // the clip's offset in its layer
};

}  // namespace nq
