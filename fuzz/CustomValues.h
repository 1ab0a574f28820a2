#pragma once

// The four custom value types, chosen by the first byte of a fuzz input.

#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

#include <PluginBase/Parameters/CustomBase.h>
#include <PluginBase/Parameters/Gradient.h>
#include <PluginBase/Parameters/GradientColorSpace.h>
#include <PluginBase/Parameters/VectorPath2DData.h>
#include <PluginBase/Ramp.h>

namespace nqfuzz {

enum class CustomKind : uint8_t { Ramp, Gradient, GradientColorSpace, VectorPath2D, Count };

// A value of the kind as the host makes it before reading a stored one.
inline std::unique_ptr<nq::CustomBase> MakeCustomValue(CustomKind kind) {
    switch (kind) {
    case CustomKind::Ramp: return std::make_unique<nq::Ramp>(0, 1.0f, 1.0f);
    case CustomKind::Gradient: return std::make_unique<nq::Gradient>(3, glm::vec3(1.0f), glm::vec3(1.0f));
    case CustomKind::GradientColorSpace:
        return std::make_unique<nq::GradientColorSpace>(0, glm::vec3(1.0f), glm::vec3(1.0f));
    default: return std::make_unique<nq::VectorPath2DData>();
    }
}

inline CustomKind KindOf(uint8_t selector) {
    return static_cast<CustomKind>(selector % static_cast<uint8_t>(CustomKind::Count));
}

}  // namespace nqfuzz
