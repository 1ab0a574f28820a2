// One dedicated VkDeviceMemory per buffer or image; see NqMemoryAllocator.h.

#include <NqMemoryAllocator.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// Process-wide total of allocations that were still live when their allocator was destroyed;
// atomic because it is shared by every allocator, while each allocator's mutex guards only its own
// state, and nothing resets it.
std::atomic<uint64_t> gLeakedAllocations{0};

}  // namespace

// One dedicated VkDeviceMemory and its bookkeeping, also a node in its allocator's doubly linked
// list of live allocations; the links are changed only under that allocator's mutex.
struct VmaAllocation_T {
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkDeviceSize size = 0;
    uint32_t memoryType = 0;
    uint32_t heapIndex = 0;
    // Outstanding vmaMapMemory calls minus vmaUnmapMemory calls, never below zero; FillInfo
    // reports the mapped pointer only while this is positive, even though the memory stays mapped.
    uint32_t mapUsers = 0;
    void* mapped = nullptr;  // the whole memory, mapped once
    VmaAllocation_T* previous = nullptr;
    VmaAllocation_T* next = nullptr;
};

// Device function pointers loaded once by vmaCreateAllocator; the heap counters, the live count
// and the list below are read and written only under the mutex.
struct VmaAllocator_T {
    VkDevice device = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties memoryProperties{};
    // vmaCreateAllocator keeps this at 1 or more, so the rounding in AlignMappedRange always has a
    // whole atom to round to.
    VkDeviceSize nonCoherentAtomSize = 1;

    PFN_vkAllocateMemory allocateMemory = nullptr;
    PFN_vkFreeMemory freeMemory = nullptr;
    PFN_vkMapMemory mapMemory = nullptr;
    PFN_vkFlushMappedMemoryRanges flushMappedMemoryRanges = nullptr;
    PFN_vkInvalidateMappedMemoryRanges invalidateMappedMemoryRanges = nullptr;
    PFN_vkCreateBuffer createBuffer = nullptr;
    PFN_vkDestroyBuffer destroyBuffer = nullptr;
    PFN_vkGetBufferMemoryRequirements getBufferMemoryRequirements = nullptr;
    PFN_vkBindBufferMemory bindBufferMemory = nullptr;
    PFN_vkCreateImage createImage = nullptr;
    PFN_vkDestroyImage destroyImage = nullptr;
    PFN_vkGetImageMemoryRequirements getImageMemoryRequirements = nullptr;
    PFN_vkBindImageMemory bindImageMemory = nullptr;

    std::mutex mutex;
    // Indexed by heap: the summed sizes and counts of this allocator's live allocations;
    // vmaGetHeapBudgets reports them as the heap's usage.
    std::array<VkDeviceSize, VK_MAX_MEMORY_HEAPS> heapUsage{};
    std::array<uint32_t, VK_MAX_MEMORY_HEAPS> heapAllocations{};
    // Equals the length of the list that starts at first, because Allocate and Free change both in
    // the same locked step.
    uint32_t liveAllocations = 0;
    VmaAllocation_T* first = nullptr;  // live allocations, freed at destruction if leaked
};

