// The render-state blob as a reader gets it (the state dump reads blobs back
// from disk): every getter either answers or refuses with an error.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include <PluginBase/PluginState.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A blob lives in its own allocation, as the builder's byte vector does.
    const std::vector<std::byte> blob(reinterpret_cast<const std::byte*>(data),
                                      reinterpret_cast<const std::byte*>(data) + size);
    const nq::PluginStateView view(blob.data(), blob.size());
    const auto attempt = [](auto&& read) {
        try {
            read();
        } catch (const std::exception&) {
        }
    };
    attempt([&] { (void)view.GetHeader(); });
    for (int32_t type = 0; type <= static_cast<int32_t>(nq::PluginStatePartType::DrawBinary); ++type) {
        attempt([&] { (void)view.GetPart(static_cast<nq::PluginStatePartType>(type)); });
    }
    attempt([&] {
        for (const nq::LightInfo& light : view.GetLights()) {
            (void)light;
        }
    });
    attempt([&] {
        const nq::PackedParametersView packed(view.GetPart(nq::PluginStatePartType::PackedParameters));
        for (const std::string_view name : packed.GetNames()) {
            (void)packed.Get(name);
        }
    });
    attempt([&] { (void)view.GetPreDrawData().dump(); });
    attempt([&] { (void)view.GetDrawData().dump(); });
    attempt([&] { (void)view.GetCamera(); });
    attempt([&] { (void)view.ToJSON(nullptr).dump(); });
    return 0;
}
