#pragma once

// The expressions that make the Transform group follow a linked null layer.
// The texts are built here, apart from the host calls of
// ParametersManager::LinkNullObject, so that they can be checked as text.

#include <glm/vec3.hpp>

#include <string>
#include <string_view>

// Base name of the null layer a link creates; the host's layer names make it
// unique ("Mirvo Transform Null 1", ...).
inline constexpr const char* kTransformNullName = "Mirvo Transform Null";

// The Transform values read at link time (rotation in degrees, as the host's
// streams hold it).
struct NullLinkValues {
    glm::dvec3 anchor{0.0};
    glm::dvec3 translation{0.0};
    glm::dvec3 rotation{0.0};
};

struct NullLinkExpressions {
    std::string anchor;
    std::string translation;
    std::string rotationX;
    std::string rotationY;
    std::string rotationZ;
    std::string scaleX;
    std::string scaleY;
    std::string scaleZ;
};

// Each expression is a prefix naming the null, then a body that adds the
// null's change since link time to the parameter's own value. The null's
// name is written as an escaped string literal, so no name can end the
// literal or add statements. Numbers are written in their shortest exact
// form; a number that is not finite has no expression form and fails with
// an nq::Exception naming it.
NullLinkExpressions MakeNullLinkExpressions(std::string_view nullName, const NullLinkValues& values);
