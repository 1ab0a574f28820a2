/*
 * Shared helpers for reading custom values from JSON: lookups that tolerate missing members, and
 * number reads that throw, naming the field, when a value does not fit.
 */
#include "CustomValueJSON.h"

#include <cmath>
#include <limits>

#include <PluginBase/Exception.h>
#include <PluginBase/JsonText.h>

namespace nq::customjson {

nlohmann::json Parse(std::string_view text) {
    return ParseJson(text);
}

// A missing member or a non-object document yields a reference to one static null, which stays
// valid after the call.
const nlohmann::json& Member(const nlohmann::json& document, const char* name) {
    static const nlohmann::json null;
    if (!document.is_object()) {
        return null;
    }
    const auto found = document.find(name);
    return found == document.end() ? null : *found;
}

const nlohmann::json::array_t& ReadArray(const nlohmann::json& value) {
    if (!value.is_array()) {
        // Raises the library's "type must be array" error.
        (void)value.get<nlohmann::json::array_t>();
    }
    return value.get_ref<const nlohmann::json::array_t&>();
}

namespace {

// A number as double; booleans read as 0 and 1 like the library's integer
// and float conversions do.
double ReadNumber(const nlohmann::json& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1.0 : 0.0;
    }
    return value.get<double>();
}

}  // namespace

// The value is truncated toward zero first, so 3.9 reads as 3 and -2.5 as -2; the negated range
// test also rejects NaN.
int32_t ReadInt32(const nlohmann::json& value, std::string_view name) {
    const double number = std::trunc(ReadNumber(value));
    if (!(number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max())) {
        NQ_THROW("The {} is {}, which does not fit a 32-bit integer", name, JsonExcerpt(value));
    }
    return static_cast<int32_t>(number);
}

float ReadFloat(const nlohmann::json& value, std::string_view name) {
    const double number = ReadNumber(value);
    // The negated test rejects NaN and infinities as well as finite values beyond float range.
    if (!(std::fabs(number) <= std::numeric_limits<float>::max())) {
        NQ_THROW("The {} is {}, which does not fit a 32-bit float", name, JsonExcerpt(value));
    }
    return static_cast<float>(number);
}

}  // namespace nq::customjson
