// The radix sorter at the largest counts: 24,576,000 keys (where the kernels
// once came back wrong without an error: the software device ends a shader
// invocation's loops after 65,535 iterations, and a group of 60 blocks ran
// past that) and the most keys the device's buffers hold (33,554,432 on
// lavapipe, 82 blocks per group), with the kernels that fit the device and
// with the plain ones; each equals std::stable_sort of the same keys, payload
// included. A count one above the limit is refused before any GPU work.
// Minutes under the sanitizers: CTest label "long".

#include "ParallelSortGpuFixture.h"

#include <PluginBase/Exception.h>

#include <string>

namespace {

using namespace sorttest;
using Variants = nq::ParallelSort::Variants;

constexpr uint32_t kFirstWrongCount = 24576000;

struct LongCase {
    bool largest;  // the device's own limit, else kFirstWrongCount
    Variants variants;
};

class ParallelSortLongTest : public ParallelSortGpuTest, public ::testing::WithParamInterface<LongCase> {};

TEST_P(ParallelSortLongTest, EqualsStableSortOnTheCpuPayloadIncluded) {
    const uint32_t limit = nq::ParallelSort::GetMaxKeyCount(Device());
    const uint32_t count = GetParam().largest ? limit : kFirstWrongCount;
    ASSERT_LE(count, limit) << "the device's buffers hold fewer keys than this test sorts";
    nq::ParallelSort sorter(Device(), GetParam().variants);
    ExpectSortedLikeCpu(sorter, count, 0, count);
}

INSTANTIATE_TEST_SUITE_P(Counts, ParallelSortLongTest,
                         ::testing::Values(LongCase{false, Variants::Fitting}, LongCase{true, Variants::Fitting},
                                           LongCase{true, Variants::Plain}),
                         [](const ::testing::TestParamInfo<LongCase>& info) {
                             return std::string(info.param.largest ? "LargestCount" : "Keys24576000") +
                                    (info.param.variants == Variants::Plain ? "Plain" : "");
                         });

TEST_F(ParallelSortGpuTest, CountAboveTheDeviceLimitIsRefused) {
    const uint32_t limit = nq::ParallelSort::GetMaxKeyCount(Device());
    ASSERT_LT(limit, UINT32_MAX) << "the device names no buffer limit";
    // Buffers of the limit's size: only the count is too large.
    auto keys = Device().CreateBuffer("Keys", uint64_t{limit} * 4, HeapType::Default, {BufferUsage::Storage},
                                      BufferState::Common, BufferFlags::AllowUnorderedAccess);
    nq::ParallelSort sorter(Device());
    auto list = Queue().CreateCommandList("Sort");
    auto compute = list->CreateComputeCommandEncoder();
    try {
        sorter.Sort(*compute, limit + 1, keys.get(), keys.get());
        ADD_FAILURE() << "a sort of " << limit + 1 << " keys was recorded";
    } catch (const nq::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("A sort of " + std::to_string(limit + 1) + " keys needs buffers of"),
                  std::string::npos)
            << e.what();
    }
    compute->EndEncoding();
}

}  // namespace