namespace {

// Casts the generic pointer from vkGetDeviceProcAddr to the field's own pointer type; the false
// return on null lets the chain of && in vmaCreateAllocator stop at the first missing entry point.
template <typename Function>
bool LoadDevice(VmaAllocator_T& allocator, PFN_vkGetDeviceProcAddr load, const char* name, Function& function) {
    function = reinterpret_cast<Function>(load(allocator.device, name));
    return function != nullptr;
}

// Allocates dedicated memory for the requirements, trying the memory types in
// rank order while the device reports it is out of memory.
VkResult Allocate(VmaAllocator allocator, const VkMemoryRequirements& requirements, VmaMemoryUsage usage,
                  const VkMemoryDedicatedAllocateInfo& dedicated, VmaAllocation* pAllocation) {
    // Types the requirements allow and the usage requires, with the fewest missing preferred flags
    // first, then the fewest avoided flags, ties kept in index order; empty means no type fits at
    // all.
    const std::vector<uint32_t> ranked =
        nq::vma::RankMemoryTypes(allocator->memoryProperties, requirements.memoryTypeBits, usage);
    if (ranked.empty()) {
        return VK_ERROR_FEATURE_NOT_PRESENT;
    }
    VkResult result = VK_ERROR_OUT_OF_DEVICE_MEMORY;
    for (const uint32_t memoryType : ranked) {
        VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        // Chains the dedicated info so each memory object belongs to exactly one buffer or image,
        // which is why FillInfo can always report offset 0.
        info.pNext = &dedicated;
        info.allocationSize = requirements.size;
        info.memoryTypeIndex = memoryType;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        result = allocator->allocateMemory(allocator->device, &info, nullptr, &memory);
        if (result == VK_SUCCESS) {
            auto* allocation = new VmaAllocation_T;
            allocation->memory = memory;
            allocation->size = requirements.size;
            allocation->memoryType = memoryType;
            allocation->heapIndex = allocator->memoryProperties.memoryTypes[memoryType].heapIndex;
            // The lock covers only the bookkeeping after the device call, so device allocations
            // from several threads are not serialized by this mutex.
            std::lock_guard lock(allocator->mutex);
            allocator->heapUsage[allocation->heapIndex] += allocation->size;
            ++allocator->heapAllocations[allocation->heapIndex];
            ++allocator->liveAllocations;
            // New allocations go to the head of the list, so inserting and, in Free, unlinking
            // take constant time.
            allocation->next = allocator->first;
            if (allocator->first != nullptr) {
                allocator->first->previous = allocation;
            }
            allocator->first = allocation;
            *pAllocation = allocation;
            return VK_SUCCESS;
        }
        // Only out of device memory moves on to the next ranked type; for ranked {2, 0}, type 2
        // failing that way tries type 0, and if type 0 fails with another error, that error is
        // returned.
        if (result != VK_ERROR_OUT_OF_DEVICE_MEMORY) {
            break;
        }
    }
    return result;
}

// Frees the memory; the caller holds no lock.
void Free(VmaAllocator allocator, VmaAllocation allocation) {
    {
        std::lock_guard lock(allocator->mutex);
        // Counters drop and the node is unlinked under the lock; a null previous means the node is
        // the head, so first moves on.
        allocator->heapUsage[allocation->heapIndex] -= allocation->size;
        --allocator->heapAllocations[allocation->heapIndex];
        --allocator->liveAllocations;
        if (allocation->previous != nullptr) {
            allocation->previous->next = allocation->next;
        } else {
            allocator->first = allocation->next;
        }
        if (allocation->next != nullptr) {
            allocation->next->previous = allocation->previous;
        }
    }
    // The device call runs outside the lock; after delete, the caller's handle must not be used
    // again.
    allocator->freeMemory(allocator->device, allocation->memory, nullptr);  // unmaps as well
    delete allocation;
}

// Offset is always 0 because the memory is dedicated; a null pInfo is allowed and skipped.
void FillInfo(VmaAllocation allocation, VmaAllocationInfo* pInfo) {
    if (pInfo == nullptr) {
        return;
    }
    pInfo->memoryType = allocation->memoryType;
    pInfo->deviceMemory = allocation->memory;
    pInfo->offset = 0;
    pInfo->size = allocation->size;
    pInfo->pMappedData = allocation->mapUsers > 0 ? allocation->mapped : nullptr;
}

// Maps the whole memory on first use; the allocator's mutex is held.
VkResult EnsureMappedLocked(VmaAllocator allocator, VmaAllocation allocation) {
    // Mapping happens at most once per allocation; later calls reuse the stored pointer until the
    // memory is freed.
    if (allocation->mapped != nullptr) {
        return VK_SUCCESS;
    }
    const VkMemoryPropertyFlags flags = allocator->memoryProperties.memoryTypes[allocation->memoryType].propertyFlags;
    // Memory that is not host-visible fails here without a device call.
    if ((flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0) {
        return VK_ERROR_MEMORY_MAP_FAILED;
    }
    // The whole range is mapped, so every later flush, invalidate or map request lies inside it.
    return allocator->mapMemory(allocator->device, allocation->memory, 0, VK_WHOLE_SIZE, 0, &allocation->mapped);
}

// Expands the requested range to whole non-coherent atoms and passes it to call, which is either
// the flush or the invalidate entry point, as both take the same arguments; for offset 100, size
// 50, atom 64 and size 256, the range becomes offset 64, size 128.
VkResult FlushOrInvalidate(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                           VkDeviceSize size, PFN_vkFlushMappedMemoryRanges call) {
    const std::optional<nq::vma::MappedRange> range =
        nq::vma::AlignMappedRange(offset, size, allocator->nonCoherentAtomSize, allocation->size);
    // An offset at or past the end, or a size of zero, covers nothing, so the call succeeds
    // without touching the device.
    if (!range) {
        return VK_SUCCESS;
    }
    std::lock_guard lock(allocator->mutex);
    // The memory has to be mapped before it can be flushed or invalidated, so an allocation that
    // was never mapped gets mapped here.
    const VkResult mapped = EnsureMappedLocked(allocator, allocation);
    if (mapped != VK_SUCCESS) {
        return mapped;
    }
    VkMappedMemoryRange vkRange{VK_STRUCTURE_TYPE_MAPPED_MEMORY_RANGE};
    vkRange.memory = allocation->memory;
    vkRange.offset = range->offset;
    vkRange.size = range->size;
    return call(allocator->device, 1, &vkRange);
}

}  // namespace

// Needs the instance, physical device, device and both proc-address loaders; if any is missing,
// the result is VK_ERROR_INITIALIZATION_FAILED and *pAllocator is left untouched.
VkResult vmaCreateAllocator(const VmaAllocatorCreateInfo* pCreateInfo, VmaAllocator* pAllocator) {
    if (pCreateInfo == nullptr || pAllocator == nullptr || pCreateInfo->pVulkanFunctions == nullptr ||
        pCreateInfo->pVulkanFunctions->vkGetInstanceProcAddr == nullptr ||
        pCreateInfo->pVulkanFunctions->vkGetDeviceProcAddr == nullptr || pCreateInfo->device == VK_NULL_HANDLE ||
        pCreateInfo->physicalDevice == VK_NULL_HANDLE || pCreateInfo->instance == VK_NULL_HANDLE) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    const PFN_vkGetInstanceProcAddr instanceProc = pCreateInfo->pVulkanFunctions->vkGetInstanceProcAddr;
    const PFN_vkGetDeviceProcAddr deviceProc = pCreateInfo->pVulkanFunctions->vkGetDeviceProcAddr;
    // These two queries are instance-level functions, so they come from the instance loader, not
    // the device one.
    const auto getMemoryProperties = reinterpret_cast<PFN_vkGetPhysicalDeviceMemoryProperties>(
        instanceProc(pCreateInfo->instance, "vkGetPhysicalDeviceMemoryProperties"));
    const auto getProperties = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties>(
        instanceProc(pCreateInfo->instance, "vkGetPhysicalDeviceProperties"));
    if (getMemoryProperties == nullptr || getProperties == nullptr) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }

