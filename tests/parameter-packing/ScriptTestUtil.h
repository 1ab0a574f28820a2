#pragma once

#include <PluginBase/Script/JSContext.h>

#include <string>

#include <nlohmann/json.hpp>

namespace nqtest {

// Evaluates code in the context and returns its result as JSON (through the
// script's JSON.stringify, so vectors and matrices give their arrays).
inline nlohmann::json EvalJSON(nq::JSContext& context, const std::string& code) {
    const char* source = code.c_str();
    context.Protected("EvalJSON", "Failed to evaluate", 0, 1, [source](duk_context* c) -> duk_ret_t {
        duk_eval_string(c, source);
        duk_json_encode(c, -1);
        return 1;
    });
    const char* text = duk_get_string(context, -1);
    nlohmann::json result = text != nullptr ? nlohmann::json::parse(text) : nlohmann::json();
    duk_pop(context);
    return result;
}

// Evaluates code for its effects only.
inline void Eval(nq::JSContext& context, const std::string& code) {
    const char* source = code.c_str();
    context.Protected("Eval", "Failed to evaluate", 0, 0, [source](duk_context* c) -> duk_ret_t {
        duk_eval_string_noresult(c, source);
        return 0;
    });
}

}  // namespace nqtest
