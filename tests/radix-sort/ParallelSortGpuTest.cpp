// The radix sorter and the wave-lane probe on the Vulkan device, validation
// on: sorts of odd sizes with many duplicate keys equal std::stable_sort of
// the same keys, payload included; words past the sorted range stay as they
// were; the probe reports the device's own subgroup size and the sorter picks
// its kernel variants from it; the plain kernels, asked for, sort alike.
// CTest runs these tests three times: on lavapipe's own waves of 8 lanes, on
// waves widened to 16 lanes and on waves narrowed to 4.

#include "ParallelSortGpuFixture.h"

#include <PluginBase/RenderUtils/WaveGetLaneCount.h>

#include <cstdlib>
#include <string>

namespace {

using namespace sorttest;

using Variants = nq::ParallelSort::Variants;

struct SortCase {
    uint32_t count;
    // Marker words after the sorted range, in both buffers.
    uint32_t tail;
    Variants variants;
};

class ParallelSortSizesTest : public ParallelSortGpuTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(ParallelSortSizesTest, EqualsStableSortOnTheCpuPayloadIncluded) {
    nq::ParallelSort sorter(Device(), GetParam().variants);
    ExpectSortedLikeCpu(sorter, GetParam().count, GetParam().tail, GetParam().count);
}

// 1 key: one block, one group. 409,600: 800 groups of one block. 409,601: the
// last group takes a second, almost empty block. 1,000,000: several blocks per
// group, the last groups one more. Each with the kernels that fit the device
// and with the plain ones.
INSTANTIATE_TEST_SUITE_P(Counts, ParallelSortSizesTest,
                         ::testing::Values(SortCase{1, 3, Variants::Fitting}, SortCase{409600, 0, Variants::Fitting},
                                           SortCase{409601, 511, Variants::Fitting},
                                           SortCase{1000000, 0, Variants::Fitting}, SortCase{1, 3, Variants::Plain},
                                           SortCase{409601, 511, Variants::Plain},
                                           SortCase{1000000, 0, Variants::Plain}),
                         [](const ::testing::TestParamInfo<SortCase>& info) {
                             return "Keys" + std::to_string(info.param.count) +
                                    (info.param.variants == Variants::Plain ? "Plain" : "");
                         });

TEST_F(ParallelSortGpuTest, OneSorterServesGrowingAndShrinkingCounts) {
    nq::ParallelSort sorter(Device());
    // 600 needs 2 blocks; 70,001 grows every scratch buffer; 5 reuses them.
    for (const uint32_t count : {600u, 70001u, 5u}) {
        ExpectSortedLikeCpu(sorter, count, 2, count + 17);
    }
}

TEST_F(ParallelSortGpuTest, ProbeReportsTheSubgroupSizeAndTheSorterFollowsIt) {
    VkPhysicalDeviceSubgroupProperties subgroup{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES};
    VkPhysicalDeviceProperties2 properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    properties.pNext = &subgroup;
    vkGetPhysicalDeviceProperties2(Device().GetPhysicalDevice(), &properties);

    const int32_t lanes = nq::GetWaveLaneCount(Device());
    EXPECT_EQ(lanes, static_cast<int32_t>(subgroup.subgroupSize));
    // A run that widened the device's waves says so, and must get them.
    if (const char* expected = std::getenv("NQ_EXPECT_WAVE_LANES")) {
        EXPECT_EQ(lanes, std::atoi(expected)) << "NQ_EXPECT_WAVE_LANES=" << expected;
    }

    nq::ParallelSort sorter(Device());
    EXPECT_EQ(sorter.GetLaneCount(), Device().GetWaveOperationsSupported() ? lanes : 0);
    EXPECT_EQ(sorter.UsesWaveBasic(), sorter.GetLaneCount() >= 4);
}

// Whatever the lane count here, both variants of every kernel must load on the
// device with their root signatures (the validation layer checks bindings and
// capabilities when the pipeline is made).
TEST_F(ParallelSortGpuTest, EveryKernelVariantMakesAPipeline) {
    for (int32_t index = 0; index < nq::ParallelSort::kKernelCount; ++index) {
        const auto kernel = static_cast<nq::ParallelSort::Kernel>(index);
        for (const bool waveBasic : {false, true}) {
            SCOPED_TRACE(std::string(nq::ParallelSort::GetKernelName(kernel)) + (waveBasic ? " wave" : " plain"));
            nq::ComputePipelineObjects objects;
            ASSERT_NO_THROW(objects = nq::ParallelSort::CreateKernel(Device(), kernel, waveBasic));
            EXPECT_EQ(objects.mPipelineState->GetName(), nq::ParallelSort::GetKernelName(kernel));
        }
    }
}

}  // namespace
