// The allocator's memory-type choice and mapped-range alignment over made-up
// memory layouts: no device needed.

#include <NqMemoryAllocator.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <vector>

namespace {

// Short names for the memory property flags, so that each made-up layout fits on one line.
constexpr VkMemoryPropertyFlags DL = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT;
constexpr VkMemoryPropertyFlags HV = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
constexpr VkMemoryPropertyFlags HC = VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
constexpr VkMemoryPropertyFlags CACHED = VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
constexpr VkMemoryPropertyFlags LAZY = VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT;
// Every bit set, so every memory type of a layout is allowed.
constexpr uint32_t kAll = ~0u;

// Builds a layout with a device-local heap 0 of 8 GiB and a plain heap 1 of 16 GiB. It appends one
// memory type per flag set, in order, so a type's index is its position in the list. Types with
// the device-local bit go to heap 0 and all others to heap 1. For example, kDiscrete gets types 0
// and 3 on heap 0 and types 1 and 2 on heap 1.
VkPhysicalDeviceMemoryProperties Layout(std::initializer_list<VkMemoryPropertyFlags> types) {
    VkPhysicalDeviceMemoryProperties properties{};
    properties.memoryHeapCount = 2;
    properties.memoryHeaps[0] = {8ull << 30, VK_MEMORY_HEAP_DEVICE_LOCAL_BIT};
    properties.memoryHeaps[1] = {16ull << 30, 0};
    for (const VkMemoryPropertyFlags flags : types) {
        properties.memoryTypes[properties.memoryTypeCount++] = {flags, (flags & DL) != 0 ? 0u : 1u};
    }
    return properties;
}

// A discrete GPU: device memory, two kinds of system memory, and the small
// host-visible window into device memory.
const VkPhysicalDeviceMemoryProperties kDiscrete = Layout({DL, HV | HC, HV | HC | CACHED, DL | HV | HC});
// A discrete GPU without the host-visible window.
const VkPhysicalDeviceMemoryProperties kDiscreteNoWindow = Layout({DL, HV | HC, HV | HC | CACHED});
// The window listed before plain device memory, and a lazily allocated type.
const VkPhysicalDeviceMemoryProperties kWindowFirst = Layout({DL | LAZY, DL | HV | HC, DL, HV | HC | CACHED});
// One memory for everything (a CPU device such as lavapipe).
const VkPhysicalDeviceMemoryProperties kUnified = Layout({DL | HV | HC | CACHED});

// One row of the choice table. It holds the layout, the allowed type bits (bit i allows type i),
// the usage, and the expected type index, or nullopt where no allowed type can serve the usage.
struct ChoiceCase {
    const char* what;
    const VkPhysicalDeviceMemoryProperties* layout;
    uint32_t typeBits;
    VmaMemoryUsage usage;
    std::optional<uint32_t> expected;
};

// The mask narrows the choice. In kDiscrete, 0b1110 removes type 0, so device-only data gets the
// window, type 3. The mask 0b0110 leaves only the system types 1 and 2, and type 1 is expected.
// The mask 0b0001 leaves only type 0, which is not host-visible, so uploads and read-back get
// nothing.
TEST(MemoryTypeChoice, ChoosesByUsageOverMadeUpLayouts) {
    const std::vector<ChoiceCase> cases = {
        {"device-only data in device memory", &kDiscrete, kAll, VMA_MEMORY_USAGE_GPU_ONLY, 0},
        {"uploads through the host-visible window", &kDiscrete, kAll, VMA_MEMORY_USAGE_CPU_TO_GPU, 3},
        {"read-back in cached system memory", &kDiscrete, kAll, VMA_MEMORY_USAGE_GPU_TO_CPU, 2},
        {"device-only data takes the window when plain device memory is not allowed", &kDiscrete, 0b1110,
         VMA_MEMORY_USAGE_GPU_ONLY, 3},
        {"device-only data falls back to system memory", &kDiscrete, 0b0110, VMA_MEMORY_USAGE_GPU_ONLY, 1},
        {"uploads without the window prefer uncached system memory", &kDiscreteNoWindow, kAll,
         VMA_MEMORY_USAGE_CPU_TO_GPU, 1},
        {"read-back without cached memory takes the lowest host-visible type", &kDiscrete, 0b1010,
         VMA_MEMORY_USAGE_GPU_TO_CPU, 1},
        {"uploads need host-visible memory", &kDiscrete, 0b0001, VMA_MEMORY_USAGE_CPU_TO_GPU, std::nullopt},
        {"read-back needs host-visible memory", &kDiscrete, 0b0001, VMA_MEMORY_USAGE_GPU_TO_CPU, std::nullopt},
        {"no allowed type", &kDiscrete, 0, VMA_MEMORY_USAGE_GPU_ONLY, std::nullopt},
        {"device-only data skips lazily allocated memory and the window", &kWindowFirst, kAll,
         VMA_MEMORY_USAGE_GPU_ONLY, 2},
        {"unified memory serves device-only data", &kUnified, kAll, VMA_MEMORY_USAGE_GPU_ONLY, 0},
        {"unified memory serves uploads", &kUnified, kAll, VMA_MEMORY_USAGE_CPU_TO_GPU, 0},
        {"unified memory serves read-back", &kUnified, kAll, VMA_MEMORY_USAGE_GPU_TO_CPU, 0},
    };
    // Each row names itself in the failure message, so the failing case can be found in the table.
    for (const ChoiceCase& c : cases) {
        EXPECT_EQ(nq::vma::ChooseMemoryType(*c.layout, c.typeBits, c.usage), c.expected) << c.what;
    }
}

// The ranking lists every allowed type that can serve the usage, best first. For device-only data
// all four types appear, with device memory ahead of the window. The two host-visible usages leave
// out type 0, which is not host-visible. Uploads put the window first and uncached system memory
// second, while read-back puts cached system memory first.
TEST(MemoryTypeChoice, RanksFallbacksBestFirst) {
    EXPECT_EQ(nq::vma::RankMemoryTypes(kDiscrete, kAll, VMA_MEMORY_USAGE_GPU_ONLY),
              (std::vector<uint32_t>{0, 3, 1, 2}));
    EXPECT_EQ(nq::vma::RankMemoryTypes(kDiscrete, kAll, VMA_MEMORY_USAGE_CPU_TO_GPU),
              (std::vector<uint32_t>{3, 1, 2}));
    EXPECT_EQ(nq::vma::RankMemoryTypes(kDiscrete, kAll, VMA_MEMORY_USAGE_GPU_TO_CPU),
              (std::vector<uint32_t>{2, 1, 3}));
}

// One row: the requested offset and size, the atom size, the allocation size, and the expected
// aligned range, or nullopt where nothing is left to map.
struct RangeCase {
    VkDeviceSize offset;
    VkDeviceSize size;
    VkDeviceSize atom;
    VkDeviceSize allocationSize;
    std::optional<nq::vma::MappedRange> expected;
};

// The offset is rounded down and the end rounded up to the atom, and the end is then clamped to
// the allocation. For offset 100, size 50, atom 64: the start is 64, the end 150 rounds up to 192,
// and the size is 128. For offset 990, size 5: the start is 960, the end 995 rounds up to 1024 and
// is cut to 1000, giving size 40. An offset at or past the end, or a size of 0, gives nullopt. An
// atom of 0 or 1 keeps the range as asked.
TEST(MappedRange, AlignsToTheAtomAndStaysInsideTheAllocation) {
    const std::vector<RangeCase> cases = {
        {0, VK_WHOLE_SIZE, 64, 1000, nq::vma::MappedRange{0, 1000}},
        {500, VK_WHOLE_SIZE, 64, 1000, nq::vma::MappedRange{448, 552}},
        {10, 20, 64, 1000, nq::vma::MappedRange{0, 64}},
        {100, 50, 64, 1000, nq::vma::MappedRange{64, 128}},
        // A range that runs past the end is cut at the end, and the rounded
        // end never passes it.
        {960, 100, 64, 1000, nq::vma::MappedRange{960, 40}},
        {990, 5, 64, 1000, nq::vma::MappedRange{960, 40}},
        {100, 4000, 64, 1000, nq::vma::MappedRange{64, 936}},
        {1000, 1, 64, 1000, std::nullopt},
        {5000, VK_WHOLE_SIZE, 64, 1000, std::nullopt},
        {0, 0, 64, 1000, std::nullopt},
        {3, 5, 1, 1000, nq::vma::MappedRange{3, 5}},
        {3, 5, 0, 1000, nq::vma::MappedRange{3, 5}},
    };
    for (const RangeCase& c : cases) {
        const auto range = nq::vma::AlignMappedRange(c.offset, c.size, c.atom, c.allocationSize);
        ASSERT_EQ(range.has_value(), c.expected.has_value()) << "offset " << c.offset << " size " << c.size;
        if (range) {
            EXPECT_EQ(range->offset, c.expected->offset) << "offset " << c.offset << " size " << c.size;
            EXPECT_EQ(range->size, c.expected->size) << "offset " << c.offset << " size " << c.size;
            // Whatever the input, the returned range must end inside the allocation.
            EXPECT_LE(range->offset + range->size, c.allocationSize);
        }
    }
}

}  // namespace
