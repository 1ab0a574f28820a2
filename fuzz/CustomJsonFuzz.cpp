// Custom values (ramp, gradient, gradient with colour space, vector path)
// read from JSON text, as the values-as-JSON import and the printed form
// hand them over. The first byte picks the type, the rest is the text. A
// value that was read must survive its own JSON: written, read back into a
// fresh value, equal to the first and written the same.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "CustomValues.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const nqfuzz::CustomKind kind = nqfuzz::KindOf(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    auto value = nqfuzz::MakeCustomValue(kind);
    try {
        value->FromJSON(text);
    } catch (const std::exception&) {
        return 0;  // refused with an error: what a caller handles
    }

    const std::string written = value->ToJSON();
    auto copy = nqfuzz::MakeCustomValue(kind);
    try {
        copy->FromJSON(written);
    } catch (const std::exception& e) {
        NQ_FUZZ_CHECK(false, "a %s cannot read its own JSON %s: %s", value->TypeName().c_str(), written.c_str(),
                      e.what());
    }
    NQ_FUZZ_CHECK(copy->Equals(*value), "%s JSON round trip changed the value: %s", value->TypeName().c_str(),
                  written.c_str());
    NQ_FUZZ_CHECK(copy->ToJSON() == written, "%s JSON round trip changed the text: %s -> %s",
                  value->TypeName().c_str(), written.c_str(), copy->ToJSON().c_str());

    // Interpolating a value with itself is what the host does between two
    // equal keyframes.
    auto middle = value->Interpolate(*copy, 0.5);
    NQ_FUZZ_CHECK(middle != nullptr);
    (void)middle->ToJSON();
    return 0;
}
