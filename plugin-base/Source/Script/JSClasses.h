#pragma once

// The script classes of a JSContext. Every function here calls Duktape and
// may raise a script error: call them only inside a protected call, with no
// object that has a destructor alive in between.

#include <duktape.h>

namespace nq {
class ScriptValueSource;
}

namespace nq::script {

// Hidden-symbol keys: the byte 0xFF and a name, unreachable from scripts.
inline constexpr const char kDataKey[] = "\xFF" "data";
inline constexpr const char kPtrKey[] = "\xFF" "ptr";

void RegisterVectorClasses(duk_context* context);
void RegisterValueGetterClass(duk_context* context);

// Copies count floats from (or, with write, into) the hidden buffer of the
// object at a normalised index; false, touching nothing, when the value has
// no buffer of exactly count floats.
bool CopyFloats(duk_context* context, duk_idx_t object, float* values, duk_size_t count, bool write);

// Pushes a new object of the class (a global constructor) holding the
// values.
void PushNewObject(duk_context* context, const char* className, const float* values, duk_size_t count);

// Pushes a new "ParameterCurrentValueGetter" object bound to the source.
void PushBoundValueGetter(duk_context* context, ScriptValueSource* source);

}  // namespace nq::script
