#pragma once

// The framework's exception. Every failure in the plug-in is thrown as an
// nq::Exception (or a type derived from it) and travels up to EffectMain,
// which turns its code into the command's result and its text into the
// host's message.
//
// Throw sites use NQ_THROW / NQ_THROW_CODE, which record the source file,
// line and qualified function name. The message is formatted with fmt.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace nq {

// Host error codes the framework uses by name.
inline constexpr int32_t kErrNone = 0;
inline constexpr int32_t kErrOutOfMemory = 4;
inline constexpr int32_t kErrInternalStructDamaged = 512;
inline constexpr int32_t kErrInvalidIndex = 513;
inline constexpr int32_t kErrUnrecognizedParamType = 514;
inline constexpr int32_t kErrInvalidCallback = 515;
inline constexpr int32_t kErrBadCallbackParam = 516;
inline constexpr int32_t kInterruptCancel = 517;
inline constexpr int32_t kErrCannotParseKeyframeText = 518;

// The host shows at most this many bytes of a failure's text (the whole of
// its message buffer). A message whose point (a size, a count, a line) comes
// after a name of any length (a path, a model's file name) shortens the name
// so that the point stays within them, the throw site's file, line and
// function in front included.
inline constexpr size_t kHostMessageBytes = 255;

// `name` whole when the host's message has room for it beside `rest` bytes
// (what comes before it and after it up to the message's point); else
// shortened in its middle (ShortenInMiddle) to the room left, but to no
// fewer than `least` bytes.
std::string NameWithinHostMessage(std::string_view name, size_t rest, size_t least = 0);

// Name of a host error code ("PF_Err_NONE", ...); other codes as decimal text.
std::string PFErrToString(int32_t code);

class Exception : public std::runtime_error {
public:
    Exception(const char* file, int line, const char* function, int32_t code, std::string_view message);

    int32_t GetCode() const noexcept { return mCode; }

private:
    int32_t mCode;
};

// A failed graphics-API call (Direct3D 12 or Vulkan).
class RenderException : public Exception {
public:
    using Exception::Exception;
};

// A failed script of the parameter packer.
class ScriptException : public Exception {
public:
    using Exception::Exception;
};

namespace detail {
// Qualified function name ("nq::handle::Lock") from the compiler's pretty
// function text ("void* nq::handle::Lock(void*)").
std::string QualifiedFunctionName(std::string_view prettyFunction);
}  // namespace detail

}  // namespace nq

// Throws ExceptionType from the current function with the given host code
// and fmt-formatted message.
#define NQ_THROW_TYPE(ExceptionType, code, ...)                                                         \
    throw ExceptionType(__FILE__, __LINE__, ::nq::detail::QualifiedFunctionName(__PRETTY_FUNCTION__).c_str(), \
                        (code), ::fmt::format(__VA_ARGS__))

// Throws with an explicit function name, for texts that name another
// function than the one throwing (a helper acting for its caller).
#define NQ_THROW_IN(function, code, ...) \
    throw ::nq::Exception(__FILE__, __LINE__, (function), (code), ::fmt::format(__VA_ARGS__))

#define NQ_THROW_CODE(code, ...) NQ_THROW_TYPE(::nq::Exception, code, __VA_ARGS__)
#define NQ_THROW(...) NQ_THROW_CODE(::nq::kErrInternalStructDamaged, __VA_ARGS__)
