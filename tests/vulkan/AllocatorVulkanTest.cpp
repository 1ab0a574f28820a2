// The allocator on the machine's Vulkan device: live counts, the leak check
// at destruction, and flush and invalidate ranges at the end of an
// allocation.

#include "VulkanFixture.h"

#include <NqMemoryAllocator.h>

namespace {

// Owns an allocator created directly through VMA on the fixture's device, with Vulkan functions
// fetched through the two loader entry points, and destroys it at scope end. A creation failure is
// reported through EXPECT, which does not stop the test.
struct OwnAllocator {
    VmaAllocator allocator = nullptr;
    explicit OwnAllocator(nq::render::DeviceVulkan& device) {
        VmaVulkanFunctions functions;
        functions.vkGetInstanceProcAddr = vkGetInstanceProcAddr;
        functions.vkGetDeviceProcAddr = vkGetDeviceProcAddr;
        VmaAllocatorCreateInfo info;
        info.physicalDevice = device.GetPhysicalDevice();
        info.device = device.GetNativeDevice();
        info.instance = device.GetRenderVulkan().GetInstance();
        info.pVulkanFunctions = &functions;
        EXPECT_EQ(vmaCreateAllocator(&info, &allocator), VK_SUCCESS);
    }
    ~OwnAllocator() { vmaDestroyAllocator(allocator); }
};

VkBufferCreateInfo BufferInfo(VkDeviceSize size) {
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = size;
    info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    return info;
}

TEST_F(VulkanTest, AllocatorCountsMapsAndClampsRanges) {
    OwnAllocator own(Device());
    const VkBufferCreateInfo bufferInfo = BufferInfo(1000);
    VmaAllocationCreateInfo allocationInfo;
    allocationInfo.usage = VMA_MEMORY_USAGE_GPU_TO_CPU;
    VkBuffer buffer = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
    VmaAllocationInfo info;
    ASSERT_EQ(vmaCreateBuffer(own.allocator, &bufferInfo, &allocationInfo, &buffer, &allocation, &info), VK_SUCCESS);
    // The buffer is the only allocation in this fresh allocator.
    EXPECT_EQ(nq::vma::LiveAllocationCount(own.allocator), 1u);
    // The allocation may be larger than the 1000 bytes requested, but never smaller.
    EXPECT_GE(info.size, 1000u);
    // Nothing asked for mapping at creation, so the memory is not mapped yet.
    EXPECT_EQ(info.pMappedData, nullptr);

    // Ranges that run past the end are cut at the end (validation checks
    // what reaches Vulkan).
    EXPECT_EQ(vmaInvalidateAllocation(own.allocator, allocation, 990, 5000), VK_SUCCESS);
    // A VK_WHOLE_SIZE range from offset 3, and an offset (5000) past the requested 1000 bytes,
    // must both succeed as well.
    EXPECT_EQ(vmaFlushAllocation(own.allocator, allocation, 3, VK_WHOLE_SIZE), VK_SUCCESS);
    EXPECT_EQ(vmaInvalidateAllocation(own.allocator, allocation, 5000, 10), VK_SUCCESS);

    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(vmaMapMemory(own.allocator, allocation, &first), VK_SUCCESS);
    // Mapping twice gives the same pointer, and each map needs its own unmap, which is why there
    // are two unmap calls below.
    ASSERT_EQ(vmaMapMemory(own.allocator, allocation, &second), VK_SUCCESS);
    EXPECT_EQ(first, second) << "the memory is mapped once";
    vmaGetAllocationInfo(own.allocator, allocation, &info);
    EXPECT_EQ(info.pMappedData, first);
    vmaUnmapMemory(own.allocator, allocation);
    vmaUnmapMemory(own.allocator, allocation);

    // Leaves room for eight heaps; the test reads only heap 0, where it expects the buffer to be.
    std::vector<VmaBudget> budgets(8);
    vmaGetHeapBudgets(own.allocator, budgets.data());
    EXPECT_GE(budgets[0].usage, 1000u);
    EXPECT_EQ(budgets[0].allocationCount, 1u);
    vmaDestroyBuffer(own.allocator, buffer, allocation);
    EXPECT_EQ(nq::vma::LiveAllocationCount(own.allocator), 0u);
}

// Destroying an allocator that still has a live allocation must raise the global leak count by
// one. The buffer handle is declared outside the scope so it can be destroyed directly once the
// allocator is gone.
TEST_F(VulkanTest, AllocatorReportsAllocationsAliveAtItsDestruction) {
    const uint64_t before = nq::vma::LeakedAllocationCount();
    VkBuffer buffer = VK_NULL_HANDLE;
    {
        OwnAllocator own(Device());
        const VkBufferCreateInfo bufferInfo = BufferInfo(256);
        VmaAllocationCreateInfo allocationInfo;
        allocationInfo.usage = VMA_MEMORY_USAGE_GPU_ONLY;
        VmaAllocation allocation = nullptr;
        ASSERT_EQ(vmaCreateBuffer(own.allocator, &bufferInfo, &allocationInfo, &buffer, &allocation, nullptr),
                  VK_SUCCESS);
    }
    EXPECT_EQ(nq::vma::LeakedAllocationCount(), before + 1);
    vkDestroyBuffer(Device().GetNativeDevice(), buffer, nullptr);
    mLeakedBefore = nq::vma::LeakedAllocationCount();  // the leak was this test's point
}

}  // namespace
