// The best-fit range allocator of descriptor heaps, against a reference that
// keeps one flag per slot and derives the free runs from them.

#include <PluginBase/Render/DX12/RangesManager.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectThrow.h"

namespace nq::test {
namespace {

// One flag per slot; the used prefix ends after the last used slot.
class SlotModel {
public:
    // All slots start free, and capacity is the number of slots.
    explicit SlotModel(int32_t capacity) : mUsed(static_cast<size_t>(capacity), false) {}

    // Counts down from the end, so the result is one past the highest used slot, or 0 when no slot
    // is used.
    int32_t Top() const {
        for (int32_t i = static_cast<int32_t>(mUsed.size()); i > 0; --i) {
            if (mUsed[static_cast<size_t>(i - 1)]) {
                return i;
            }
        }
        return 0;
    }
    // Maximal free runs below the top.
    std::map<int32_t, int32_t> FreeRuns() const {
        // Each entry maps a run's first slot to its length; free slots at or above the top belong
        // to no run.
        std::map<int32_t, int32_t> runs;
        const int32_t top = Top();
        for (int32_t i = 0; i < top;) {
            if (mUsed[static_cast<size_t>(i)]) {
                ++i;
                continue;
            }
            int32_t end = i;
            while (end < top && !mUsed[static_cast<size_t>(end)]) {
                ++end;
            }
            runs[i] = end - i;
            i = end;
        }
        return runs;
    }
    // Where the allocator must put a run of n: the end of the smallest free
    // run that holds it (lowest start among equal sizes), else the top; -1
    // when it does not fit.
    int32_t ExpectedStart(int32_t n) const {
        int32_t bestStart = -1;
        int32_t bestSize = 0;
        for (const auto& [start, size] : FreeRuns()) {
            // The strict < keeps the first run seen among equal sizes, and the map iterates in
            // start order, so the lowest start wins.
            if (size >= n && (bestStart < 0 || size < bestSize)) {
                bestStart = start;
                bestSize = size;
            }
        }
        if (bestStart >= 0) {
            // The request is cut from the run's end: a run {10, 2} asked for 1 gives 11.
            return bestStart + bestSize - n;
        }
        // When no run fits, the request goes at the top if n slots remain below capacity.
        return Top() + n <= static_cast<int32_t>(mUsed.size()) ? Top() : -1;
    }
    void Mark(int32_t start, int32_t count, bool used) {
        for (int32_t i = start; i < start + count; ++i) {
            // Catches the allocator under test handing out a slot twice or freeing one twice.
            ASSERT_NE(mUsed[static_cast<size_t>(i)], used) << "slot " << i << (used ? " handed out twice" : " freed twice");
            mUsed[static_cast<size_t>(i)] = used;
        }
    }
    int32_t UsedCount() const {
        int32_t count = 0;
        for (const bool used : mUsed) {
            count += used ? 1 : 0;
        }
        return count;
    }

private:
    std::vector<bool> mUsed;
};

// Ten slots get 3 at 0, 2 at 3 and 4 at 5, so the top is 9. Freeing 3 to 4 and asking for 1 gives
// 4 from the block's end; freeing 4 merges back to {3, 2}, freeing 0 to 2 merges to {0, 5}, and
// freeing the run at the top lowers the top to 0 and absorbs the free block.
TEST(RangesManager, WorkedSequence) {
    RangesManager ranges(10);
    EXPECT_EQ(ranges.GetRange(3), 0);
    EXPECT_EQ(ranges.GetRange(2), 3);
    EXPECT_EQ(ranges.GetRange(4), 5);
    EXPECT_EQ(ranges.GetTop(), 9);
    ranges.ReleaseRange(3, 2);
    EXPECT_EQ(ranges.GetFreeBlocks(), (std::map<int32_t, int32_t>{{3, 2}}));
    EXPECT_EQ(ranges.GetRange(1), 4);
    EXPECT_EQ(ranges.GetFreeBlocks(), (std::map<int32_t, int32_t>{{3, 1}}));
    ranges.ReleaseRange(4, 1);
    EXPECT_EQ(ranges.GetFreeBlocks(), (std::map<int32_t, int32_t>{{3, 2}}));
    ranges.ReleaseRange(0, 3);
    EXPECT_EQ(ranges.GetFreeBlocks(), (std::map<int32_t, int32_t>{{0, 5}}));
    ranges.ReleaseRange(5, 4);
    EXPECT_TRUE(ranges.GetFreeBlocks().empty());
    EXPECT_EQ(ranges.GetTop(), 0);
}

TEST(RangesManager, BestFitCutsFromTheEndOfTheSmallestBlock) {
    RangesManager ranges(30);
    EXPECT_EQ(ranges.GetRange(25), 0);
    EXPECT_EQ(ranges.GetRange(1), 25);
    ranges.ReleaseRange(0, 3);
    ranges.ReleaseRange(10, 2);
    ranges.ReleaseRange(20, 2);
    // The copy is independent, so each of the two can take a different request against the same
    // free blocks {0, 3}, {10, 2} and {20, 2}.
    RangesManager copy = ranges;
    // Both size-2 blocks fit exactly; the lower start, 10, wins, and that block is used up.
    EXPECT_EQ(ranges.GetRange(2), 10);
    EXPECT_EQ(ranges.GetFreeBlocks(), (std::map<int32_t, int32_t>{{0, 3}, {20, 2}}));
    // 1 is cut from the end of the smallest fitting block {10, 2}, leaving {10, 1}.
    EXPECT_EQ(copy.GetRange(1), 11);
    EXPECT_EQ(copy.GetFreeBlocks(), (std::map<int32_t, int32_t>{{0, 3}, {10, 1}, {20, 2}}));
    // Free blocks come first, however much room is above the top.
    EXPECT_EQ(copy.GetRange(3), 0);
}

TEST(RangesManager, ExhaustionAndFaultyReleasesChangeNothing) {
    // Eight slots are filled by runs of 5 and 3, so a request for 1 fails.
    RangesManager ranges(8);
    EXPECT_EQ(ranges.GetRange(5), 0);
    EXPECT_EQ(ranges.GetRange(3), 5);
    EXPECT_TRUE(Throws([&] { ranges.GetRange(1); }, InFunction("nq::RangesManager::GetRange", "Failed to get range of size 1")));
    ranges.ReleaseRange(1, 2);
    const auto blocks = ranges.GetFreeBlocks();
    const int32_t top = ranges.GetTop();
    // After 1 to 2 are freed, only a run of 2 exists and there is no room above the top of 8, so a
    // request for 3 fails.
    EXPECT_TRUE(Throws([&] { ranges.GetRange(3); }, Message("Failed to get range of size 3")));

    struct Fault {
        int32_t start;
        int32_t count;
        const char* message;
    };
    // Each fault covers a slot that is free or outside 0 to 7: the whole free run, runs
    // overlapping slot 1 or slot 2, one that passes slot 7, and a negative start.
    const std::vector<Fault> faults = {
        {1, 2, "Trying to release an already free range"},
        {0, 2, "Failed to release already free space of a range"},
        {2, 2, "Failed to release already free space of a range"},
        {7, 2, "Failed to release already free space of a range"},
        {-1, 1, "Failed to release already free space of a range"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.start);
        EXPECT_TRUE(Throws([&] { ranges.ReleaseRange(fault.start, fault.count); },
                           InFunction("nq::RangesManager::ReleaseRange", fault.message)));
        EXPECT_EQ(ranges.GetFreeBlocks(), blocks);
        EXPECT_EQ(ranges.GetTop(), top);
    }
    // Empty runs change nothing either way.
    EXPECT_EQ(ranges.GetRange(0), 3);
    ranges.ReleaseRange(3, 0);
    EXPECT_EQ(ranges.GetFreeBlocks(), blocks);
    EXPECT_EQ(ranges.GetUsedCount(), 6);
}

TEST(RangesManager, ThousandsOfRandomRequestsAgreeWithTheSlotModel) {
    // Capacity 1 forces every request to size 1; the seed depends only on capacity, so each run
    // repeats exactly.
    for (const int32_t capacity : {1, 16, 1024}) {
        SCOPED_TRACE(capacity);
        std::mt19937 random(static_cast<uint32_t>(capacity) * 7919u);
        RangesManager ranges(capacity);
        SlotModel model(capacity);
        std::vector<std::pair<int32_t, int32_t>> live;
        int failures = 0;
        for (int step = 0; step < 5000; ++step) {
            // Allocates about 55% of the time, and always when nothing is live to free.
            const bool allocate = live.empty() || random() % 100 < 55;
            if (allocate) {
                const int32_t n = 1 + static_cast<int32_t>(random() % static_cast<uint32_t>(std::min(capacity, 40)));
                const int32_t expected = model.ExpectedStart(n);
                // When the model predicts no fit, the allocator must throw and keep its blocks as
                // they were.
                if (expected < 0) {
                    const auto before = ranges.GetFreeBlocks();
                    EXPECT_THROW(ranges.GetRange(n), nq::Exception);
                    EXPECT_EQ(ranges.GetFreeBlocks(), before);
                    ++failures;
                    continue;
                }
                const int32_t start = ranges.GetRange(n);
                ASSERT_EQ(start, expected) << "step " << step << " count " << n;
                model.Mark(start, n, true);
                live.emplace_back(start, n);
            } else {
                const size_t index = random() % live.size();
                const auto [start, n] = live[index];
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
                ranges.ReleaseRange(start, n);
                model.Mark(start, n, false);
            }
            // After every step, the free runs, the top and the used count must match the model.
            ASSERT_EQ(ranges.GetFreeBlocks(), model.FreeRuns()) << "step " << step;
            ASSERT_EQ(ranges.GetTop(), model.Top()) << "step " << step;
            ASSERT_EQ(ranges.GetUsedCount(), model.UsedCount());
        }
        // Confirms that the run reached a full allocator at least once.
        EXPECT_GT(failures, 0) << "the run never filled the allocator";
        for (const auto& [start, n] : live) {
            ranges.ReleaseRange(start, n);
        }
        EXPECT_EQ(ranges.GetTop(), 0);
        EXPECT_TRUE(ranges.GetFreeBlocks().empty());
    }
}

}  // namespace
}  // namespace nq::test
