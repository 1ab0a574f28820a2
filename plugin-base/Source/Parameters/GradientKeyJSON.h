#pragma once

// The JSON form of gradient keys, shared by both gradient values:
// [[position, {"color": [r, g, b], "type": int}], ...], ascending.

#include <cstdint>

#include <nlohmann/json.hpp>

#include <PluginBase/Parameters/GradientKey.h>

namespace nq::customjson {

nlohmann::json GradientKeysToJSON(const GradientKeys& keys);

// Reads a key array. Each element is read as type, colour, then position;
// the first of equal positions wins. readType reads a key's "type" member
// (null when absent). Throws the JSON library's type and range errors.
GradientKeys GradientKeysFromJSON(const nlohmann::json& array, int32_t (*readType)(const nlohmann::json&));

// "type" as a number, truncated; anything else throws.
int32_t ReadStrictKeyType(const nlohmann::json& type);

// "type" read leniently: the integers 0, 1 and 2 as they are; otherwise the
// text "Sin" is 1, "Edge" is 2 and anything else 0. Never throws.
int32_t ReadLenientKeyType(const nlohmann::json& type);

// The selected key index kept as JSON text: -1 when empty, else the text read
// as an integer. Throws the JSON library's errors for text that is none.
int ReadInteractInfo(const std::string& text);
std::string WriteInteractInfo(int index);

}  // namespace nq::customjson
