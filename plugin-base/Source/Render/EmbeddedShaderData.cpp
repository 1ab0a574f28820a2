/*
 * Turns defines of the form NAME=VALUE or a bare NAME into a map; in iteration order, a later
 * duplicate name overwrites the earlier value.
 */
#include <PluginBase/Render/EmbeddedShaderData.h>

namespace nq::render {

std::map<std::string, std::string> MakeDefineMap(const DefineSet& defines) {
    std::map<std::string, std::string> result;
    for (const std::string& define : defines) {
        // Only the first '=' splits, so "A=B=C" gives name "A" and value "B=C".
        const size_t equals = define.find('=');
        // A bare name means the value 1.
        std::string name = equals == std::string::npos ? define : define.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string(1, '1') : define.substr(equals + 1);
        result.insert_or_assign(std::move(name), std::move(value));
    }
    return result;
}

}  // namespace nq::render
