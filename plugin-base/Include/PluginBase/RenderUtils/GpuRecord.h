// What a record shared by the C++ code and the shaders is written with. A
// record header is compiled by both: fields are written with the shader
// language's types, which NQ_GPU_RECORD_TYPES names, inside each record, for
// C++ (std::uint32_t and glm's vectors and column-major matrices); C++ default
// values are given with NQ_GPU_DEFAULT and vanish for the shaders. Layouts
// checked with static_assert sit in the C++-only part of a record header:
// what the compilers cannot see is the shader language's packing.
//
// Include guards rather than #pragma once: the shader compilers read this
// file too.

#ifndef NQ_GPU_RECORD_H
#define NQ_GPU_RECORD_H

#ifdef __cplusplus

#include <cstddef>
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// Member aliases, so that the shader language's names stay inside the
// record and never reach the global namespace.
#define NQ_GPU_RECORD_TYPES       \
    using uint = std::uint32_t;   \
    using float2 = glm::vec2;     \
    using float3 = glm::vec3;     \
    using float4 = glm::vec4;     \
    using float4x4 = glm::mat4;

#define NQ_GPU_DEFAULT(value) {value}

// A record-level constant: `NQ_GPU_UINT_CONSTANT kName = 4u;`.
#define NQ_GPU_UINT_CONSTANT inline constexpr std::uint32_t

#else

#define NQ_GPU_RECORD_TYPES
#define NQ_GPU_DEFAULT(value)
#define NQ_GPU_UINT_CONSTANT static const uint

#endif

#endif
