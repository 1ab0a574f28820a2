/*
 * Hands out and takes back runs of consecutive integer slots within a fixed capacity. Slots below
 * mTop have been handed out at some point. Freed runs below mTop are kept in mFreeBlocks (start to
 * size, merged with their neighbours) and indexed by size in mSizes (size to set of starts), so
 * GetRange can take the smallest block that fits. RegisterSize and UnregisterSize keep the two
 * maps in step and throw if they disagree. A freed run that reaches mTop lowers mTop instead of
 * staying a block.
 */
#include <PluginBase/Render/DX12/RangesManager.h>

#include <iterator>

#include <PluginBase/Exception.h>

namespace nq {

// A negative capacity is clamped to 0, so every non-empty request that needs the top then throws.
RangesManager::RangesManager(int32_t capacity) : mCapacity(capacity < 0 ? 0 : capacity) {}

// Counts the slots handed out now: everything below mTop minus the free blocks. For example, top
// 10 with free blocks of 2 and 3 gives 5.
int32_t RangesManager::GetUsedCount() const noexcept {
    int32_t used = mTop;
    for (const auto& [start, size] : mFreeBlocks) {
        used -= size;
    }
    return used;
}

int32_t RangesManager::GetRange(int32_t count) {
    if (count < 0) {
        NQ_THROW("Failed to get range of size {}", count);
    }
    // lower_bound on size finds the smallest free block with at least count slots. Among blocks of
    // equal size, the lowest start wins.
    const auto fit = mSizes.lower_bound(count);
    if (count == 0) {
        // An empty run: where the smallest block ends, or the top.
        if (fit != mSizes.end()) {
            const int32_t start = *fit->second.begin();
            return start + fit->first;
        }
        return mTop;
    }
    if (fit != mSizes.end()) {
        const int32_t size = fit->first;
        const int32_t start = *fit->second.begin();
        // The block either shrinks or disappears, so its entry under the old size goes first.
        UnregisterSize(start, size);
        if (size == count) {
            mFreeBlocks.erase(start);
            return start;
        }
        // The block keeps its start and hands out its last slots.
        mFreeBlocks[start] = size - count;
        RegisterSize(start, size - count);
        // For example, a block at 4 of size 6 (slots 4 to 9) asked for 2 keeps 4 to 7 as a block
        // of size 4 and returns 8.
        return start + size - count;
    }
    // No free block fits, so the run grows from the top. The sum is taken in 64 bits so a count
    // near INT32_MAX cannot overflow before the comparison.
    if (static_cast<int64_t>(mTop) + count > mCapacity) {
        NQ_THROW("Failed to get range of size {}", count);
    }
    const int32_t start = mTop;
    mTop += count;
    return start;
}

// A zero count returns at once, even for a start outside the used prefix.
void RangesManager::ReleaseRange(int32_t start, int32_t count) {
    if (count == 0) {
        return;
    }
    const int64_t end = static_cast<int64_t>(start) + count;
    // Checked before anything changes: the run must lie in the used prefix
    // and touch no free slot.
    if (count < 0 || start < 0 || end > mTop) {
        NQ_THROW("Failed to release already free space of a range");
    }
    // This is the first free block at or after start. The block before it is the only other one
    // that could overlap the run.
    auto successor = mFreeBlocks.lower_bound(start);
    if (successor != mFreeBlocks.end() && successor->first == start) {
        NQ_THROW("Trying to release an already free range");
    }
    if (successor != mFreeBlocks.end() && end > successor->first) {
        NQ_THROW("Failed to release already free space of a range");
    }
    auto predecessor = successor == mFreeBlocks.begin() ? mFreeBlocks.end() : std::prev(successor);
    // The previous block must end at or before start. Otherwise the run overlaps it.
    if (predecessor != mFreeBlocks.end() &&
        static_cast<int64_t>(predecessor->first) + predecessor->second > start) {
        NQ_THROW("Failed to release already free space of a range");
    }

    // Merge with the block before, or start a new one.
    std::map<int32_t, int32_t>::iterator current;
    // The previous block ends exactly at start, so it grows to cover the run and its size entry is
    // replaced.
    if (predecessor != mFreeBlocks.end() && predecessor->first + predecessor->second == start) {
        UnregisterSize(predecessor->first, predecessor->second);
        predecessor->second += count;
        RegisterSize(predecessor->first, predecessor->second);
        current = predecessor;
    } else {
        RegisterSize(start, count);
        current = mFreeBlocks.emplace(start, count).first;
    }
    // Merge with the block after.
    if (successor != mFreeBlocks.end() && current->first + current->second == successor->first) {
        // For example, block 0 to 3 plus released 4 to 5 becomes 0 to 5, and with block 6 to 8
        // after it, one block 0 to 8 of size 9.
        UnregisterSize(current->first, current->second);
        UnregisterSize(successor->first, successor->second);
        current->second += successor->second;
        mFreeBlocks.erase(successor);
        RegisterSize(current->first, current->second);
    }
    // A block that reaches the top lowers it.
    if (current->first + current->second == mTop) {
        UnregisterSize(current->first, current->second);
        // Because of this step, no free block ever ends at mTop, and later top allocations reuse
        // the space.
        mTop -= current->second;
        mFreeBlocks.erase(current);
    }
}

void RangesManager::RegisterSize(int32_t start, int32_t size) {
    // operator[] creates an empty set for a new size. A duplicate start under one size means the
    // maps are out of step.
    if (!mSizes[size].insert(start).second) {
        NQ_THROW("Register a size of a range with index of {} for size of {} twice", start, size);
    }
}

void RangesManager::UnregisterSize(int32_t start, int32_t size) {
    const auto found = mSizes.find(size);
    if (found == mSizes.end() || found->second.erase(start) == 0) {
        NQ_THROW("Failed to unregister a size for a range with index of {} with size of {}", start, size);
    }
    // Empty sets are removed so that lower_bound in GetRange never lands on a size with no starts,
    // where begin() would be dereferenced.
    if (found->second.empty()) {
        mSizes.erase(found);
    }
}

}  // namespace nq
