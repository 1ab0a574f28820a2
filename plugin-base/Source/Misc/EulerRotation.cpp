/*
 * Builds one rotation matrix from three angles about the X, Y and Z axes.
 */
#include <PluginBase/Misc/EulerRotation.h>

#include <glm/gtc/matrix_transform.hpp>

namespace nq {

glm::mat4 MakeRotationXYZ(const glm::vec3& angles) {
    const glm::mat4 identity(1.0f);
    const glm::mat4 rx = glm::rotate(identity, angles.x, glm::vec3(1.0f, 0.0f, 0.0f));
    const glm::mat4 ry = glm::rotate(identity, angles.y, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 rz = glm::rotate(identity, angles.z, glm::vec3(0.0f, 0.0f, 1.0f));
    // On a column vector the Z rotation applies first, then Y, then X.
    return rx * ry * rz;
}

}  // namespace nq
