// "ParameterCurrentValueGetter": Get(index) reads a value through the bound
// native source (the parameters' value getter). A failure of the source is
// parked for the protected call that runs the script (the caller rethrows
// it) and raised in the script as an Error carrying its text.

#include "JSClasses.h"

#include <PluginBase/Script/JSContext.h>
#include <PluginBase/Script/ScriptValueSource.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <variant>

namespace nq::script {

namespace {

constexpr const char kGetterClass[] = "ParameterCurrentValueGetter";

struct PushedText {
    const char* mData;
    duk_size_t mLength;
};

struct PushedVector {
    const char* mClassName;
    float mValues[4];
    duk_size_t mCount;
};

// Pushes in a protected call of its own, so that a failing allocation
// cannot jump over the caller's objects; false leaves the error pushed.
bool PushTextSafely(duk_context* context, const std::string& text) {
    PushedText pushed{text.data(), text.size()};
    return duk_safe_call(
               context,
               [](duk_context* c, void* udata) -> duk_ret_t {
                   const auto* p = static_cast<PushedText*>(udata);
                   duk_push_lstring(c, p->mData, p->mLength);
                   return 1;
               },
               &pushed, 0, 1) == DUK_EXEC_SUCCESS;
}

bool PushVectorSafely(duk_context* context, PushedVector pushed) {
    return duk_safe_call(
               context,
               [](duk_context* c, void* udata) -> duk_ret_t {
                   const auto* p = static_cast<PushedVector*>(udata);
                   PushNewObject(c, p->mClassName, p->mValues, p->mCount);
                   return 1;
               },
               &pushed, 0, 1) == DUK_EXEC_SUCCESS;
}

// Pushes the source's value at index; on failure parks the exception,
// writes its text into message and returns false.
bool PushSourceValue(duk_context* context, ScriptValueSource& source, int32_t index, char* message,
                     size_t messageSize) noexcept {
    try {
        const ScriptValue value = source.GetScriptValue(index);
        bool pushed = true;
        if (const auto* number = std::get_if<int32_t>(&value)) {
            duk_push_int(context, *number);
        } else if (const auto* real = std::get_if<double>(&value)) {
            duk_push_number(context, *real);
        } else if (const auto* flag = std::get_if<bool>(&value)) {
            duk_push_boolean(context, *flag);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            pushed = PushTextSafely(context, *text);
        } else if (const auto* v2 = std::get_if<glm::vec2>(&value)) {
            pushed = PushVectorSafely(context, {"vec2", {v2->x, v2->y, 0.0f, 0.0f}, 2});
        } else if (const auto* v3 = std::get_if<glm::vec3>(&value)) {
            pushed = PushVectorSafely(context, {"vec3", {v3->x, v3->y, v3->z, 0.0f}, 3});
        } else {
            duk_push_undefined(context);
        }
        if (!pushed) {
            duk_pop(context);
            std::snprintf(message, messageSize, "Failed to push the value of parameter %d", static_cast<int>(index));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        JSContext::ParkException(context, std::current_exception());
        std::snprintf(message, messageSize, "%s", e.what());
    } catch (...) {
        JSContext::ParkException(context, std::current_exception());
        std::snprintf(message, messageSize, "Unexpected exception");
    }
    return false;
}

duk_ret_t Get(duk_context* context) {
    const duk_double_t number = duk_require_number(context, 0);
    ScriptValueSource* getter = nullptr;
    duk_push_this(context);
    if (duk_is_object(context, -1)) {
        duk_get_prop_string(context, -1, kPtrKey);
        duk_size_t size = 0;
        const void* cell = duk_get_buffer_data(context, -1, &size);
        if (cell != nullptr && size == sizeof(getter)) {
            std::memcpy(&getter, cell, sizeof(getter));
        }
        duk_pop(context);
    }
    duk_pop(context);
    if (getter == nullptr) {
        return duk_type_error(context, "Get needs a bound ParameterCurrentValueGetter");
    }
    // Truncated toward zero; values outside int32 address no description.
    const int32_t index = std::isfinite(number) && std::fabs(number) < 2147483647.0 ? static_cast<int32_t>(number) : -1;
    char message[512];
    if (!PushSourceValue(context, *getter, index, message, sizeof(message))) {
        return duk_error(context, DUK_ERR_ERROR, "%s", message);
    }
    return 1;
}

}  // namespace

void RegisterValueGetterClass(duk_context* context) {
    duk_push_object(context);
    duk_push_object(context);  // prototype
    duk_push_c_function(context, &Get, 1);
    duk_put_prop_string(context, -2, "Get");
    duk_put_prop_string(context, -2, "prototype");
    duk_put_global_string(context, kGetterClass);
}

void PushBoundValueGetter(duk_context* context, ScriptValueSource* getter) {
    duk_push_object(context);
    duk_get_global_string(context, kGetterClass);
    duk_get_prop_string(context, -1, "prototype");
    duk_set_prototype(context, -3);
    duk_pop(context);
    void* cell = duk_push_fixed_buffer(context, sizeof(getter));
    std::memcpy(cell, &getter, sizeof(getter));
    duk_put_prop_string(context, -2, kPtrKey);
}

}  // namespace nq::script
