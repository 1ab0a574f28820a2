/*
 * Scale factors for serializing spatial parameter values: an absolute set that is always 1 and a
 * relative set built from the composition size. GetSerializedScale picks a set by the parameter's
 * SerializeAbsoluteCoordinate flag, and the GetScaleComponents functions pick factors by the
 * component number that GetCoordinateComponent gives.
 */
#include <PluginBase/Parameters/SpatialValues.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Parameters/ParameterDescription.h>

namespace nq {

// Relative factors divide by the composition size: for 1920 x 1080 they are 1/1920 for x and
// 1/1080 for both y and z, so z is measured against the height.
SpatialValues SpatialValues::ForComposition(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        NQ_THROW("Invalid composition size {} x {} for spatial values", width, height);
    }
    SpatialValues values;
    values.mMode = kModeAvailable;
    values.mAbsolute = {false, {1.0f, 1.0f, 1.0f}};
    values.mRelative = {true,
                        {1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height),
                         1.0f / static_cast<float>(height)}};
    return values;
}

SpatialValues SpatialValues::Identity() { return SpatialValues{}; }

// Only kModeAvailable passes; kModeUnavailable throws naming the parameter, any other mode throws
// naming the mode.
void SpatialValues::CheckMode(const ParameterDescription& description) const {
    if (mMode == kModeAvailable) {
        return;
    }
    if (mMode == kModeUnavailable) {
        NQ_THROW("Failed to get spacial parameter {}", description.mFullName);
    }
    NQ_THROW("Unexpected spatial values processing mode of {}", mMode);
}

// Component 0 (no coordinate flag) and 1 (X) both take the x factor, 2 the y factor and 3 the z
// factor; anything else throws.
float SpatialValues::GetScaleComponents(const glm::vec3& factors, int component) {
    switch (component) {
    case 0:
    case 1: return factors.x;
    case 2: return factors.y;
    case 3: return factors.z;
    default: NQ_THROW("Unexpected spatial scale components of {}", component);
    }
}

// A two-part value accepts only component 0, taking the x and y factors together.
glm::vec2 SpatialValues::GetScaleComponents2(const glm::vec3& factors, int component) {
    switch (component) {
    case 0: return {factors.x, factors.y};
    case 1:
    case 2:
    case 3: NQ_THROW("Unsupported spatial scale components of {}", component);
    default: NQ_THROW("Unexpected spatial scale components of {}", component);
    }
}

glm::vec3 SpatialValues::GetScaleComponents3(const glm::vec3& factors, int component) {
    switch (component) {
    case 0: return factors;
    case 1:
    case 2:
    case 3: NQ_THROW("Unsupported spatial scale components of {}", component);
    default: NQ_THROW("Unexpected spatial scale components of {}", component);
    }
}

bool SpatialValues::IsSerializeAbsoluteCoordinate(const ParameterDescription& description) {
    return description.HasFlag(ParameterFlag::SerializeAbsoluteCoordinate);
}

const SpatialScale& SpatialValues::GetSerializedScale(const ParameterDescription& description) const {
    return IsSerializeAbsoluteCoordinate(description) ? mAbsolute : mRelative;
}

// Flags are tested in X, Y, Z order, so a description carrying several gets the first; none gives
// 0.
int GetCoordinateComponent(const ParameterDescription& description) {
    if (description.HasFlag(ParameterFlag::XCoordinate)) return 1;
    if (description.HasFlag(ParameterFlag::YCoordinate)) return 2;
    if (description.HasFlag(ParameterFlag::ZCoordinate)) return 3;
    return 0;
}

}  // namespace nq
