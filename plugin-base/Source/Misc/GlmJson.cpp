#include <PluginBase/Misc/GlmJson.h>

#include <cmath>
#include <limits>

#include <glm/gtc/type_ptr.hpp>

#include <PluginBase/Exception.h>
#include <PluginBase/JsonText.h>

namespace glm {

namespace {

template <typename Vector>
void WriteComponents(nlohmann::json& j, const Vector& v) {
    j = nlohmann::json::array();
    for (length_t i = 0; i < Vector::length(); ++i) {
        j.push_back(static_cast<double>(v[i]));
    }
}

template <typename Vector>
void ReadComponents(const nlohmann::json& j, Vector& v) {
    for (length_t i = 0; i < Vector::length(); ++i) {
        const auto index = static_cast<nlohmann::json::size_type>(i);
        // operator[] gives the library's own error for a value that is not
        // an array; at() refuses to read past the end of a short array.
        const nlohmann::json& element = j.is_array() ? j.at(index) : j[index];
        // A number beyond the float range would convert with undefined
        // behaviour; it is refused, naming the component.
        if (element.is_number_float() || element.is_number_integer()) {
            const double number = element.get<double>();
            if (!(std::fabs(number) <= std::numeric_limits<float>::max())) {
                NQ_THROW("Component {} of a {}-component vector is {}, which does not fit a 32-bit float", i,
                         Vector::length(), nq::JsonExcerpt(element));
            }
        }
        v[i] = element.get<float>();
    }
}

}  // namespace

void to_json(nlohmann::json& j, const vec2& v) { WriteComponents(j, v); }
void to_json(nlohmann::json& j, const vec3& v) { WriteComponents(j, v); }
void to_json(nlohmann::json& j, const vec4& v) { WriteComponents(j, v); }

void to_json(nlohmann::json& j, const mat4& m) {
    j = nlohmann::json::array();
    const float* values = value_ptr(m);
    for (int i = 0; i < 16; ++i) {
        j.push_back(static_cast<double>(values[i]));
    }
}

void from_json(const nlohmann::json& j, vec2& v) { ReadComponents(j, v); }
void from_json(const nlohmann::json& j, vec3& v) { ReadComponents(j, v); }

}  // namespace glm
