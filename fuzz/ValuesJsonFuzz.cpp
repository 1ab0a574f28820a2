// Values as JSON (the presets a user imports) applied over a description
// with a parameter of every value type.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include <PluginBase/JsonText.h>

#include "FuzzParameters.h"
#include "FuzzSupport.h"

namespace {

const nq::ParametersManagerBase& Manager() {
    static const auto manager = [] {
        auto made = nqfuzz::MakeManager();
        made->LoadDescriptions(nq::HostEditor::AE, nqfuzz::ParametersOf(nlohmann::json::parse(nqfuzz::kDescription)));
        return made;
    }();
    return *manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nq::ParametersManagerBase& manager = Manager();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json values;
    try {
        values = nq::ParseJson(text);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    nqfuzz::NullSetter setter(manager);
    try {
        manager.SetValuesFromJSON(setter, values);
    } catch (const std::exception&) {
        // Refused with an error: the import reports it.
    }
    return 0;
}
