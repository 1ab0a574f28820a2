// Memory-type ranking and mapped-range alignment: pure functions, so that the
// choice can be checked over made-up memory layouts without a device.

#include <NqMemoryAllocator.h>

#include <algorithm>
#include <bit>

namespace nq::vma {

namespace {

struct UsageFlags {
    VkMemoryPropertyFlags required = 0;
    VkMemoryPropertyFlags preferred = 0;
    // Flags the usage does not need and would waste scarce memory on (the
    // host-visible window of device memory, for device-only data).
    VkMemoryPropertyFlags avoided = 0;
};

UsageFlags FlagsOf(VmaMemoryUsage usage) {
    switch (usage) {
    case VMA_MEMORY_USAGE_GPU_ONLY:
        return {0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT};
    case VMA_MEMORY_USAGE_CPU_TO_GPU:
        return {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                VK_MEMORY_PROPERTY_HOST_CACHED_BIT};
    case VMA_MEMORY_USAGE_GPU_TO_CPU:
        return {VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT, VK_MEMORY_PROPERTY_HOST_CACHED_BIT, 0};
    case VMA_MEMORY_USAGE_UNKNOWN:
    default:
        return {};
    }
}

// Memory types no ordinary allocation may use.
constexpr VkMemoryPropertyFlags kExcluded =
    VK_MEMORY_PROPERTY_PROTECTED_BIT | VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;

}  // namespace

std::vector<uint32_t> RankMemoryTypes(const VkPhysicalDeviceMemoryProperties& properties, uint32_t memoryTypeBits,
                                      VmaMemoryUsage usage) {
    const UsageFlags flags = FlagsOf(usage);
    struct Candidate {
        int missing;
        int avoided;
        uint32_t index;
    };
    std::vector<Candidate> candidates;
    const uint32_t count = std::min<uint32_t>(properties.memoryTypeCount, VK_MAX_MEMORY_TYPES);
    for (uint32_t index = 0; index < count; ++index) {
        const VkMemoryPropertyFlags typeFlags = properties.memoryTypes[index].propertyFlags;
        if ((memoryTypeBits & (1u << index)) == 0 || (typeFlags & flags.required) != flags.required ||
            (typeFlags & kExcluded) != 0) {
            continue;
        }
        candidates.push_back({std::popcount(flags.preferred & ~typeFlags), std::popcount(flags.avoided & typeFlags),
                              index});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.missing != b.missing ? a.missing < b.missing : a.avoided < b.avoided;
    });
    std::vector<uint32_t> ranked;
    ranked.reserve(candidates.size());
    for (const Candidate& candidate : candidates) {
        ranked.push_back(candidate.index);
    }
    return ranked;
}

std::optional<uint32_t> ChooseMemoryType(const VkPhysicalDeviceMemoryProperties& properties,
                                         uint32_t memoryTypeBits, VmaMemoryUsage usage) {
    const std::vector<uint32_t> ranked = RankMemoryTypes(properties, memoryTypeBits, usage);
    if (ranked.empty()) {
        return std::nullopt;
    }
    return ranked.front();
}

std::optional<MappedRange> AlignMappedRange(VkDeviceSize offset, VkDeviceSize size, VkDeviceSize atomSize,
                                            VkDeviceSize allocationSize) {
    if (offset >= allocationSize || size == 0) {
        return std::nullopt;
    }
    const VkDeviceSize atom = std::max<VkDeviceSize>(atomSize, 1);
    const VkDeviceSize wanted = size == VK_WHOLE_SIZE ? allocationSize - offset : std::min(size, allocationSize - offset);
    const VkDeviceSize begin = offset / atom * atom;
    const VkDeviceSize end = offset + wanted;
    // Rounding the end up may pass the allocation's end; the allocation's end
    // is always a valid end of a mapped range.
    const VkDeviceSize alignedEnd = std::min((end + atom - 1) / atom * atom, allocationSize);
    return MappedRange{begin, alignedEnd - begin};
}

}  // namespace nq::vma
