#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace nq {

// Rotation by three Euler angles in radians: Rx(angles.x) * Ry(angles.y) *
// Rz(angles.z), each a right-handed rotation about its axis. A column vector
// multiplied by the result is turned about z first, then y, then x.
glm::mat4 MakeRotationXYZ(const glm::vec3& angles);

}  // namespace nq
