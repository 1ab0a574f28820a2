// "vec2", "vec3", "vec4" and "mat4x4": numbers in a hidden fixed buffer of
// floats. Every native function here holds only plain values, so a script
// error raised by Duktape (a longjmp) never skips a destructor.

#include "JSClasses.h"

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

namespace nq::script {

namespace {

// Registers script classes whose instances keep their numbers in a fixed Duktape buffer under the
// hidden key kDataKey. Every accessor reaches that buffer through ThisData or CopyFloats and
// checks it by byte size, so an object of one length is refused where another length is wanted.
// Vectors get x/y/z/w accessors on their prototype. mat4x4 gets builder functions on its
// constructor that return new matrices, and in-place methods on its prototype. C++ code moves
// values in and out through CopyFloats and PushNewObject, which need RegisterVectorClasses to have
// run first. kVectorNames is indexed by the component count, so only entries 2 to 4 are used.
constexpr const char* kVectorNames[] = {"", "", "vec2", "vec3", "vec4"};

// The float buffer of `this`; a value of another class is a TypeError.
float* ThisData(duk_context* context, duk_size_t count) {
    duk_push_this(context);
    float* data = nullptr;
    if (duk_is_object(context, -1)) {
        duk_get_prop_string(context, -1, kDataKey);
        duk_size_t size = 0;
        void* buffer = duk_get_buffer_data(context, -1, &size);
        // A vec4 (16 bytes) passed where a vec3 (12 bytes) is wanted fails this size check, so a
        // read never runs past the buffer's end.
        if (buffer != nullptr && size == count * sizeof(float)) {
            data = static_cast<float*>(buffer);
        }
        duk_pop(context);
    }
    duk_pop(context);
    // Both pushes are already undone here, and duk_type_error does not return, so callers only
    // ever receive a non-null pointer.
    if (data == nullptr) {
        (void)duk_type_error(context, "this is not an object of %d numbers", static_cast<int>(count));
    }
    return data;
}

// The matrix of the argument at an index; another value is a TypeError.
glm::mat4 MatrixArgument(duk_context* context, duk_idx_t index) {
    glm::mat4 matrix(0.0f);
    // The 16 floats are copied in glm's column-major order, so matrix[c][r] is buffer entry c*4+r.
    if (!CopyFloats(context, duk_normalize_index(context, index), &matrix[0][0], 16, false)) {
        (void)duk_type_error(context, "argument %d is not a mat4x4", static_cast<int>(index));
    }
    return matrix;
}

// duk_to_number coerces in place, so undefined or a missing argument becomes NaN and a string such
// as "2" becomes 2.
float FloatArgument(duk_context* context, duk_idx_t index) { return static_cast<float>(duk_to_number(context, index)); }

glm::vec3 Vec3Arguments(duk_context* context) {
    // A braced list evaluates its items left to right, so arguments 0, 1 and 2 are coerced in that
    // order.
    return {FloatArgument(context, 0), FloatArgument(context, 1), FloatArgument(context, 2)};
}

template <duk_size_t N>
duk_ret_t Construct(duk_context* context) {
    // Calling vec3(1, 2, 3) without new ends here with a TypeError.
    if (!duk_is_constructor_call(context)) {
        return DUK_RET_TYPE_ERROR;
    }
    float values[N];
    for (duk_size_t i = 0; i < N; ++i) {
        // Vectors are registered with nargs N, so absent arguments arrive as undefined and become
        // NaN. mat4x4 ignores its arguments and starts as all zeros, not the identity.
        values[i] = N == 16 ? 0.0f : FloatArgument(context, static_cast<duk_idx_t>(i));
    }
    // In a constructor call `this` is the new instance, and returning 0 makes it the result of
    // new.
    duk_push_this(context);
    void* data = duk_push_fixed_buffer(context, N * sizeof(float));
    std::memcpy(data, values, sizeof(values));
    duk_put_prop_string(context, -2, kDataKey);
    return 0;
}

template <duk_size_t N>
duk_ret_t GetComponent(duk_context* context) {
    const float* data = ThisData(context, N);
    // The magic set at registration is the component index, e.g. 2 for z, and only indices below N
    // are registered.
    duk_push_number(context, data[duk_get_current_magic(context)]);
    return 1;
}

template <duk_size_t N>
duk_ret_t SetComponent(duk_context* context) {
    // duk_require_number raises a TypeError for a non-number instead of coercing, so v.x = "1"
    // fails.
    const float value = static_cast<float>(duk_require_number(context, 0));
    ThisData(context, N)[duk_get_current_magic(context)] = value;
    return 0;
}

template <duk_size_t N>
duk_ret_t Length(duk_context* context) {
    // length is a method, so scripts call v.length(). It reports N without reading the instance.
    duk_push_uint(context, static_cast<duk_uint_t>(N));
    return 1;
}

template <duk_size_t N>
duk_ret_t ToJSON(duk_context* context) {
    float values[N];
    // JSON.stringify calls toJSON, so a vec3 serializes as [x, y, z] and a mat4x4 as 16 numbers in
    // column-major order.
    std::memcpy(values, ThisData(context, N), sizeof(values));
    duk_push_array(context);
    for (duk_size_t i = 0; i < N; ++i) {
        duk_push_number(context, static_cast<double>(values[i]));
        duk_put_prop_index(context, -2, static_cast<duk_uarridx_t>(i));
    }
    return 1;
}

// Attaches the function to the object just below it on the stack and leaves that object in place.
void PutFunction(duk_context* context, const char* name, duk_c_function function, duk_idx_t nargs) {
    duk_push_c_function(context, function, nargs);
    duk_put_prop_string(context, -2, name);
}

template <duk_size_t N>
void RegisterVector(duk_context* context) {
    duk_push_c_function(context, &Construct<N>, static_cast<duk_idx_t>(N));
    duk_push_object(context);  // prototype
    const char* names[] = {"x", "y", "z", "w"};
    for (duk_size_t i = 0; i < N; ++i) {
        duk_push_string(context, names[i]);
        duk_push_c_function(context, &GetComponent<N>, 0);
        duk_set_magic(context, -1, static_cast<duk_int_t>(i));
        duk_push_c_function(context, &SetComponent<N>, 1);
        duk_set_magic(context, -1, static_cast<duk_int_t>(i));
        // With name, getter and setter pushed above it, the prototype sits at -4. The accessors
        // are non-enumerable, so they stay out of for-in loops and Object.keys.
        duk_def_prop(context, -4,
                     DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_CONFIGURABLE |
                         DUK_DEFPROP_CLEAR_ENUMERABLE);
    }
    PutFunction(context, "length", &Length<N>, 0);
    PutFunction(context, "toJSON", &ToJSON<N>, 0);
    // Stores the prototype on the constructor, then publishes the constructor as the global
    // kVectorNames[N].
    duk_put_prop_string(context, -2, "prototype");
    duk_put_global_string(context, kVectorNames[N]);
}

// Pushes a new mat4x4 holding the matrix.
void PushMatrix(duk_context* context, const glm::mat4& matrix) { PushNewObject(context, "mat4x4", &matrix[0][0], 16); }

// Overwrites the 16 floats of `this` in place, so every script reference to that object sees the
// change.
void SetThis(duk_context* context, const glm::mat4& matrix) {
    std::memcpy(ThisData(context, 16), &matrix[0][0], sizeof(matrix));
}

glm::mat4 ThisMatrix(duk_context* context) {
    glm::mat4 matrix;
    std::memcpy(&matrix[0][0], ThisData(context, 16), sizeof(matrix));
    return matrix;
}

// Indexed by the magic of the rotate functions: 0 for X, 1 for Y, 2 for Z.
constexpr glm::vec3 kAxes[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

duk_ret_t MakeIdentity(duk_context* context) {
    PushMatrix(context, glm::mat4(1.0f));
    return 1;
}

duk_ret_t MakeScale(duk_context* context) {
    PushMatrix(context, glm::scale(glm::mat4(1.0f), Vec3Arguments(context)));
    return 1;
}

duk_ret_t MakeRotate(duk_context* context) {
    // glm::rotate takes radians, so makeRotateZ(Math.PI / 2) turns the x axis onto the y axis.
    PushMatrix(context, glm::rotate(glm::mat4(1.0f), FloatArgument(context, 0), kAxes[duk_get_current_magic(context)]));
    return 1;
}

duk_ret_t MakeTranslate(duk_context* context) {
    PushMatrix(context, glm::translate(glm::mat4(1.0f), Vec3Arguments(context)));
    return 1;
}

duk_ret_t SetIdentity(duk_context* context) {
    SetThis(context, glm::mat4(1.0f));
    return 0;
}

duk_ret_t Scale(duk_context* context) {
    const glm::vec3 factors = Vec3Arguments(context);
    // glm::scale multiplies on the right, so points are scaled before the existing transform
    // applies. translate and rotate below work the same way.
    SetThis(context, glm::scale(ThisMatrix(context), factors));
    return 0;
}

duk_ret_t Rotate(duk_context* context) {
    const float angle = FloatArgument(context, 0);
    SetThis(context, glm::rotate(ThisMatrix(context), angle, kAxes[duk_get_current_magic(context)]));
    return 0;
}

duk_ret_t Translate(duk_context* context) {
    const glm::vec3 offset = Vec3Arguments(context);
    SetThis(context, glm::translate(ThisMatrix(context), offset));
    return 0;
}

duk_ret_t SetMul(duk_context* context) {
    const glm::mat4 a = MatrixArgument(context, 0);
    const glm::mat4 b = MatrixArgument(context, 1);
    // `this` may be a or b itself, since both were copied out before SetThis.
    SetThis(context, a * b);
    return 0;
}

duk_ret_t MulBy(duk_context* context) {
    const glm::mat4 m = MatrixArgument(context, 0);
    // Post-multiplies: m.mulBy(n) stores m * n.
    SetThis(context, ThisMatrix(context) * m);
    return 0;
}

duk_ret_t MakeCopy(duk_context* context) {
    PushMatrix(context, ThisMatrix(context));
    return 1;
}

void PutMagicFunction(duk_context* context, const char* name, duk_c_function function, duk_idx_t nargs,
                      duk_int_t magic) {
    duk_push_c_function(context, function, nargs);
    duk_set_magic(context, -1, magic);
    duk_put_prop_string(context, -2, name);
}

void RegisterMatrix(duk_context* context) {
    // Builders sit on the constructor, as in mat4x4.makeTranslate(1, 2, 3), while methods that
    // change an existing matrix sit on the prototype.
    duk_push_c_function(context, &Construct<16>, 0);
    PutFunction(context, "makeIdentity", &MakeIdentity, 0);
    PutFunction(context, "makeScale", &MakeScale, 3);
    PutMagicFunction(context, "makeRotateX", &MakeRotate, 1, 0);
    PutMagicFunction(context, "makeRotateY", &MakeRotate, 1, 1);
    PutMagicFunction(context, "makeRotateZ", &MakeRotate, 1, 2);
    PutFunction(context, "makeTranslate", &MakeTranslate, 3);
    duk_push_object(context);  // prototype
    PutFunction(context, "length", &Length<16>, 0);
    PutFunction(context, "toJSON", &ToJSON<16>, 0);
    PutFunction(context, "makeCopy", &MakeCopy, 0);
    PutFunction(context, "setIdentity", &SetIdentity, 0);
    PutFunction(context, "scale", &Scale, 3);
    PutMagicFunction(context, "rotateX", &Rotate, 1, 0);
    PutMagicFunction(context, "rotateY", &Rotate, 1, 1);
    PutMagicFunction(context, "rotateZ", &Rotate, 1, 2);
    PutFunction(context, "translate", &Translate, 3);
    PutFunction(context, "setMul", &SetMul, 2);
    PutFunction(context, "mulBy", &MulBy, 1);
    duk_put_prop_string(context, -2, "prototype");
    duk_put_global_string(context, "mat4x4");
}

}  // namespace

// write chooses the direction: true copies values into the buffer, false copies the buffer out. It
// returns false and copies nothing when the value is not an object or its buffer does not hold
// exactly count floats. The stack ends as it began.
bool CopyFloats(duk_context* context, duk_idx_t object, float* values, duk_size_t count, bool write) {
    if (!duk_is_object(context, object)) {
        return false;
    }
    duk_get_prop_string(context, object, kDataKey);
    duk_size_t size = 0;
    void* buffer = duk_get_buffer_data(context, -1, &size);
    const bool matches = buffer != nullptr && size == count * sizeof(float);
    if (matches && write) {
        std::memcpy(buffer, values, size);
    } else if (matches) {
        std::memcpy(values, buffer, size);
    }
    duk_pop(context);
    return matches;
}

void PushNewObject(duk_context* context, const char* className, const float* values, duk_size_t count) {
    // The class is found by its global name, so a script that reassigns that global changes what
    // is built here. A replacement without a matching buffer ends in the TypeError below. The new
    // object stays on the stack for the caller.
    duk_get_global_string(context, className);
    duk_new(context, 0);
    if (!CopyFloats(context, duk_normalize_index(context, -1), const_cast<float*>(values), count, true)) {
        (void)duk_type_error(context, "%s does not hold %d numbers", className, static_cast<int>(count));
    }
}

// Must run before PushNewObject is used, since that function finds each class through its global.
void RegisterVectorClasses(duk_context* context) {
    RegisterVector<2>(context);
    RegisterVector<3>(context);
    RegisterVector<4>(context);
    RegisterMatrix(context);
}

}  // namespace nq::script
