/*
 * Keeps a Vulkan timestamp query pool with a fixed number of slots and converts what the GPU wrote
 * to nanoseconds. RecordWrite records a reset and a bottom-of-pipe timestamp into a command buffer
 * and marks the slot as written. GetNanoseconds later reads a range without waiting, throwing if
 * any slot was never recorded or is not yet available. Raw ticks are masked to the device's valid
 * bits and scaled by its timestamp period.
 */
#include <PluginBase/Render/Vulkan/TimestampQueriesVulkan.h>

#include <cmath>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

namespace nq::render {

uint64_t TimestampTicksToNanosecondsVulkan(uint64_t ticks, uint32_t validBits, float period) {
    // At 64 valid bits the shift would be undefined, so no mask is applied. For example, with 36
    // bits only the low 36 bits of ticks are kept.
    if (validBits < 64) {
        ticks &= (uint64_t{1} << validBits) - 1;
    }
    // Rounds to the nearest nanosecond; for example, 1000 ticks at a period of 1.5 gives 1500.
    return static_cast<uint64_t>(std::llround(static_cast<double>(ticks) * static_cast<double>(period)));
}

TimestampQueriesVulkan::TimestampQueriesVulkan(DeviceVulkan& device, std::string_view name, uint32_t count)
    : TimestampQueries(name), mDevice(device), mCount(count), mRecorded(count, false) {
    if (count == 0) {
        NQ_THROW_CODE(512, "The timestamp set \"{}\" needs at least one slot", name);
    }
    if (!device.AreTimestampsSupported()) {
        NQ_THROW_CODE(512, "The device \"{}\" cannot write GPU timestamps (asked for \"{}\")", device.GetName(),
                      name);
    }
    VkQueryPoolCreateInfo info{VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO};
    info.queryType = VK_QUERY_TYPE_TIMESTAMP;
    info.queryCount = count;
    NQ_VK_CHECK(vkCreateQueryPool(mDevice.GetNativeDevice(), &info, nullptr, &mPool),
                "vkCreateQueryPool(mDevice.GetNativeDevice(), &info, nullptr, &mPool)");
}

TimestampQueriesVulkan::~TimestampQueriesVulkan() {
    vkDestroyQueryPool(mDevice.GetNativeDevice(), mPool, nullptr);
}

void TimestampQueriesVulkan::RecordWrite(VkCommandBuffer commandBuffer, uint32_t index) {
    if (index >= mCount) {
        NQ_THROW_CODE(512, "Timestamp slot {} is outside \"{}\" of {} slots", index, GetName(), mCount);
    }
    // Resetting the single slot in the same command buffer, just before the write, lets a slot be
    // rewritten every frame.
    vkCmdResetQueryPool(commandBuffer, mPool, index, 1);
    vkCmdWriteTimestamp(commandBuffer, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, mPool, index);
    mRecorded[index] = true;
}

std::vector<uint64_t> TimestampQueriesVulkan::GetNanoseconds(uint32_t first, uint32_t count) {
    // Written as count > mCount - first so first + count cannot overflow. For example, with 8
    // slots, first 6 and count 3 fail because 3 > 2.
    if (first >= mCount || count > mCount - first) {
        NQ_THROW_CODE(512, "Timestamp slots {} to {} are outside \"{}\" of {} slots", first,
                      static_cast<uint64_t>(first) + count - 1, GetName(), mCount);
    }
    for (uint32_t i = first; i < first + count; ++i) {
        if (!mRecorded[i]) {
            NQ_THROW_CODE(512, "Timestamp slot {} of \"{}\" was never written", i, GetName());
        }
    }
    std::vector<uint64_t> values(count);
    // An empty range returns an empty vector once the bounds check has passed.
    if (count == 0) {
        return values;
    }
    // Each slot as (value, availability).
    std::vector<uint64_t> raw(size_t{2} * count);
    // Without the wait flag the call returns at once. The stride of 16 bytes holds one value word
    // and one availability word per slot.
    const VkResult result = vkGetQueryPoolResults(mDevice.GetNativeDevice(), mPool, first, count,
                                                  raw.size() * sizeof(uint64_t), raw.data(), 2 * sizeof(uint64_t),
                                                  VK_QUERY_RESULT_64_BIT | VK_QUERY_RESULT_WITH_AVAILABILITY_BIT);
    // VK_NOT_READY only means some slots are not yet available; those are reported one by one
    // below.
    if (result != VK_NOT_READY) {
        NQ_VK_CHECK(result, "vkGetQueryPoolResults(timestamps)");
    }
    const uint32_t validBits = mDevice.GetTimestampValidBits();
    const float period = mDevice.GetProperties().limits.timestampPeriod;
    for (uint32_t i = 0; i < count; ++i) {
        // An availability word of 0 means the GPU has not written this slot yet.
        if (raw[2 * i + 1] == 0) {
            NQ_THROW_CODE(512, "Timestamp slot {} of \"{}\" is not available: the list that writes it has not finished",
                          first + i, GetName());
        }
        values[i] = TimestampTicksToNanosecondsVulkan(raw[2 * i], validBits, period);
    }
    return values;
}

}  // namespace nq::render
