#pragma once

// How point coordinates and coordinate sliders are scaled between the host's
// pixels and the units a caller wants. The absolute scale serves the plain
// accessors and points flagged SerializeAbsoluteCoordinate; the relative
// scale serves serialized values (fractions of the composition size).

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace nq {

class ParameterDescription;

struct SpatialScale {
    bool mEnabled = false;
    glm::vec3 mFactors{1.0f, 1.0f, 1.0f};
};

struct SpatialValues {
    static constexpr int kModeAvailable = 0;
    static constexpr int kModeUnavailable = 1;

    int mMode = kModeAvailable;
    SpatialScale mAbsolute;
    SpatialScale mRelative;

    // The host bridge's values for a composition: absolute scale off,
    // relative scale (1 / width, 1 / height, 1 / height).
    static SpatialValues ForComposition(int32_t width, int32_t height);
    // Both scales off: values pass unchanged.
    static SpatialValues Identity();

    // Throws when scaling is unavailable (naming the parameter) or the mode
    // is invalid.
    void CheckMode(const ParameterDescription& description) const;

    // Component 0 or 1 gives x, 2 gives y, 3 gives z.
    static float GetScaleComponents(const glm::vec3& factors, int component);
    // Component 0 gives the whole vector; 1 to 3 are unsupported here.
    static glm::vec2 GetScaleComponents2(const glm::vec3& factors, int component);
    static glm::vec3 GetScaleComponents3(const glm::vec3& factors, int component);

    static bool IsSerializeAbsoluteCoordinate(const ParameterDescription& description);

    // The scale of serialized points: absolute for descriptions flagged
    // SerializeAbsoluteCoordinate, else relative.
    const SpatialScale& GetSerializedScale(const ParameterDescription& description) const;
};

// The component a coordinate slider is scaled with: 1 for XCoordinate, 2 for
// YCoordinate, 3 for ZCoordinate (first match in that order), 0 for none.
int GetCoordinateComponent(const ParameterDescription& description);

}  // namespace nq
