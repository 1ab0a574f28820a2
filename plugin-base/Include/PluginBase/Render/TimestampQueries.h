#pragma once

// A set of GPU timestamp slots, for measuring how long recorded work takes on
// the GPU. A command list writes the GPU clock into a slot once everything
// recorded before it has finished (CommandList::WriteTimestamp); after that
// list's completion event has been waited on, GetNanoseconds reads the slots.
// Differences of two slots are durations; a single value has an arbitrary
// origin. A slot may be written again by a later list, which replaces it.
//
// Devices without timestamps (Device::AreTimestampsSupported false) do not
// create these. The set belongs to the thread that records and reads it.

#include <cstdint>
#include <string_view>
#include <vector>

#include <PluginBase/Render/ObjectWithName.h>

namespace nq::render {

class TimestampQueries : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "TimestampQueries";

    using ObjectWithName::ObjectWithName;

    virtual uint32_t GetCount() const = 0;

    // Slots first .. first + count - 1 in nanoseconds of the device clock.
    // Throws nq::Exception (512) naming the set and the slot when the range
    // leaves the set, when a slot was never written, or when the list that
    // writes it has not finished yet.
    virtual std::vector<uint64_t> GetNanoseconds(uint32_t first, uint32_t count) = 0;
};

}  // namespace nq::render
