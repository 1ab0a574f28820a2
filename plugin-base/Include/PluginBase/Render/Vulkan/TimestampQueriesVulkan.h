#pragma once

// Timestamp slots over a VkQueryPool of type TIMESTAMP. A command list resets
// a slot right before it writes it, so slots need no host reset and may be
// written again by later lists. Values are masked to the queue's valid bits
// and turned into nanoseconds with the device's timestamp period.

#include <cstdint>
#include <string_view>
#include <vector>

#include <volk.h>

#include <PluginBase/Render/TimestampQueries.h>

namespace nq::render {

class DeviceVulkan;

// Ticks of a timestamp query in nanoseconds: the low `validBits` bits of the
// raw value (all 64 for 64 or more) times `period` nanoseconds per tick,
// rounded to the nearest nanosecond.
uint64_t TimestampTicksToNanosecondsVulkan(uint64_t ticks, uint32_t validBits, float period);

class TimestampQueriesVulkan : public TimestampQueries {
public:
    static constexpr std::string_view kTypeName = "TimestampQueriesVulkan";

    // Throws nq::Exception (512) for a count of 0 and when the device has no
    // timestamps.
    TimestampQueriesVulkan(DeviceVulkan& device, std::string_view name, uint32_t count);
    ~TimestampQueriesVulkan() override;

    uint32_t GetCount() const override { return mCount; }
    std::vector<uint64_t> GetNanoseconds(uint32_t first, uint32_t count) override;

    // Records the reset and the write of slot `index` into the command buffer.
    // Throws for an index outside the set.
    void RecordWrite(VkCommandBuffer commandBuffer, uint32_t index);

    VkQueryPool GetNativeQueryPool() const noexcept { return mPool; }

private:
    DeviceVulkan& mDevice;
    uint32_t mCount;
    VkQueryPool mPool = VK_NULL_HANDLE;
    // Slots some recorded list writes; the others hold no value yet.
    std::vector<bool> mRecorded;
};

}  // namespace nq::render
