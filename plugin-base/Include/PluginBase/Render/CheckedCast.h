#pragma once

// The checked cast by which a backend turns an interface reference it was
// handed (a Buffer, a Texture, a DescriptorRange, ...) into its own class.
// A missing object or one of another class fails with a message naming the
// argument as written at the call site, the interface and the class; the
// exception carries the file, line and function of the call site.
//
// Every class that takes part names itself with a static member
// `static constexpr std::string_view kTypeName`.

#include <string_view>
#include <type_traits>

namespace nq::render {

// Throws nq::Exception (512) "Failed to convert "{}" of type "{}" to type "{}".".
// `function` may be the compiler's pretty function text or a qualified name.
[[noreturn]] void ThrowCheckedCastError(const char* file, int line, const char* function,
                                        std::string_view expression, std::string_view interfaceName,
                                        std::string_view className);

template <typename To, typename From>
auto& CheckedCast(const char* file, int line, const char* function, std::string_view expression, From* object) {
    using Target = std::conditional_t<std::is_const_v<From>, const To, To>;
    if (auto* result = dynamic_cast<Target*>(object)) {
        return *result;
    }
    ThrowCheckedCastError(file, line, function, expression, std::remove_const_t<From>::kTypeName, To::kTypeName);
}

template <typename To, typename From>
auto& CheckedCast(const char* file, int line, const char* function, std::string_view expression, From& object) {
    return CheckedCast<To>(file, line, function, expression, &object);
}

}  // namespace nq::render

// Casts `object` (a pointer or a reference) to `To`, naming it as written.
#define NQ_CHECKED_CAST(To, object) \
    ::nq::render::CheckedCast<To>(__FILE__, __LINE__, __PRETTY_FUNCTION__, #object, (object))

// Casts a pointer and names it with the given text, for call sites whose
// argument is written as a dereference ("*desc.mRootSignature") so that a
// missing object fails like a foreign one instead of being dereferenced.
#define NQ_CHECKED_CAST_NAMED(To, pointer, text) \
    ::nq::render::CheckedCast<To>(__FILE__, __LINE__, __PRETTY_FUNCTION__, (text), (pointer))
