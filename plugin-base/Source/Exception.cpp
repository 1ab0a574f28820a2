#include <PluginBase/Exception.h>

#include <PluginBase/UtfText.h>

#include <algorithm>

namespace nq {

namespace {

std::string_view BaseName(std::string_view path) {
    const auto slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string PFErrToString(int32_t code) {
    switch (code) {
    case kErrNone: return "PF_Err_NONE";
    case kErrOutOfMemory: return "PF_Err_OUT_OF_MEMORY";
    case kErrInternalStructDamaged: return "PF_Err_INTERNAL_STRUCT_DAMAGED";
    case kErrInvalidIndex: return "PF_Err_INVALID_INDEX";
    case kErrUnrecognizedParamType: return "PF_Err_UNRECOGNIZED_PARAM_TYPE";
    case kErrInvalidCallback: return "PF_Err_INVALID_CALLBACK";
    case kErrBadCallbackParam: return "PF_Err_BAD_CALLBACK_PARAM";
    case kInterruptCancel: return "PF_Interrupt_CANCEL";
    case kErrCannotParseKeyframeText: return "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT";
    default: return std::to_string(code);
    }
}

std::string NameWithinHostMessage(std::string_view name, size_t rest, size_t least) {
    const size_t room = rest < kHostMessageBytes ? kHostMessageBytes - rest : 0;
    return ShortenInMiddle(name, std::max(room, least));
}

Exception::Exception(const char* file, int line, const char* function, int32_t code, std::string_view message)
    : std::runtime_error(fmt::format("{}({}): Throw in function {}() with message \"{}\" and code {}",
                                     BaseName(file ? file : ""), line, function ? function : "", message,
                                     PFErrToString(code))),
      mCode(code) {}

namespace detail {

std::string QualifiedFunctionName(std::string_view prettyFunction) {
    // Clang writes an unnamed namespace as "(anonymous namespace)" where GCC
    // writes "{anonymous}"; the name is given in GCC's form with either.
    std::string text(prettyFunction);
    constexpr std::string_view kClangAnonymous = "(anonymous namespace)";
    for (size_t at = text.find(kClangAnonymous); at != std::string::npos; at = text.find(kClangAnonymous, at)) {
        text.replace(at, kClangAnonymous.size(), "{anonymous}");
    }
    const std::string_view pretty = text;
    // Find the parameter list: the first '(' outside template brackets that
    // does not belong to an operator name.
    int angle = 0;
    size_t open = std::string_view::npos;
    for (size_t i = 0; i < pretty.size(); ++i) {
        const char c = pretty[i];
        if (c == '<') {
            ++angle;
        } else if (c == '>' && angle > 0) {
            --angle;
        } else if (c == '(' && angle == 0) {
            const std::string_view before = pretty.substr(0, i);
            if (before.size() >= 8 && before.substr(before.size() - 8) == "operator" &&
                i + 1 < pretty.size() && pretty[i + 1] == ')') {
                ++i;  // "operator()": the list starts after it
                continue;
            }
            open = i;
            break;
        }
    }
    if (open == std::string_view::npos) {
        return std::string(pretty);
    }
    // The name runs back from the list to the last space outside brackets.
    angle = 0;
    size_t start = 0;
    for (size_t i = open; i-- > 0;) {
        const char c = pretty[i];
        if (c == '>') {
            ++angle;
        } else if (c == '<') {
            --angle;
        } else if (c == ' ' && angle == 0) {
            start = i + 1;
            break;
        }
    }
    // Clang binds a returned pointer or reference to the name ("void *nq::F()").
    while (start < open && (pretty[start] == '*' || pretty[start] == '&')) {
        ++start;
    }
    return std::string(pretty.substr(start, open - start));
}

}  // namespace detail

}  // namespace nq
