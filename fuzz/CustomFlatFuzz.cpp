// Custom values read from the flat bytes the host stores in a project: the
// ramp's binary record, and the JSON text of the other three types. The
// first byte picks the type. A value that was read must survive its own flat
// form: flattened, read back into a fresh value, equal to the first and
// flattened to the same bytes.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "CustomValues.h"
#include "FuzzSupport.h"

namespace {

using nqfuzz::CustomKind;

void ReadFlat(CustomKind kind, nq::CustomBase& value, size_t size, const uint8_t* bytes) {
    switch (kind) {
    case CustomKind::Ramp: static_cast<nq::Ramp&>(value).FromBin(size, bytes); break;
    case CustomKind::VectorPath2D:
        static_cast<nq::VectorPath2DData&>(value).ReadJSON(size, reinterpret_cast<const char*>(bytes));
        break;
    default: value.FromJSONText(size, reinterpret_cast<const char*>(bytes)); break;
    }
}

std::vector<uint8_t> WriteFlat(CustomKind kind, const nq::CustomBase& value) {
    std::vector<uint8_t> bytes;
    switch (kind) {
    case CustomKind::Ramp: {
        const auto& ramp = static_cast<const nq::Ramp&>(value);
        bytes.resize(ramp.ToBin(nullptr));
        ramp.ToBin(bytes.data());
        break;
    }
    case CustomKind::VectorPath2D: {
        const auto& path = static_cast<const nq::VectorPath2DData&>(value);
        bytes.resize(path.WriteJSON(nullptr));
        path.WriteJSON(reinterpret_cast<char*>(bytes.data()));
        break;
    }
    default:
        bytes.resize(value.ToJSONText(nullptr));
        value.ToJSONText(reinterpret_cast<char*>(bytes.data()));
        break;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const CustomKind kind = nqfuzz::KindOf(data[0]);
    // The host hands over a buffer of exactly the stored size.
    const std::vector<uint8_t> flat(data + 1, data + size);

    auto value = nqfuzz::MakeCustomValue(kind);
    try {
        ReadFlat(kind, *value, flat.size(), flat.data());
    } catch (const std::exception&) {
        return 0;  // refused with an error: the host reports it
    }

    const std::vector<uint8_t> written = WriteFlat(kind, *value);
    auto copy = nqfuzz::MakeCustomValue(kind);
    try {
        ReadFlat(kind, *copy, written.size(), written.data());
    } catch (const std::exception& e) {
        NQ_FUZZ_CHECK(false, "a %s cannot read its own flat form: %s", value->TypeName().c_str(), e.what());
    }
    NQ_FUZZ_CHECK(copy->Equals(*value), "%s flat round trip changed the value: %s", value->TypeName().c_str(),
                  value->ToJSON().c_str());
    NQ_FUZZ_CHECK(WriteFlat(kind, *copy) == written, "%s flat round trip changed the bytes",
                  value->TypeName().c_str());
    return 0;
}
