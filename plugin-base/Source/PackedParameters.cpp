/*
 * Parses a packed-parameters part: a u64 entry count, then entries of four u64 values each (name
 * offset, name length, data offset, data size), all read in the machine's byte order and pointing
 * into the same part. ListStructs checks the count and every range, appends the names in directory
 * order and maps each name to its data span. PackedParametersView runs it on construction, and Get
 * looks a struct up by name. Names and spans point into the part's bytes, so the part must outlive
 * the view.
 */
#include <PluginBase/PluginState.h>

#include <cstring>

#include <PluginBase/Exception.h>

namespace nq {

namespace {

// The part carries no alignment guarantee: u64 fields are copied out.
uint64_t ReadU64(std::span<const std::byte> bytes, uint64_t offset) {
    uint64_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

bool InsidePart(uint64_t offset, uint64_t size, uint64_t partSize) {
    // Comparing size with partSize minus offset, only after offset is known to be at most
    // partSize, avoids any addition that could overflow. For example, offset 10 and size 6 fit a
    // 16-byte part, while offset 17 is refused.
    return offset <= partSize && size <= partSize - offset;
}

}  // namespace

namespace PackedParameters {

void ListStructs(std::span<const std::byte> part, std::vector<std::string_view>& names,
                 PackedParametersView::StructMap& structs) {
    constexpr uint64_t kEntrySize = 4 * sizeof(uint64_t);
    const uint64_t partSize = part.size();
    if (partSize < sizeof(uint64_t)) {
        NQ_THROW("The packed parameters part of {} bytes has no directory", partSize);
    }
    const uint64_t count = ReadU64(part, 0);
    // Dividing instead of multiplying count by kEntrySize avoids overflow. For example, a 72-byte
    // part holds at most (72 - 8) / 32 = 2 entries.
    if (count > (partSize - sizeof(uint64_t)) / kEntrySize) {
        NQ_THROW("The packed parameters directory of {} entries does not fit its part of {} bytes", count, partSize);
    }
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = sizeof(uint64_t) + i * kEntrySize;
        const uint64_t nameOffset = ReadU64(part, entry);
        const uint64_t nameLength = ReadU64(part, entry + 8);
        const uint64_t dataOffset = ReadU64(part, entry + 16);
        const uint64_t size = ReadU64(part, entry + 24);
        if (!InsidePart(nameOffset, nameLength, partSize) || !InsidePart(dataOffset, size, partSize)) {
            NQ_THROW("Packed parameters entry {} (name at {} of {} bytes, data at {} of {} bytes) lies outside its "
                     "part of {} bytes",
                     i, nameOffset, nameLength, dataOffset, size, partSize);
        }
        const std::string_view name(reinterpret_cast<const char*>(part.data() + nameOffset),
                                    static_cast<size_t>(nameLength));
        names.push_back(name);
        // A duplicate name overwrites its earlier span in structs, but names keeps both entries.
        structs[name] = part.subspan(static_cast<size_t>(dataOffset), static_cast<size_t>(size));
    }
}

}  // namespace PackedParameters

PackedParametersView::PackedParametersView(const PluginStatePart& part) {
    PackedParameters::ListStructs(part.GetBytes(), mNames, mStructs);
}

std::span<const std::byte> PackedParametersView::Get(std::string_view name) const {
    const auto found = mStructs.find(name);
    if (found == mStructs.end()) {
        NQ_THROW("Packed parameters hold no struct named \"{}\"", name);
    }
    return found->second;
}

}  // namespace nq
