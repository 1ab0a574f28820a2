// GPU timestamps on the machine's Vulkan device: slots written around a copy
// measure it on the device clock, slots are written again by later lists,
// and slots never written or outside the set fail by name.

#include "ExpectThrow.h"
#include "VulkanFixture.h"
#include "VulkanTestHelpers.h"

#include <PluginBase/Render/TimestampQueries.h>
#include <PluginBase/Render/Vulkan/TimestampQueriesVulkan.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace nq::render;
using namespace vktest;
using nq::test::TextPart;
using nq::test::Throws;

// Slot 0 is written before a 64 MiB copy and slots 1 and 2 after it, in two rounds on fresh lists.
// The three times must be in order, and the copy must take over 50 microseconds but no longer than
// the host waited. The second round's first stamp must come after the first round's last, which
// shows the slots were written again.
TEST_F(VulkanTest, TimestampsAroundACopyMeasureItOnTheDeviceClock) {
    ASSERT_TRUE(Device().AreTimestampsSupported()) << "the software device writes timestamps";
    auto queue = Device().CreateCommandQueue("timestamps");
    auto queries = Device().CreateTimestampQueries("copy times", 4);
    ASSERT_EQ(queries->GetCount(), 4u);
    constexpr uint64_t kSize = 64 << 20;
    auto source = Device().CreateBuffer("source", kSize, HeapType::Default, {}, BufferState::CopySource,
                                        BufferFlags::None);
    auto destination = Device().CreateBuffer("destination", kSize, HeapType::Default, {}, BufferState::CopyDest,
                                             BufferFlags::None);

    std::vector<uint64_t> first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto list = queue->CreateCommandList("timed copy");
        list->WriteTimestamp(*queries, 0);
        {
            auto encoder = list->CreateCopyCommandEncoder();
            encoder->CopyBuffer(*destination, *source);
            encoder->EndEncoding();
        }
        list->WriteTimestamp(*queries, 1);
        list->WriteTimestamp(*queries, 2);
        const auto start = std::chrono::steady_clock::now();
        queue->Execute(*list)->Wait();
        const auto wall = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        // The arguments are the first slot and a count, so (0, 3) reads slots 0 to 2, one value
        // each.
        const std::vector<uint64_t> times = queries->GetNanoseconds(0, 3);
        ASSERT_EQ(times.size(), 3u);
        EXPECT_LE(times[0], times[1]);
        EXPECT_LE(times[1], times[2]);
        // 64 MiB take well over 50 microseconds to copy, and the device
        // cannot take longer than the host waited for it.
        const uint64_t copy = times[1] - times[0];
        EXPECT_GT(copy, 50000u);
        EXPECT_LE(copy, static_cast<uint64_t>(wall.count())) << "the device clock runs faster than the host's";
        if (round == 0) {
            first = times;
        } else {
            EXPECT_GT(times[0], first[2]) << "the second list replaced the slots";
        }
    }
    // Slot 3 was never written; 4 is outside the set.
    EXPECT_TRUE(Throws([&] { queries->GetNanoseconds(2, 2); },
                       TextPart("Timestamp slot 3 of \"copy times\" was never written")));
    // The pair (3, 2) covers slots 3 and 4. Slot 4 lies outside the set, and that is what the
    // message reports, not that slot 3 was never written.
    EXPECT_TRUE(Throws([&] { queries->GetNanoseconds(3, 2); },
                       TextPart("Timestamp slots 3 to 4 are outside \"copy times\" of 4 slots")));
    auto list = queue->CreateCommandList("outside");
    // A slot outside the set throws when it is recorded. The list is still executed afterwards.
    EXPECT_TRUE(Throws([&] { list->WriteTimestamp(*queries, 4); },
                       TextPart("Timestamp slot 4 is outside \"copy times\" of 4 slots")));
    queue->Execute(*list)->Wait();
    EXPECT_TRUE(Throws([&] { Device().CreateTimestampQueries("none", 0); },
                       TextPart("The timestamp set \"none\" needs at least one slot")));
    // When a log exists, the whole test must have left no validation message in it.
    EXPECT_TRUE(mLog == nullptr || mLog->GetMessages().empty());
}

// Ticks are cut to their low validBits, multiplied by the period and rounded. With 36 valid bits,
// 2^36 + 5 becomes 5. Next, 1000 × 52.08 gives 52080, and 3 × 0.5 = 1.5 rounds to 2.
TEST(TimestampTicks, MaskedToTheValidBitsAndScaledByThePeriod) {
    const struct {
        uint64_t ticks;
        uint32_t validBits;
        float period;
        uint64_t nanoseconds;
    } cases[] = {
        {1000, 64, 1.0f, 1000},
        {1000, 64, 52.08f, 52080},
        {(uint64_t{1} << 36) + 5, 36, 1.0f, 5},  // bits above the valid ones are noise
        {3, 64, 0.5f, 2},                        // 1.5 rounds to 2
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimestampTicksToNanosecondsVulkan(c.ticks, c.validBits, c.period), c.nanoseconds)
            << c.ticks << " ticks, " << c.validBits << " bits, period " << c.period;
    }
}

}  // namespace
