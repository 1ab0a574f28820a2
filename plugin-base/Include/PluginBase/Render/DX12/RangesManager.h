#pragma once

// A best-fit allocator of integer ranges in [0, capacity), for the slots of
// a descriptor heap. Free runs below the used prefix are kept coalesced and
// indexed by size; a request takes the smallest free run that holds it
// (lowest start among equal sizes), cut from the run's end, and only then
// the untouched space above the prefix. A release merges with both
// neighbours and lowers the prefix when it reaches its end.
//
// Every operation checks before it changes anything: a failed request or a
// faulty release (a run that overlaps free space, lies beyond the used
// prefix, or was released already) throws and leaves the allocator as it
// was. No locks: one thread uses an allocator.

#include <cstdint>
#include <map>
#include <set>

namespace nq {

class RangesManager {
public:
    explicit RangesManager(int32_t capacity);

    // The start of a run of `count` slots; "Failed to get range of size {}"
    // when no free run and not the space above the prefix can hold it. A
    // count of 0 hands out an empty run and changes nothing.
    int32_t GetRange(int32_t count);
    // Gives a run back. Releasing an empty run changes nothing.
    void ReleaseRange(int32_t start, int32_t count);

    int32_t GetCapacity() const noexcept { return mCapacity; }
    int32_t GetTop() const noexcept { return mTop; }
    // Free runs below the prefix, start to size.
    const std::map<int32_t, int32_t>& GetFreeBlocks() const noexcept { return mFreeBlocks; }
    // Slots handed out and not given back.
    int32_t GetUsedCount() const noexcept;

private:
    void RegisterSize(int32_t start, int32_t size);
    void UnregisterSize(int32_t start, int32_t size);

    int32_t mCapacity;
    int32_t mTop = 0;
    std::map<int32_t, int32_t> mFreeBlocks;
    std::map<int32_t, std::set<int32_t>> mSizes;
};

}  // namespace nq
