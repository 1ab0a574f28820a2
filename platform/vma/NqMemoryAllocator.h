#pragma once

// The memory allocator of the Vulkan backend: the vma* calls the backend
// makes, answered by a small allocator of our own.
//
// Contract:
// - every buffer or image gets one dedicated VkDeviceMemory of its own;
// - the memory type follows the usage: GPU_ONLY prefers device-local memory,
//   CPU_TO_GPU requires host-visible and prefers device-local memory,
//   GPU_TO_CPU requires host-visible and prefers cached memory; when the best
//   type cannot be allocated the next one in rank is tried;
// - host-visible memory is mapped once, on its first map, flush or
//   invalidate, and stays mapped until it is freed; vmaMapMemory and
//   vmaUnmapMemory count the users;
// - flush and invalidate ranges are widened to nonCoherentAtomSize and
//   clamped to the allocation, so they never run past it;
// - the allocator keeps the bytes allocated per memory heap for the budget
//   query and the count of live allocations, which it checks when it is
//   destroyed (see nq::vma::LeakedAllocationCount).
// - Every call may come from any thread: the allocator guards itself.
//
// Vulkan is reached only through the two entry points handed over in
// VmaVulkanFunctions; nothing here depends on a global function table.

#include <cstdint>
#include <optional>
#include <vector>

#include <vulkan/vulkan.h>

typedef struct VmaAllocator_T* VmaAllocator;
typedef struct VmaAllocation_T* VmaAllocation;

enum VmaMemoryUsage : uint32_t {
    VMA_MEMORY_USAGE_UNKNOWN = 0,  // no preference, any memory type allowed
    VMA_MEMORY_USAGE_GPU_ONLY,     // read and written by the device only
    VMA_MEMORY_USAGE_CPU_TO_GPU,   // written by the host, read by the device
    VMA_MEMORY_USAGE_GPU_TO_CPU,   // written by the device, read back by the host
};

typedef uint32_t VmaAllocatorCreateFlags;
typedef uint32_t VmaAllocationCreateFlags;

struct VmaVulkanFunctions {
    PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = nullptr;
    PFN_vkGetDeviceProcAddr vkGetDeviceProcAddr = nullptr;
};

struct VmaAllocatorCreateInfo {
    VmaAllocatorCreateFlags flags = 0;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkInstance instance = VK_NULL_HANDLE;
    const VmaVulkanFunctions* pVulkanFunctions = nullptr;
    uint32_t vulkanApiVersion = 0;  // accepted and not needed
};

struct VmaAllocationCreateInfo {
    VmaAllocationCreateFlags flags = 0;
    VmaMemoryUsage usage = VMA_MEMORY_USAGE_UNKNOWN;
};

struct VmaAllocationInfo {
    uint32_t memoryType = 0;
    VkDeviceMemory deviceMemory = VK_NULL_HANDLE;
    VkDeviceSize offset = 0;  // always 0: allocations are dedicated
    VkDeviceSize size = 0;
    void* pMappedData = nullptr;  // set while a user holds a map
};

// Per memory heap: bytes and count of this allocator's allocations, and the
// budget (the heap's size: no memory-budget extension is used).
struct VmaBudget {
    VkDeviceSize usage = 0;
    VkDeviceSize budget = 0;
    uint32_t allocationCount = 0;
};

VkResult vmaCreateAllocator(const VmaAllocatorCreateInfo* pCreateInfo, VmaAllocator* pAllocator);
void vmaDestroyAllocator(VmaAllocator allocator);

VkResult vmaCreateBuffer(VmaAllocator allocator, const VkBufferCreateInfo* pBufferCreateInfo,
                         const VmaAllocationCreateInfo* pAllocationCreateInfo, VkBuffer* pBuffer,
                         VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo);
void vmaDestroyBuffer(VmaAllocator allocator, VkBuffer buffer, VmaAllocation allocation);

VkResult vmaCreateImage(VmaAllocator allocator, const VkImageCreateInfo* pImageCreateInfo,
                        const VmaAllocationCreateInfo* pAllocationCreateInfo, VkImage* pImage,
                        VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo);
void vmaDestroyImage(VmaAllocator allocator, VkImage image, VmaAllocation allocation);

VkResult vmaMapMemory(VmaAllocator allocator, VmaAllocation allocation, void** ppData);
void vmaUnmapMemory(VmaAllocator allocator, VmaAllocation allocation);

// size VK_WHOLE_SIZE reaches the end of the allocation.
VkResult vmaFlushAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                            VkDeviceSize size);
VkResult vmaInvalidateAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                                 VkDeviceSize size);

void vmaGetAllocationInfo(VmaAllocator allocator, VmaAllocation allocation, VmaAllocationInfo* pAllocationInfo);

// Fills one VmaBudget per memory heap of the physical device.
void vmaGetHeapBudgets(VmaAllocator allocator, VmaBudget* pBudgets);

namespace nq::vma {

// Memory types allowed by memoryTypeBits that have every flag the usage
// requires, best first: fewest preferred flags missing, then fewest flags
// the usage would rather avoid, then lowest index.
std::vector<uint32_t> RankMemoryTypes(const VkPhysicalDeviceMemoryProperties& properties, uint32_t memoryTypeBits,
                                      VmaMemoryUsage usage);

// The best of RankMemoryTypes, or nothing when no type qualifies.
std::optional<uint32_t> ChooseMemoryType(const VkPhysicalDeviceMemoryProperties& properties,
                                         uint32_t memoryTypeBits, VmaMemoryUsage usage);

struct MappedRange {
    VkDeviceSize offset = 0;
    VkDeviceSize size = 0;
};

// The range a flush or invalidate of [offset, offset + size) of an
// allocation of allocationSize bytes hands to Vulkan: the start rounded down
// and the end rounded up to atomSize, the end clamped to the allocation.
// Nothing when the range starts at or past the end or is empty.
std::optional<MappedRange> AlignMappedRange(VkDeviceSize offset, VkDeviceSize size, VkDeviceSize atomSize,
                                            VkDeviceSize allocationSize);

// Allocations of this allocator not yet freed.
uint32_t LiveAllocationCount(VmaAllocator allocator);

// Allocations that were still alive when their allocator was destroyed,
// added up over the whole process. The allocator frees them and writes a
// line to the standard error; tests check that this stays 0.
uint64_t LeakedAllocationCount();

}  // namespace nq::vma