    // The allocator is created before loading because LoadDevice reads the device from it; it is
    // deleted again if any entry point is missing.
    auto* allocator = new VmaAllocator_T;
    allocator->device = pCreateInfo->device;
    const bool loaded = LoadDevice(*allocator, deviceProc, "vkAllocateMemory", allocator->allocateMemory) &&
                        LoadDevice(*allocator, deviceProc, "vkFreeMemory", allocator->freeMemory) &&
                        LoadDevice(*allocator, deviceProc, "vkMapMemory", allocator->mapMemory) &&
                        LoadDevice(*allocator, deviceProc, "vkFlushMappedMemoryRanges",
                                   allocator->flushMappedMemoryRanges) &&
                        LoadDevice(*allocator, deviceProc, "vkInvalidateMappedMemoryRanges",
                                   allocator->invalidateMappedMemoryRanges) &&
                        LoadDevice(*allocator, deviceProc, "vkCreateBuffer", allocator->createBuffer) &&
                        LoadDevice(*allocator, deviceProc, "vkDestroyBuffer", allocator->destroyBuffer) &&
                        LoadDevice(*allocator, deviceProc, "vkGetBufferMemoryRequirements",
                                   allocator->getBufferMemoryRequirements) &&
                        LoadDevice(*allocator, deviceProc, "vkBindBufferMemory", allocator->bindBufferMemory) &&
                        LoadDevice(*allocator, deviceProc, "vkCreateImage", allocator->createImage) &&
                        LoadDevice(*allocator, deviceProc, "vkDestroyImage", allocator->destroyImage) &&
                        LoadDevice(*allocator, deviceProc, "vkGetImageMemoryRequirements",
                                   allocator->getImageMemoryRequirements) &&
                        LoadDevice(*allocator, deviceProc, "vkBindImageMemory", allocator->bindImageMemory);
    if (!loaded) {
        delete allocator;
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    // Memory properties are read once here; every later ranking of memory types uses this copy.
    getMemoryProperties(pCreateInfo->physicalDevice, &allocator->memoryProperties);
    VkPhysicalDeviceProperties properties{};
    getProperties(pCreateInfo->physicalDevice, &properties);
    allocator->nonCoherentAtomSize = std::max<VkDeviceSize>(properties.limits.nonCoherentAtomSize, 1);
    *pAllocator = allocator;
    return VK_SUCCESS;
}

// Leaked allocations are reported on stderr, added to the global count and freed; the buffers and
// images bound to them are not destroyed here.
void vmaDestroyAllocator(VmaAllocator allocator) {
    if (allocator == nullptr) {
        return;
    }
    if (allocator->liveAllocations != 0) {
        std::fprintf(stderr, "NqMemoryAllocator: %u allocation(s) still alive when the allocator was destroyed\n",
                     allocator->liveAllocations);
        gLeakedAllocations += allocator->liveAllocations;
        // The buffers and images bound to this memory are the leaker's; the
        // memory itself goes with the allocator.
        while (allocator->first != nullptr) {
            // Free unlinks the head each time, so the list shrinks to empty; Free takes the mutex
            // itself, which is not held here.
            Free(allocator, allocator->first);
        }
    }
    delete allocator;
}

// Creates the buffer, reads its requirements, allocates dedicated memory and binds it at offset 0;
// on a failure the completed steps are undone in reverse, so nothing is left behind and both
// outputs stay null.
VkResult vmaCreateBuffer(VmaAllocator allocator, const VkBufferCreateInfo* pBufferCreateInfo,
                         const VmaAllocationCreateInfo* pAllocationCreateInfo, VkBuffer* pBuffer,
                         VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo) {
    if (allocator == nullptr || pBufferCreateInfo == nullptr || pAllocationCreateInfo == nullptr ||
        pBuffer == nullptr || pAllocation == nullptr) {
        // Outputs are not reset on this path, because one of them may be null.
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    *pBuffer = VK_NULL_HANDLE;
    *pAllocation = nullptr;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkResult result = allocator->createBuffer(allocator->device, pBufferCreateInfo, nullptr, &buffer);
    if (result != VK_SUCCESS) {
        return result;
    }
    VkMemoryRequirements requirements{};
    allocator->getBufferMemoryRequirements(allocator->device, buffer, &requirements);
    VkMemoryDedicatedAllocateInfo dedicated{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
    dedicated.buffer = buffer;
    VmaAllocation allocation = nullptr;
    // Usage is the only field of the allocation create info that is read.
    result = Allocate(allocator, requirements, pAllocationCreateInfo->usage, dedicated, &allocation);
    if (result == VK_SUCCESS) {
        result = allocator->bindBufferMemory(allocator->device, buffer, allocation->memory, 0);
        if (result != VK_SUCCESS) {
            // The allocation is released before the buffer is destroyed below, so a failed bind
            // leaves neither.
            Free(allocator, allocation);
        }
    }
    if (result != VK_SUCCESS) {
        allocator->destroyBuffer(allocator->device, buffer, nullptr);
        return result;
    }
    // A fresh allocation has no map users, so the reported mapped pointer is null.
    FillInfo(allocation, pAllocationInfo);
    *pBuffer = buffer;
    *pAllocation = allocation;
    return VK_SUCCESS;
}

// Destroys the buffer first and then frees its memory; either handle may be null, and a null one
// is skipped.
void vmaDestroyBuffer(VmaAllocator allocator, VkBuffer buffer, VmaAllocation allocation) {
    if (allocator == nullptr) {
        return;
    }
    if (buffer != VK_NULL_HANDLE) {
        allocator->destroyBuffer(allocator->device, buffer, nullptr);
    }
    if (allocation != nullptr) {
        Free(allocator, allocation);
    }
}

// Same sequence and cleanup as vmaCreateBuffer, with image calls and the image set in the
// dedicated info.
VkResult vmaCreateImage(VmaAllocator allocator, const VkImageCreateInfo* pImageCreateInfo,
                        const VmaAllocationCreateInfo* pAllocationCreateInfo, VkImage* pImage,
                        VmaAllocation* pAllocation, VmaAllocationInfo* pAllocationInfo) {
    if (allocator == nullptr || pImageCreateInfo == nullptr || pAllocationCreateInfo == nullptr ||
        pImage == nullptr || pAllocation == nullptr) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    *pImage = VK_NULL_HANDLE;
    *pAllocation = nullptr;
    VkImage image = VK_NULL_HANDLE;
    VkResult result = allocator->createImage(allocator->device, pImageCreateInfo, nullptr, &image);
    if (result != VK_SUCCESS) {
        return result;
    }
    VkMemoryRequirements requirements{};
    allocator->getImageMemoryRequirements(allocator->device, image, &requirements);
    VkMemoryDedicatedAllocateInfo dedicated{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
    dedicated.image = image;
    VmaAllocation allocation = nullptr;
    result = Allocate(allocator, requirements, pAllocationCreateInfo->usage, dedicated, &allocation);
    if (result == VK_SUCCESS) {
        result = allocator->bindImageMemory(allocator->device, image, allocation->memory, 0);
        if (result != VK_SUCCESS) {
            Free(allocator, allocation);
        }
    }
    if (result != VK_SUCCESS) {
        allocator->destroyImage(allocator->device, image, nullptr);
        return result;
    }
    FillInfo(allocation, pAllocationInfo);
    *pImage = image;
    *pAllocation = allocation;
    return VK_SUCCESS;
}

void vmaDestroyImage(VmaAllocator allocator, VkImage image, VmaAllocation allocation) {
    if (allocator == nullptr) {
        return;
    }
    if (image != VK_NULL_HANDLE) {
        allocator->destroyImage(allocator->device, image, nullptr);
    }
    if (allocation != nullptr) {
        Free(allocator, allocation);
    }
}

// Every successful call returns the same base pointer of the whole memory and adds one map user.
VkResult vmaMapMemory(VmaAllocator allocator, VmaAllocation allocation, void** ppData) {
    if (allocator == nullptr || allocation == nullptr || ppData == nullptr) {
        return VK_ERROR_MEMORY_MAP_FAILED;
    }
    std::lock_guard lock(allocator->mutex);
    const VkResult result = EnsureMappedLocked(allocator, allocation);
    if (result != VK_SUCCESS) {
        *ppData = nullptr;
        return result;
    }
    ++allocation->mapUsers;
    *ppData = allocation->mapped;
    return VK_SUCCESS;
}

// Never unmaps on the device: the memory stays mapped until it is freed, and unmaps without a
// matching map are ignored.
void vmaUnmapMemory(VmaAllocator allocator, VmaAllocation allocation) {
    if (allocator == nullptr || allocation == nullptr) {
        return;
    }
    std::lock_guard lock(allocator->mutex);
    if (allocation->mapUsers > 0) {
        --allocation->mapUsers;
    }
}

// Ranges that cover nothing succeed without a device call; see FlushOrInvalidate.
VkResult vmaFlushAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                            VkDeviceSize size) {
    if (allocator == nullptr || allocation == nullptr) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    return FlushOrInvalidate(allocator, allocation, offset, size, allocator->flushMappedMemoryRanges);
}

VkResult vmaInvalidateAllocation(VmaAllocator allocator, VmaAllocation allocation, VkDeviceSize offset,
                                 VkDeviceSize size) {
    if (allocator == nullptr || allocation == nullptr) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    return FlushOrInvalidate(allocator, allocation, offset, size, allocator->invalidateMappedMemoryRanges);
}

// The lock is needed because mapUsers, which decides the reported pointer, may change on other
// threads.
void vmaGetAllocationInfo(VmaAllocator allocator, VmaAllocation allocation, VmaAllocationInfo* pAllocationInfo) {
    if (allocator == nullptr || allocation == nullptr) {
        return;
    }
    std::lock_guard lock(allocator->mutex);
    FillInfo(allocation, pAllocationInfo);
}

// pBudgets must have room for memoryHeapCount entries; budget is the heap's full size, and usage
// counts only this allocator's memory.
void vmaGetHeapBudgets(VmaAllocator allocator, VmaBudget* pBudgets) {
    if (allocator == nullptr || pBudgets == nullptr) {
        return;
    }
    std::lock_guard lock(allocator->mutex);
    for (uint32_t heap = 0; heap < allocator->memoryProperties.memoryHeapCount; ++heap) {
        pBudgets[heap].usage = allocator->heapUsage[heap];
        pBudgets[heap].budget = allocator->memoryProperties.memoryHeaps[heap].size;
        pBudgets[heap].allocationCount = allocator->heapAllocations[heap];
    }
}

namespace nq::vma {

// Reads the count under the lock, so it matches the list at one moment; a null allocator counts as
// 0.
uint32_t LiveAllocationCount(VmaAllocator allocator) {
    if (allocator == nullptr) {
        return 0;
    }
    std::lock_guard lock(allocator->mutex);
    return allocator->liveAllocations;
}

// Sum over all allocators destroyed so far with live allocations; it grows and never shrinks.
uint64_t LeakedAllocationCount() { return gLeakedAllocations.load(); }

}  // namespace nq::vma
