#pragma once

// One Duktape heap with the script classes that parameter packing needs:
// "vec2", "vec3", "vec4" and "mat4x4" (numbers in a hidden fixed buffer of
// floats under the key "\xFF" "data", matrices column-major as glm stores
// them) and "ParameterCurrentValueGetter" (a value getter bound by the
// native side).
//
// Duktape is a C library that reports errors by longjmp. So that no C++
// exception crosses it and no error escapes it:
// - every Duktape call made from C++ runs inside Protected(), whose body
//   keeps no object with a destructor alive while it calls Duktape;
// - native functions catch C++ exceptions, park them in the heap and raise
//   a script error; the protected call that ran the script then rethrows the
//   parked exception unchanged (even when the script caught the error);
// - any other script error becomes nq::ScriptException with its stack text.
// A context is used by one thread at a time.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

#include <duktape.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <PluginBase/Script/ScriptValueSource.h>

namespace nq {

class TextFileLoader;

class JSContext {
public:
    // A new heap with the script classes; script files are read from
    // `files` (may be null when nothing is compiled).
    explicit JSContext(const TextFileLoader* files = nullptr);
    // Wraps a heap made elsewhere for the length of a native call; the heap
    // is left alone by the destructor.
    explicit JSContext(duk_context* context);
    ~JSContext();
    JSContext(const JSContext&) = delete;
    JSContext& operator=(const JSContext&) = delete;

    duk_context* Get() const { return mContext; }
    operator duk_context*() const { return mContext; }

    // Compiles the embedded text file of that name and leaves the compiled
    // function on the value stack.
    void PCompile(const std::filesystem::path& fileName, duk_uint_t flags);

    // Pushes a new "ParameterCurrentValueGetter" object bound to the source,
    // which must outlive every script call that can reach the object.
    void PushValueGetter(ScriptValueSource& source);
    void PushMat4x4(const glm::mat4& matrix);

    // The numbers of the vector or matrix object at a stack index; an object
    // of another class fails.
    glm::vec2 ReadVec2(duk_idx_t index);
    glm::vec3 ReadVec3(duk_idx_t index);
    glm::vec4 ReadVec4(duk_idx_t index);
    glm::mat4 ReadMat4x4(duk_idx_t index);
    void WriteVec2(duk_idx_t index, const glm::vec2& value);
    void WriteVec3(duk_idx_t index, const glm::vec3& value);
    void WriteVec4(duk_idx_t index, const glm::vec4& value);
    void WriteMat4x4(duk_idx_t index, const glm::mat4& matrix);

    // The "stack" text of the value on top of the stack (any value gives a
    // text); the value stays.
    std::string GetErrorStack();

    // Runs body(context) as duk_safe_call with nargs arguments taken from the
    // stack and nrets results left on it. The body returns the number of
    // results it pushed (as a Duktape native function does) and must keep
    // no object with a destructor alive across its Duktape calls. A C++
    // exception thrown by the body, or parked by a native function while it
    // ran, is rethrown; a script error becomes nq::ScriptException "{text}:
    // {stack}" (code 512) named after `function`. On failure the nrets
    // values are removed.
    template <class Body>
    void Protected(const char* function, const char* text, duk_idx_t nargs, duk_idx_t nrets, Body&& body);

    // What a heap keeps for the native side (the heap's user data).
    struct HeapState;

    // Parks the exception being handled for the protected call running now.
    static void ParkException(duk_context* context, std::exception_ptr error);

private:
    struct Call {
        void* mBody;
        duk_ret_t (*mInvoke)(void* body, duk_context* context);
        std::exception_ptr mError;
    };

    static duk_ret_t Trampoline(duk_context* context, void* udata);
    void RunProtected(const char* function, const char* text, duk_idx_t nargs, duk_idx_t nrets, Call& call);
    // The stack text of the value on top, which is removed.
    std::string TakeErrorStack();
    void ReadFloats(duk_idx_t index, float* values, duk_size_t count, const char* className);
    void WriteFloats(duk_idx_t index, const float* values, duk_size_t count, const char* className);

    duk_context* mContext = nullptr;
    bool mOwned = false;
    HeapState* mState = nullptr;
};

template <class Body>
void JSContext::Protected(const char* function, const char* text, duk_idx_t nargs, duk_idx_t nrets, Body&& body) {
    Call call{&body, [](void* b, duk_context* context) -> duk_ret_t { return (*static_cast<Body*>(b))(context); },
              nullptr};
    RunProtected(function, text, nargs, nrets, call);
}

}  // namespace nq
