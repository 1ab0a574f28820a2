/*
 * Wraps a Duktape heap so that script work runs inside protected calls and each failure reaches
 * the caller as a C++ exception. RunProtected runs a Call through Trampoline under duk_safe_call,
 * and it ranks failures in this order: a C++ exception from the body, then an exception parked by
 * a native function in the heap's HeapState, then a script error converted together with its stack
 * text. The owning constructor passes HeapState to the heap as allocator user data, so native
 * callbacks can find it from a bare duk_context. Vector and matrix values move as float arrays
 * into and out of objects built by the script classes.
 */
#include <PluginBase/Script/JSContext.h>

#include "JSClasses.h"

#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextFileLoader.h>

#include <cstring>
#include <utility>

namespace nq {

// Created by the owning constructor and handed to duk_create_heap as allocator user data, where
// StateOf finds it again.
struct JSContext::HeapState {
    std::exception_ptr mPending;  // parked by a native function
    // Supplies script text to PCompile; when it is null, PCompile throws.
    const TextFileLoader* mFiles = nullptr;
};

namespace {

JSContext::HeapState* StateOf(duk_context* context);

// The message of a failed script: the failure's text and the script's
// error stack.
std::string ScriptMessage(std::string_view text, std::string_view stack) { return fmt::format("{}: {}", text, stack); }

}  // namespace

// The heap uses Duktape's default allocator and fatal handler, because those arguments are null,
// with mState as the user data. Class registration runs protected. On failure the heap and state
// are released here, because the destructor does not run for a constructor that throws.
JSContext::JSContext(const TextFileLoader* files) : mOwned(true), mState(new HeapState) {
    mState->mFiles = files;
    mContext = duk_create_heap(nullptr, nullptr, nullptr, mState, nullptr);
    if (mContext == nullptr) {
        delete mState;
        NQ_THROW_CODE(kErrOutOfMemory, "Failed to create a script heap");
    }
    try {
        Protected("nq::JSContext::JSContext", "Failed to register the script classes", 0, 0,
                  [](duk_context* context) -> duk_ret_t {
                      script::RegisterVectorClasses(context);
                      script::RegisterValueGetterClass(context);
                      return 0;
                  });
    } catch (...) {
        duk_destroy_heap(mContext);
        delete mState;
        throw;
    }
}

// Wraps a heap created elsewhere; mOwned set to false stops the destructor from destroying it.
JSContext::JSContext(duk_context* context) : mContext(context), mOwned(false) {}

JSContext::~JSContext() {
    if (mOwned) {
        duk_destroy_heap(mContext);
        delete mState;
    }
}

namespace {

// Recovers the udata given to duk_create_heap. For a heap created by other code, this is whatever
// user data that code supplied.
JSContext::HeapState* StateOf(duk_context* context) {
    duk_memory_functions functions{};
    duk_get_memory_functions(context, &functions);
    return static_cast<JSContext::HeapState*>(functions.udata);
}

}  // namespace

// The first failure wins: a later exception arriving while one is pending is dropped, so the
// rethrown error is the earliest one. Without state, nothing is parked.
void JSContext::ParkException(duk_context* context, std::exception_ptr error) {
    HeapState* state = StateOf(context);
    if (state != nullptr && !state->mPending) {
        state->mPending = std::move(error);
    }
}

// A C++ exception must not unwind through Duktape's frames. So it is stored in the Call and
// reported to Duktape as DUK_RET_ERROR, and RunProtected rethrows it afterwards.
duk_ret_t JSContext::Trampoline(duk_context* context, void* udata) {
    auto* call = static_cast<Call*>(udata);
    duk_ret_t result = 0;
    try {
        result = call->mInvoke(call->mBody, context);
    } catch (...) {
        call->mError = std::current_exception();
        result = DUK_RET_ERROR;
    }
    return result;
}

void JSContext::RunProtected(const char* function, const char* text, duk_idx_t nargs, duk_idx_t nrets, Call& call) {
    HeapState* state = StateOf(mContext);
    // At least one result, so that a failure always leaves its error.
    const duk_idx_t results = nrets > 0 ? nrets : 1;
    // On success, the extra reserved result is popped. For example, nrets 0 pops one value and
    // nrets 2 pops none.
    const duk_int_t rc = duk_safe_call(mContext, &JSContext::Trampoline, &call, nargs, results);
    std::exception_ptr parked;
    if (state != nullptr) {
        // The pending slot is cleared on every run, so a parked exception never leaks into the
        // next protected call.
        parked = std::exchange(state->mPending, nullptr);
    }
    if (rc == DUK_EXEC_SUCCESS && !call.mError && !parked) {
        duk_pop_n(mContext, results - nrets);
        return;
    }
    // On failure Duktape leaves results values with the error first, and all of them are popped
    // before a C++ exception is rethrown.
    nrets = results;
    if (call.mError) {
        duk_pop_n(mContext, nrets);
        std::rethrow_exception(call.mError);
    }
    if (parked) {
        // A native function failed while the script ran: the framework's
        // exceptions pass unchanged, anything else becomes a script error.
        duk_pop_n(mContext, nrets);
        try {
            std::rethrow_exception(parked);
        } catch (const Exception&) {
            throw;
        } catch (const std::exception& e) {
            throw ScriptException(__FILE__, __LINE__, function, kErrInternalStructDamaged, ScriptMessage(text, e.what()));
        } catch (...) {
            throw ScriptException(__FILE__, __LINE__, function, kErrInternalStructDamaged,
                                  ScriptMessage(text, "Unexpected exception"));
        }
    }
    // The error is the first of the nrets values; the rest are undefined.
    duk_pop_n(mContext, nrets - 1);
    // TakeErrorStack consumes the error left on top, so the value stack ends without the call's
    // arguments or any of its results.
    std::string stack = TakeErrorStack();
    throw ScriptException(__FILE__, __LINE__, function, kErrInternalStructDamaged, ScriptMessage(text, stack));
}

// Duplicates the top so the caller's value stays in place; TakeErrorStack then consumes the copy.
std::string JSContext::GetErrorStack() {
    duk_dup_top(mContext);
    return TakeErrorStack();
}

// Replaces the top value with text: the stack property of an object that has one, or else the
// value itself. The text is converted with duk_safe_to_lstring, so a throwing toString cannot
// escape. The net effect on the stack is one value consumed, and a null text becomes an empty
// string.
std::string JSContext::TakeErrorStack() {
    // Reading "stack" may run a getter: read it in a protected call of its
    // own, which takes the value; its error, if any, is then converted.
    duk_safe_call(
        mContext,
        [](duk_context* context, void*) -> duk_ret_t {
            // A safe call works on the caller's stack: the value is the top.
            const duk_idx_t value = duk_get_top_index(context);
            if (duk_is_object(context, value)) {
                duk_get_prop_string(context, value, "stack");
                if (duk_is_undefined(context, -1)) {
                    duk_pop(context);
                    duk_dup(context, value);
                }
            } else {
                duk_dup(context, value);
            }
            return 1;
        },
        nullptr, 1, 1);
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(mContext, -1, &length);
    std::string result(text != nullptr ? text : "", text != nullptr ? length : 0);
    duk_pop(mContext);
    return result;
}

// Compiles a file's text into a function that is left on the value stack as the single result. The
// name is converted from UTF-8 code units byte by byte. The lambda reaches the name and code only
// through raw pointers in Source, so nothing with a destructor lives inside the protected call;
// name and file are locals that outlive it.
void JSContext::PCompile(const std::filesystem::path& fileName, duk_uint_t flags) {
    if (mState == nullptr || mState->mFiles == nullptr) {
        NQ_THROW("No text files to compile {} from", fileName.string());
    }
    const TextFileInfoPtr file = mState->mFiles->Load(fileName);
    const std::u8string utf8 = fileName.u8string();
    const std::string name(utf8.begin(), utf8.end());
    struct Source {
        const char* mName;
        const char* mCode;
        duk_size_t mLength;
        duk_uint_t mFlags;
    } source{name.c_str(), file->GetText().data(), file->GetText().size(), flags};
    Protected("nq::JSContext::PCompile",
              "Failed to call duk_pcompile_lstring_filename(mContext, flags, code.data(), code.size())", 0, 1,
              [&source](duk_context* context) -> duk_ret_t {
                  // The file name is pushed first because duk_compile_lstring_filename takes it
                  // from the stack top and replaces it with the compiled function.
                  duk_push_string(context, source.mName);
                  duk_compile_lstring_filename(context, source.mFlags, source.mCode, source.mLength);
                  return 1;
              });
}

void JSContext::ReadFloats(duk_idx_t index, float* values, duk_size_t count, const char* className) {
    // The index is normalised before the protected call, so the object is addressed by an absolute
    // index. A value that is not an object holding exactly count floats throws with the class
    // name; for example, ReadVec3 on a vec2 fails the count check.
    const duk_idx_t object = duk_normalize_index(mContext, index);
    bool matches = false;
    Protected("nq::JSContext::ReadFloats", "Failed to read a script object", 0, 0,
              [&](duk_context* context) -> duk_ret_t {
                  matches = script::CopyFloats(context, object, values, count, false);
                  return 0;
              });
    if (!matches) {
        NQ_THROW("The script value at {} is not a {} object", index, className);
    }
}

void JSContext::WriteFloats(duk_idx_t index, const float* values, duk_size_t count, const char* className) {
    const duk_idx_t object = duk_normalize_index(mContext, index);
    bool matches = false;
    Protected("nq::JSContext::WriteFloats", "Failed to write a script object", 0, 0,
              [&](duk_context* context) -> duk_ret_t {
                  // CopyFloats has one signature for both directions. With write set to true it
                  // only reads from values, which is why the const_cast is needed.
                  matches = script::CopyFloats(context, object, const_cast<float*>(values), count, true);
                  return 0;
              });
    if (!matches) {
        NQ_THROW("The script value at {} is not a {} object", index, className);
    }
}

glm::vec2 JSContext::ReadVec2(duk_idx_t index) {
    glm::vec2 value{};
    ReadFloats(index, &value.x, 2, "vec2");
    return value;
}

glm::vec3 JSContext::ReadVec3(duk_idx_t index) {
    glm::vec3 value{};
    ReadFloats(index, &value.x, 3, "vec3");
    return value;
}

glm::vec4 JSContext::ReadVec4(duk_idx_t index) {
    glm::vec4 value{};
    ReadFloats(index, &value.x, 4, "vec4");
    return value;
}

glm::mat4 JSContext::ReadMat4x4(duk_idx_t index) {
    glm::mat4 value(0.0f);
    // glm matrices store their columns contiguously, so the 16 floats starting at value[0][0] are
    // read in column order.
    ReadFloats(index, &value[0][0], 16, "mat4x4");
    return value;
}

void JSContext::WriteVec2(duk_idx_t index, const glm::vec2& value) { WriteFloats(index, &value.x, 2, "vec2"); }
void JSContext::WriteVec3(duk_idx_t index, const glm::vec3& value) { WriteFloats(index, &value.x, 3, "vec3"); }
void JSContext::WriteVec4(duk_idx_t index, const glm::vec4& value) { WriteFloats(index, &value.x, 4, "vec4"); }
void JSContext::WriteMat4x4(duk_idx_t index, const glm::mat4& matrix) {
    WriteFloats(index, &matrix[0][0], 16, "mat4x4");
}

void JSContext::PushMat4x4(const glm::mat4& matrix) {
    Protected("nq::JSContext::PushMat4x4", "Failed to make a mat4x4", 0, 1, [&matrix](duk_context* context) -> duk_ret_t {
        script::PushNewObject(context, "mat4x4", &matrix[0][0], 16);
        return 1;
    });
}

void JSContext::PushValueGetter(ScriptValueSource& source) {
    // Only the address is bound, so source must outlive every script use of the getter.
    ScriptValueSource* address = &source;
    Protected("nq::JSContext::PushValueGetter", "Failed to bind a value getter", 0, 1,
              [address](duk_context* context) -> duk_ret_t {
                  script::PushBoundValueGetter(context, address);
                  return 1;
              });
}

}  // namespace nq
