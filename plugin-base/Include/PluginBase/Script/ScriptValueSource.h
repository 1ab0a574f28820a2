#pragma once

// What a "ParameterCurrentValueGetter" script object reads: Get(index) asks
// the bound source for the value at that index and hands it to the script as
// a number, boolean, text, vec2 or vec3 (undefined for none). The script
// layer knows nothing of what the indexes address; the parameters implement
// the source.

#include <cstdint>
#include <string>
#include <variant>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace nq {

// Integers are pushed as script integers, doubles as numbers; texts are
// UTF-8.
using ScriptValue = std::variant<std::monostate, int32_t, double, bool, std::string, glm::vec2, glm::vec3>;

class ScriptValueSource {
public:
    // The value at index; throws what the script call should fail with.
    virtual ScriptValue GetScriptValue(int32_t index) = 0;

protected:
    ~ScriptValueSource() = default;
};

}  // namespace nq
