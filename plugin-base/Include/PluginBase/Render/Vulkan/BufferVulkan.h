#pragma once

// A VkBuffer with its own allocation. Upload buffers are flushed when they
// are unmapped, read-back buffers invalidated when they are mapped. Used by
// one rendering thread at a time; destroyed only after every command list
// that uses it has finished.

#include <cstdint>
#include <string_view>

#include <NqMemoryAllocator.h>
#include <volk.h>

#include <PluginBase/Render/Buffer.h>

namespace nq::render {

class DeviceVulkan;

// The bytes of a read-back map to invalidate: [readBegin, readEnd), or from
// readBegin to the end when readEnd is 0; size 0 when nothing is read.
// Negative values fail with "Invalid read range [{}, {}) of the buffer {}".
struct ReadRangeVulkan {
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;  // VK_WHOLE_SIZE: to the end
};
ReadRangeVulkan GetReadRangeVulkan(std::string_view bufferName, int32_t readBegin, int32_t readEnd);

class BufferVulkan : public Buffer {
public:
    static constexpr std::string_view kTypeName = "BufferVulkan";

    BufferVulkan(DeviceVulkan& device, std::string_view name, uint64_t size, HeapType heapType,
                 const BufferUsages& usages, BufferState initialState, BufferFlags flags);
    ~BufferVulkan() override;

    VkBuffer GetNativeBuffer() const noexcept { return mBuffer; }
    VmaAllocation GetAllocation() const noexcept { return mAllocation; }

protected:
    void* DoMap(int32_t readBegin, int32_t readEnd) override;
    void DoUnmap() override;

private:
    DeviceVulkan& mDevice;
    VkBuffer mBuffer = VK_NULL_HANDLE;
    VmaAllocation mAllocation = nullptr;
};

}  // namespace nq::render
