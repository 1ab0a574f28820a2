/*
 * Throws the error for a failed checked cast. It carries the internal-structure-damaged code, the
 * function name qualified by detail::QualifiedFunctionName (an empty name when function is null),
 * and a message naming the expression and both types.
 */
#include <PluginBase/Render/CheckedCast.h>

#include <PluginBase/Exception.h>

namespace nq::render {

void ThrowCheckedCastError(const char* file, int line, const char* function, std::string_view expression,
                           std::string_view interfaceName, std::string_view className) {
    const std::string qualified = ::nq::detail::QualifiedFunctionName(function ? function : "");
    throw ::nq::Exception(file, line, qualified.c_str(), kErrInternalStructDamaged,
                          fmt::format("Failed to convert \"{}\" of type \"{}\" to type \"{}\".", expression,
                                      interfaceName, className));
}

}  // namespace nq::render
