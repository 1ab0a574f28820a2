#pragma once

// Descriptor heaps and the contiguous runs of descriptors that callers take
// from them. A range lives until the last command list that refers to it has
// finished (callers hand it to that list as a release-object callback);
// destroying a range gives its descriptors back to its heap at once. A heap
// outlives its ranges. Heaps and ranges belong to one thread context and take
// no locks.

#include <cstdint>
#include <string_view>

#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq::render {

class DescriptorRange {
public:
    static constexpr std::string_view kTypeName = "DescriptorRange";

    virtual ~DescriptorRange() = default;
};

class DescriptorHeap : public ObjectWithName {
public:
    static constexpr std::string_view kTypeName = "DescriptorHeap";

    using ObjectWithName::ObjectWithName;

    // A run of `count` descriptors; fails with "Failed to get range of size {}"
    // when the heap has no run of that size.
    virtual UniquePtr<DescriptorRange> GetDescriptorRange(int32_t count) = 0;
};

}  // namespace nq::render
