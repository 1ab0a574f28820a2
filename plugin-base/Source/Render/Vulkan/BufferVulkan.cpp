/*
 * Backs a buffer with a Vulkan buffer and memory from the VMA allocator, choosing the memory by
 * heap type. Mapping a readback buffer first invalidates the requested range so the CPU sees
 * device writes. Unmapping an upload buffer first flushes the whole buffer so the device sees CPU
 * writes. Creation and destruction pair vmaCreateBuffer with vmaDestroyBuffer.
 */
#include <PluginBase/Render/Vulkan/BufferVulkan.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Vulkan/ConstantsVulkan.h>
#include <PluginBase/Render/Vulkan/DeviceVulkan.h>
#include <PluginBase/Render/Vulkan/ResultVulkan.h>

namespace nq::render {

namespace {

// Upload memory is CPU-to-GPU and readback is GPU-to-CPU. Default and any other value are
// device-only.
VmaMemoryUsage GetMemoryUsageVulkan(HeapType heapType) {
    switch (heapType) {
    case HeapType::Upload: return VMA_MEMORY_USAGE_CPU_TO_GPU;
    case HeapType::Readback: return VMA_MEMORY_USAGE_GPU_TO_CPU;
    case HeapType::Default:
    default: return VMA_MEMORY_USAGE_GPU_ONLY;
    }
}

}  // namespace

// A readEnd of 0 means to the end of the buffer, and an end at or before the begin gives an empty
// range. For example, (16, 64) gives offset 16 and size 48, (16, 0) gives offset 16 to the end,
// and (64, 16) gives size 0.
ReadRangeVulkan GetReadRangeVulkan(std::string_view bufferName, int32_t readBegin, int32_t readEnd) {
    if (readBegin < 0 || readEnd < 0) {
        NQ_THROW("Invalid read range [{}, {}) of the buffer {}", readBegin, readEnd, bufferName);
    }
    if (readEnd == 0) {
        return {static_cast<VkDeviceSize>(readBegin), VK_WHOLE_SIZE};
    }
    if (readEnd <= readBegin) {
        return {static_cast<VkDeviceSize>(readBegin), 0};
    }
    return {static_cast<VkDeviceSize>(readBegin), static_cast<VkDeviceSize>(readEnd - readBegin)};
}

BufferVulkan::BufferVulkan(DeviceVulkan& device, std::string_view name, uint64_t size, HeapType heapType,
                           const BufferUsages& usages, BufferState initialState, BufferFlags flags)
    : Buffer(name, size, heapType, usages, initialState, flags), mDevice(device) {
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = size;
    bufferInfo.usage = GetBufferUsageVulkan(heapType, usages, flags);
    // Exclusive sharing ties the buffer to one queue family at a time.
    bufferInfo.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    VmaAllocationCreateInfo allocInfo;
    allocInfo.usage = GetMemoryUsageVulkan(heapType);
    NQ_VK_CHECK(vmaCreateBuffer(mDevice.GetAllocator(), &bufferInfo, &allocInfo, &mBuffer, &mAllocation, nullptr),
                "vmaCreateBuffer(mDevice.GetAllocator(), &bufferInfo, &allocInfo, &mBuffer, &mAllocation, nullptr)");
}

BufferVulkan::~BufferVulkan() { vmaDestroyBuffer(mDevice.GetAllocator(), mBuffer, mAllocation); }

void* BufferVulkan::DoMap(int32_t readBegin, int32_t readEnd) {
    if (GetHeapType() == HeapType::Readback) {
        const ReadRangeVulkan range = GetReadRangeVulkan(GetName(), readBegin, readEnd);
        // An empty range skips the invalidate entirely.
        if (range.size != 0) {
            // The allocator clamps the range to the allocation.
            NQ_VK_CHECK(vmaInvalidateAllocation(mDevice.GetAllocator(), mAllocation, range.offset, range.size),
                        "vmaInvalidateAllocation(mDevice.GetAllocator(), mAllocation, range.offset, range.size)");
        }
    }
    void* dataPtr = nullptr;
    NQ_VK_CHECK(vmaMapMemory(mDevice.GetAllocator(), mAllocation, &dataPtr),
                "vmaMapMemory(mDevice.GetAllocator(), mAllocation, &dataPtr)");
    return dataPtr;
}

void BufferVulkan::DoUnmap() {
    if (GetHeapType() == HeapType::Upload) {
        NQ_VK_CHECK(vmaFlushAllocation(mDevice.GetAllocator(), mAllocation, 0, GetSize()),
                    "vmaFlushAllocation(mDevice.GetAllocator(), mAllocation, 0, GetSize())");
    }
    vmaUnmapMemory(mDevice.GetAllocator(), mAllocation);
}

}  // namespace nq::render
