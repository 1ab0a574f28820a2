#pragma once

// Reading helpers shared by the custom values' FromJSON. They keep the JSON
// library's own errors for wrong member types ("type must be number, but is
// null", ...) and turn numbers that do not fit the stored type into an
// nq::Exception instead of an undefined conversion.

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nq::customjson {

// Custom values (ramps, gradients) compare equal when their keys' numbers
// differ by at most this much, so a value read back from its text equals
// the value written.
inline constexpr float kEqualityTolerance = 0.00001f;

// Strict parse (no comments, ParseJson); throws the library's parse error,
// or JsonDepthError for a value nested too deeply.
nlohmann::json Parse(std::string_view text);

// The member of an object, or null when the document is no object or lacks it.
const nlohmann::json& Member(const nlohmann::json& document, const char* name);

// The array itself; anything else throws "type must be array, but is ...".
const nlohmann::json::array_t& ReadArray(const nlohmann::json& value);

// A number (or boolean) truncated to int32; out of range throws an error
// that names the value (`name`, "ramp type") and the number.
int32_t ReadInt32(const nlohmann::json& value, std::string_view name);

// A number (or boolean) narrowed to float; beyond the float range throws,
// naming the value, so every result is finite.
float ReadFloat(const nlohmann::json& value, std::string_view name);

}  // namespace nq::customjson
