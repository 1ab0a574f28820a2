// The parameter description document: loaded as the manager's Init loads it,
// then its defaults exported as values-as-JSON, imported again and reset, as
// the host's preset commands do. A description that was loaded must give
// defaults that its own import accepts.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include <PluginBase/JsonText.h>

#include "FuzzParameters.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Read as Init reads it.
    nlohmann::json document;
    try {
        document = nq::ParseJson(text);
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    auto manager = nqfuzz::MakeManager();
    try {
        manager->LoadDescriptions(nq::HostEditor::AE, nqfuzz::ParametersOf(document));
    } catch (const std::exception&) {
        return 0;  // refused with an error naming the entry
    }

    nlohmann::json values;
    try {
        values = manager->GetValuesJSON(manager->GetDefaultValueGetter(), -1);
    } catch (const std::exception& e) {
        NQ_FUZZ_CHECK(false, "the defaults of a loaded description cannot be exported: %s", e.what());
    }
    nqfuzz::NullSetter setter(*manager);
    try {
        manager->SetValuesFromJSON(setter, values);
        manager->ResetToDefaults(setter, -1);
    } catch (const std::exception& e) {
        NQ_FUZZ_CHECK(false, "the exported defaults %s cannot be imported: %s", values.dump().c_str(), e.what());
    }
    return 0;
}
