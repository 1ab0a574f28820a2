#pragma once

// The one JSON form of the glm vector and matrix types: vectors as arrays
// of their components, a mat4 as the flat array of its 16 floats in memory
// (column-major) order. Floats are widened to double JSON numbers.
//
// The functions live in namespace glm so that nlohmann::json finds them by
// argument-dependent lookup.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

namespace glm {

void to_json(nlohmann::json& j, const vec2& v);
void to_json(nlohmann::json& j, const vec3& v);
void to_json(nlohmann::json& j, const vec4& v);
void to_json(nlohmann::json& j, const mat4& m);

// Components from the array's first elements; each may be a boolean or any
// JSON number. Another kind fails with the JSON library's type error, a
// value that is not an array with its operator[] error and an array that is
// too short with its out-of-range error.
void from_json(const nlohmann::json& j, vec2& v);
void from_json(const nlohmann::json& j, vec3& v);

}  // namespace glm
