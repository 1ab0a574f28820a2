// The radix sorter on a recording device that answers the lane probe with a
// chosen lane count: which kernel variants each lane count selects, what one
// sort records (constants, shift slots, group counts, ping-pong ending in the
// caller's buffers), grow-only scratch buffers released only after the list,
// argument checks, and the probe's need of a bound context.

#include <PluginBase/RenderUtils/ParallelSort.h>
#include <PluginBase/RenderUtils/RadixSortConstants.h>
#include <PluginBase/RenderUtils/WaveGetLaneCount.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "FakeRender.h"
#include "ExpectThrow.h"

namespace {

using namespace nq::test;
using nq::ParallelSort;

// Its work is done at once; like every queue's event it refers to no list.
class LaneEvent : public CommandQueueCompletionEvent {
public:
    // IsComplete reports true and Wait returns at once, so code that waits on a submitted list,
    // such as the lane probe before it reads its answer, goes on without blocking.
    bool IsComplete() override { return true; }
    void Wait() override {}
};

// Declared ahead so that LaneQueue can hold a pointer to it. The queue's members that call into
// the device are defined after LaneDevice is complete.
class LaneDevice;

// Hands list creation back to its LaneDevice. On submit it only appends "execute <list name>" to
// the device's log, so tests can place a submission among the recorded commands.
class LaneQueue : public CommandQueue {
public:
    // Keeps only the device's address, so the device must outlive the queue. In these tests the
    // device creates the queue.
    LaneQueue(std::string_view name, LaneDevice& device) : CommandQueue(name), mDevice(&device) {}
    UniquePtr<CommandList> CreateCommandList(std::string_view name) override;
    // No test here presents anything, so creating a swap chain throws logic_error.
    UniquePtr<SwapChain> CreateSwapChain(const SwapChainDescription&) override { throw std::logic_error("not used"); }

protected:
    // Defined after LaneDevice, because it writes to the device's log.
    UniquePtr<CommandQueueCompletionEvent> DoExecute(CommandList& list) override;

private:
    // Non-owning.
    LaneDevice* mDevice;
};

// A recording device whose GPU answers the lane probe with mLanes, and which
// remembers each buffer by name so that tests can look at what the CPU wrote.
class LaneDevice : public FakeDevice {
public:
    // With no lane count, mLanes is 0 and wave operations are reported as unsupported. With any
    // value, even 2, wave operations are reported as supported and the probe reads that value
    // back.
    LaneDevice(std::string_view name, Render& render, std::optional<int32_t> lanes)
        : FakeDevice(name, render), mLanes(lanes.value_or(0)) {
        SetWaveOperationsSupported(lanes.has_value());
    }

    // Every buffer is created by FakeDevice. A buffer named "LaneCountReadback" then gets the four
    // bytes of mLanes written into it, which is what the probe reads after its list has executed.
    // Each buffer's byte vector is also remembered under its name.
    UniquePtr<Buffer> CreateBuffer(std::string_view name, uint64_t size, HeapType heap, const BufferUsages& usages,
                                   BufferState state, BufferFlags flags) override {
        auto buffer = FakeDevice::CreateBuffer(name, size, heap, usages, state, flags);
        // The static_cast relies on FakeDevice::CreateBuffer returning a RecordingBuffer. mBytes
        // is the storage that recorded copies and CPU writes land in.
        auto& bytes = static_cast<RecordingBuffer&>(*buffer).mBytes;
        if (name == "LaneCountReadback") {
            std::memcpy(bytes.data(), &mLanes, sizeof(mLanes));
        }
        // A later buffer with the same name replaces the entry, so WordAt reads the newest one.
        // Only a pointer to the bytes is kept, so WordAt may be used only while that buffer is
        // alive.
        mBuffers[std::string(name)] = &bytes;
        return buffer;
    }
    UniquePtr<CommandQueue> CreateCommandQueue(std::string_view name) override {
        return MakeUnique<CommandQueue, LaneQueue>(name, *this);
    }

    // Reads the 32-bit word at a byte offset, in native byte order, through memcpy so any offset
    // works. at() throws out_of_range for a name no buffer was created with. Example:
    // WordAt("ShiftConstantsBuffer", 256 * 3) reads pass 3's shift slot.
    uint32_t WordAt(const std::string& buffer, size_t offset) const {
        uint32_t word = 0;
        std::memcpy(&word, mBuffers.at(buffer)->data() + offset, sizeof(word));
        return word;
    }

    // 0 when the device was made without a lane count.
    int32_t mLanes;
    std::map<std::string, std::vector<uint8_t>*> mBuffers;
};

// Lists come from the device, so their recorded commands go into the same log that tests search.
UniquePtr<CommandList> LaneQueue::CreateCommandList(std::string_view name) { return mDevice->MakeCommandList(name); }

// Only logs the submission; nothing recorded in the list is carried out.
UniquePtr<CommandQueueCompletionEvent> LaneQueue::DoExecute(CommandList& list) {
    mDevice->mLog.push_back(fmt::format("execute {}", list.GetName()));
    return MakeUnique<CommandQueueCompletionEvent, LaneEvent>();
}

// Owns one LaneDevice at index 0. mDevice is a typed, non-owning pointer to it for the tests.
class LaneRender : public Render {
public:
    explicit LaneRender(std::optional<int32_t> lanes) : Render(0) {
        auto device = MakeUnique<Device, LaneDevice>("LaneDevice", *this, lanes);
        // The raw pointer is taken before ownership moves into AddDevice, because the UniquePtr is
        // empty after the move.
        mDevice = static_cast<LaneDevice*>(device.get());
        AddDevice(0, std::move(device));
    }
    // Devices are cleared in this destructor, before the Render base goes away. After this,
    // mDevice no longer refers to a live device.
    ~LaneRender() override { ClearDevices(); }
    LaneDevice* mDevice;
};

// The five kernels that run in every pass. They are built with the wave-basic define or with none,
// depending on the sorter's choice.
const char* const kPerPassKernels[] = {"FfxParallelSortReduce", "FfxParallelSortScanAdd", "FfxParallelSortScan",
                                       "FfxParallelSortScatter", "FfxParallelSortCount"};
// Setup kernels that are always built without defines, whatever the lane count.
const char* const kConstantKernels[] = {"FfxParallelSortCalcConstants", "FfxParallelSortCopyConstants",
                                        "FfxParallelSortCalcIndirectArgs"};

// One parameter set: the lane count the device reports, and whether the sorter is expected to
// choose the wave-basic variants for it.
struct LaneCase {
    std::optional<int32_t> lanes;  // none: the device reports no wave operations
    bool waveBasic;
};

class ParallelSortVariantTest : public ::testing::TestWithParam<LaneCase> {};

// Example with 4 lanes: the probe library is created, the five per-pass kernels are created only
// with [SHADER_AVAILABLE_WAVEBASIC], and the three setup kernels are created plain. That gives 1 +
// kKernelCount libraries. With no wave operations there is no probe library and every kernel is
// plain.
TEST_P(ParallelSortVariantTest, LaneCountPicksTheKernelVariants) {
    LaneRender render(GetParam().lanes);
    LaneDevice& device = *render.mDevice;
    // Binds a context to this thread for the scope. The probe needs one whenever the device
    // reports wave operations.
    CurrentThreadContextGuard guard(device);
    ParallelSort sorter(device);

    EXPECT_EQ(sorter.GetLaneCount(), GetParam().lanes.value_or(0));
    EXPECT_EQ(sorter.UsesWaveBasic(), GetParam().waveBasic);
    const auto libraries = device.Lines(0, "create ShaderLibrary");
    const auto has = [&](const std::string& line) {
        return std::find(libraries.begin(), libraries.end(), line) != libraries.end();
    };
    EXPECT_EQ(has("create ShaderLibrary WaveGetLaneCount []"), GetParam().lanes.has_value());
    for (const char* kernel : kPerPassKernels) {
        const std::string wave = fmt::format("create ShaderLibrary {} [SHADER_AVAILABLE_WAVEBASIC]", kernel);
        const std::string plain = fmt::format("create ShaderLibrary {} []", kernel);
        EXPECT_TRUE(has(GetParam().waveBasic ? wave : plain)) << kernel;
        // The other variant of the same kernel must be absent, so each kernel is built exactly
        // once.
        EXPECT_FALSE(has(GetParam().waveBasic ? plain : wave)) << kernel;
    }
    for (const char* kernel : kConstantKernels) {
        EXPECT_TRUE(has(fmt::format("create ShaderLibrary {} []", kernel))) << kernel;
    }
    // The exact total catches any extra library. The probe library counts only when wave
    // operations are reported.
    EXPECT_EQ(libraries.size(), (GetParam().lanes ? 1u : 0u) + ParallelSort::kKernelCount);
}

// The wave variants combine the sums of up to 32 waves, so every lane count
// from 4 takes them (8 lanes, lavapipe's own, included).
INSTANTIATE_TEST_SUITE_P(Lanes, ParallelSortVariantTest,
                         ::testing::Values(LaneCase{std::nullopt, false}, LaneCase{2, false}, LaneCase{4, true},
                                           LaneCase{8, true},
                                           LaneCase{16, true}, LaneCase{32, true}, LaneCase{64, true}),
                         [](const ::testing::TestParamInfo<LaneCase>& info) {
                             // Gives test names such as Lanes8 or NoWaveOperations.
                             return info.param.lanes ? "Lanes" + std::to_string(*info.param.lanes)
                                                     : std::string("NoWaveOperations");
                         });

// On a 32-lane device, Variants::Plain skips the probe entirely. The lane count stays 0, the
// per-pass kernels are plain, and there is no probe library. Building the sorter without a guard
// is what shows the probe never ran.
TEST(ParallelSortVariants, PlainVariantsAskedForSkipTheProbeOnADeviceWithWaves) {
    LaneRender render(32);
    LaneDevice& device = *render.mDevice;
    // No bound context: the probe would throw.
    ParallelSort sorter(device, ParallelSort::Variants::Plain);
    EXPECT_EQ(sorter.GetLaneCount(), 0);
    EXPECT_FALSE(sorter.UsesWaveBasic());
    const auto libraries = device.Lines(0, "create ShaderLibrary");
    for (const char* kernel : kPerPassKernels) {
        EXPECT_NE(std::find(libraries.begin(), libraries.end(), fmt::format("create ShaderLibrary {} []", kernel)),
                  libraries.end())
            << kernel;
    }
    // kKernelCount with nothing added means no WaveGetLaneCount library was created.
    EXPECT_EQ(libraries.size(), static_cast<size_t>(ParallelSort::kKernelCount));
}

// Where the device reports wave operations, both the direct probe and the sorter's constructor
// throw the missing-context message. Without wave operations, the constructor needs no guard and
// reports 0 lanes.
TEST(ParallelSortProbe, NeedsABoundContextOnlyWhereTheDeviceHasWaveOperations) {
    const std::string missing = "Failed to get a context by the current thread id. Missing CurrentThreadContextGuard?";
    {
        LaneRender render(32);
        EXPECT_TRUE(Throws([&] { nq::GetWaveLaneCount(*render.mDevice); }, missing));
        EXPECT_TRUE(Throws([&] { ParallelSort sorter(*render.mDevice); }, missing));
    }
    LaneRender render(std::nullopt);
    ParallelSort sorter(*render.mDevice);
    EXPECT_EQ(sorter.GetLaneCount(), 0);
}

// Checks the probe's order: dispatch, then copy into the read-back buffer, then execution. Only
// after that is the answer read, here 64. Both probe buffers are destroyed before the call
// returns.
TEST(ParallelSortProbe, ReturnsTheLaneCountTheKernelWroteAfterWaiting) {
    LaneRender render(64);
    LaneDevice& device = *render.mDevice;
    CurrentThreadContextGuard guard(device);
    // Only lines logged from here on, meaning the probe's own, are searched.
    const size_t mark = device.mLog.size();
    EXPECT_EQ(nq::GetWaveLaneCount(device), 64);
    const auto lines = device.Lines(mark);
    const auto at = [&](const std::string& line) {
        // Returns the index of the first matching line, or lines.size() when there is none. An
        // EXPECT_LT between two indices therefore also fails when the earlier line is missing.
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    // The kernel writes, the copy reaches the read-back buffer, and the list
    // runs before the answer is read.
    EXPECT_LT(at("compute.Dispatch(1, 1, 1, 1, 1, 1)"), at("copy.CopyBuffer(LaneCountReadback, LaneCount)"));
    EXPECT_LT(at("copy.CopyBuffer(LaneCountReadback, LaneCount)"), at("execute WaveGetLaneCount"));
    // Comparing with the size only asserts that the execute line is present.
    EXPECT_LT(at("execute WaveGetLaneCount"), static_cast<std::ptrdiff_t>(lines.size()));
    // Everything the probe made is gone again.
    for (const char* buffer : {"LaneCount", "LaneCountReadback"}) {
        EXPECT_LT(at(fmt::format("destroy {}", buffer)), static_cast<std::ptrdiff_t>(lines.size())) << buffer;
    }
}

// Binds the 32-lane device's context to the test thread for each test. Sorters built here can
// therefore probe, and with 32 lanes they take the wave variants.
class ParallelSortRecordingTest : public ::testing::Test {
protected:
    void SetUp() override { mDevice.BeginUsingContextByCurrentThread(); }
    void TearDown() override { mDevice.EndUsingContextByCurrentThread(); }

    // Four bytes per 32-bit key. For example, 409,601 words give 1,638,404 bytes, the size the
    // scratch copies also get.
    UniquePtr<Buffer> MakeKeys(const char* name, uint64_t words) {
        return mDevice.CreateBuffer(name, words * 4, HeapType::Default, {BufferUsage::Storage}, BufferState::Common,
                                    BufferFlags::AllowUnorderedAccess);
    }

    // mDevice is initialised from mRender, so mRender must stay declared first.
    LaneRender mRender{32};
    LaneDevice& mDevice = *mRender.mDevice;
};

// Expected group counts. Count and Scatter use one group per thread group of blocks; Reduce and
// ScanAdd use one per reduce group.
struct PassCase {
    uint32_t count;
    uint32_t perBlockGroups;  // Count and Scatter
    uint32_t reduceGroups;    // Reduce and ScanAdd
};

class ParallelSortPassTest : public ParallelSortRecordingTest, public ::testing::WithParamInterface<PassCase> {};

// One sort records a constants copy, eight 4-bit passes with five dispatches each, and scatters
// that alternate between scratch and the caller's buffers. After an even number of passes the
// result sits in Keys and Payload.
TEST_P(ParallelSortPassTest, RecordsEightPassesThatEndInTheCallersBuffers) {
    const uint32_t count = GetParam().count;
    ParallelSort sorter(mDevice);
    auto keys = MakeKeys("Keys", count);
    auto payload = MakeKeys("Payload", count);
    auto list = mDevice.MakeCommandList("List");
    auto encoder = list->CreateComputeCommandEncoder();
    const size_t mark = mDevice.mLog.size();
    sorter.Sort(*encoder, count, keys.get(), payload.get());

    // The CPU wrote the six counted fields for this count; the shift slots
    // hold 0, 4, ..., 28.
    const nq::ParallelSortConstants constants = nq::ComputeParallelSortConstants(count);
    // Copies the first six 32-bit fields of the constants struct in memory order. These are
    // compared with what the CPU put into the upload buffer.
    uint32_t expected[6];
    std::memcpy(expected, &constants, sizeof(expected));
    for (size_t field = 0; field < 6; ++field) {
        EXPECT_EQ(mDevice.WordAt("SortConstantsUploadBuffer", 4 * field), expected[field]) << "field " << field;
    }
    for (uint32_t pass = 0; pass < 8; ++pass) {
        // Shift slots are 256 bytes apart. Pass p holds 4 * p, so pass 7 shifts by 28 and covers
        // bits 28 to 31.
        EXPECT_EQ(mDevice.WordAt("ShiftConstantsBuffer", 256 * pass), 4 * pass) << "pass " << pass;
    }

    // Pipelines and group counts in recording order.
    std::vector<std::string> work;
    std::string pipeline;
    // Pairs each dispatch with the pipeline bound most recently. substr drops "compute.Pipeline("
    // and the closing ")". For example, "compute.Pipeline(FfxParallelSortCount)" becomes
    // "FfxParallelSortCount".
    for (const auto& line : mDevice.Lines(mark, "compute.")) {
        if (line.rfind("compute.Pipeline(", 0) == 0) {
            pipeline = line.substr(std::strlen("compute.Pipeline("), line.size() - std::strlen("compute.Pipeline()"));
        } else if (line.rfind("compute.Dispatch(", 0) == 0) {
            work.push_back(pipeline + " " + line.substr(std::strlen("compute.")));
        }
    }
    const uint32_t groups = GetParam().perBlockGroups;
    const uint32_t reduce = GetParam().reduceGroups;
    // One constants copy. Then, per pass: count, reduce, a single-group scan, scan-add and
    // scatter, each with 128 threads in x. That makes 41 dispatches in all.
    std::vector<std::string> expectedWork = {"FfxParallelSortCopyConstants Dispatch(1, 1, 1, 1, 1, 1)"};
    for (int pass = 0; pass < 8; ++pass) {
        expectedWork.push_back(fmt::format("FfxParallelSortCount Dispatch({}, 1, 1, 128, 1, 1)", groups));
        expectedWork.push_back(fmt::format("FfxParallelSortReduce Dispatch({}, 1, 1, 128, 1, 1)", reduce));
        expectedWork.push_back("FfxParallelSortScan Dispatch(1, 1, 1, 128, 1, 1)");
        expectedWork.push_back(fmt::format("FfxParallelSortScanAdd Dispatch({}, 1, 1, 128, 1, 1)", reduce));
        expectedWork.push_back(fmt::format("FfxParallelSortScatter Dispatch({}, 1, 1, 128, 1, 1)", groups));
    }
    EXPECT_EQ(work, expectedWork);

    // Scatter's destinations alternate, the last pass writing the caller's buffers.
    const auto views = mDevice.Lines(mark, "compute.UAV(3, ");
    const auto payloads = mDevice.Lines(mark, "compute.UAV(5, ");
    ASSERT_FALSE(payloads.empty());
    EXPECT_EQ(payloads.front(), "compute.UAV(5, PayloadScratchBuffer, 0)");
    EXPECT_EQ(payloads.back(), "compute.UAV(5, Payload, 0)");
    const auto dstKeys = std::count(views.begin(), views.end(), "compute.UAV(3, Keys, 0)");
    EXPECT_EQ(dstKeys, 4);
    EXPECT_EQ(views.back(), "compute.UAV(3, Keys, 0)");
    // Encoding ends before the list and encoder are destroyed at scope exit.
    encoder->EndEncoding();
}

// 1 key: one group, 16 reduce groups. 409,600 and 409,601: 800 groups, two
// reduce groups per bin. 1,000,000: still 800 groups.
INSTANTIATE_TEST_SUITE_P(Counts, ParallelSortPassTest,
                         ::testing::Values(PassCase{1, 1, 16}, PassCase{409600, 800, 32}, PassCase{409601, 800, 32},
                                           PassCase{1000000, 800, 32}),
                         [](const ::testing::TestParamInfo<PassCase>& info) {
                             // For example, Keys409601.
                             return "Keys" + std::to_string(info.param.count);
                         });

// A first sort of 1,000 keys creates scratch buffers of 4,000 bytes. A smaller second sort creates
// nothing. A larger third sort creates new buffers at the needed sizes but leaves the upload
// buffer alone. The replaced buffers are destroyed only when the third list is released.
TEST_F(ParallelSortRecordingTest, ScratchBuffersGrowOnlyAndOldOnesOutliveTheList) {
    ParallelSort sorter(mDevice);
    auto keys = MakeKeys("Keys", 409601);
    auto payload = MakeKeys("Payload", 409601);
    // Creations first, then destructions, whatever order they actually came in, so the lists stay
    // order-stable.
    const auto created = [&](size_t from) {
        std::vector<std::string> lines = mDevice.Lines(from, "create Buffer");
        const auto destroyed = mDevice.Lines(from, "destroy ");
        lines.insert(lines.end(), destroyed.begin(), destroyed.end());
        return lines;
    };

    auto first = mDevice.MakeCommandList("First");
    auto encoder = first->CreateComputeCommandEncoder();
    size_t mark = mDevice.mLog.size();
    sorter.Sort(*encoder, 1000, keys.get(), payload.get());
    EXPECT_EQ(created(mark), (std::vector<std::string>{
                                 "create Buffer SortScratchBuffer of 4000",
                                 "create Buffer PayloadScratchBuffer of 4000",
                                 "create Buffer ScratchBuffer of 128",
                                 "create Buffer ReducedScratchBuffer of 64",
                                 "create Buffer SortConstantsUploadBuffer of 256",
                             }));
    encoder->EndEncoding();
    // The first list is released before the second sort. The second sort's empty check would show
    // any destruction in that window.
    encoder.reset();
    first.reset();

    auto second = mDevice.MakeCommandList("Second");
    encoder = second->CreateComputeCommandEncoder();
    mark = mDevice.mLog.size();
    sorter.Sort(*encoder, 10, keys.get(), payload.get());
    EXPECT_EQ(created(mark), std::vector<std::string>{});
    encoder->EndEncoding();
    encoder.reset();
    second.reset();

    auto third = mDevice.MakeCommandList("Third");
    encoder = third->CreateComputeCommandEncoder();
    mark = mDevice.mLog.size();
    sorter.Sort(*encoder, 409601, keys.get(), payload.get());
    EXPECT_EQ(created(mark), (std::vector<std::string>{
                                 "create Buffer SortScratchBuffer of 1638404",
                                 "create Buffer PayloadScratchBuffer of 1638404",
                                 "create Buffer ScratchBuffer of 51264",
                                 "create Buffer ReducedScratchBuffer of 128",
                             }));
    encoder->EndEncoding();
    encoder.reset();
    // The mark is set after encoding ends, so only destructions caused by releasing the list are
    // counted.
    mark = mDevice.mLog.size();
    third.reset();
    EXPECT_EQ(created(mark), (std::vector<std::string>{
                                 "destroy SortScratchBuffer",
                                 "destroy PayloadScratchBuffer",
                                 "destroy ScratchBuffer",
                                 "destroy ReducedScratchBuffer",
                             }));
}

// A count of 0 returns before any check, so null buffers pass and nothing is logged. Otherwise
// each missing or short buffer throws with sizes in bytes: Payload's 99 words are 396 bytes, below
// the 400 that 100 keys need.
TEST_F(ParallelSortRecordingTest, CountZeroRecordsNothingAndBadBuffersAreRefused) {
    ParallelSort sorter(mDevice);
    auto keys = MakeKeys("Keys", 100);
    auto payload = MakeKeys("Payload", 99);
    auto list = mDevice.MakeCommandList("List");
    auto encoder = list->CreateComputeCommandEncoder();
    const size_t mark = mDevice.mLog.size();

    sorter.Sort(*encoder, 0, nullptr, nullptr);
    EXPECT_EQ(mDevice.Lines(mark), std::vector<std::string>{});

    struct BadCase {
        uint32_t count;
        Buffer* keys;
        Buffer* payload;
        std::string message;
    };
    const BadCase cases[] = {
        {1, nullptr, payload.get(), "The key buffer of a sort of 1 keys is missing"},
        {1, keys.get(), nullptr, "The payload buffer of a sort of 1 keys is missing"},
        {101, keys.get(), payload.get(),
         "The key buffer Keys of 400 bytes is too small for a sort of 101 keys (404 bytes)"},
        {100, keys.get(), payload.get(),
         "The payload buffer Payload of 396 bytes is too small for a sort of 100 keys (400 bytes)"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Throws([&] { sorter.Sort(*encoder, c.count, c.keys, c.payload); }, c.message));
    }
    // Each refusal comes before any command or buffer creation is logged.
    EXPECT_EQ(mDevice.Lines(mark), std::vector<std::string>{}) << "a refused sort recorded work";
    encoder->EndEncoding();
}

// The device's largest buffer bounds the count (the scratch buffers match the
// keys); a count above it is refused with both numbers before anything is
// recorded or created.
TEST_F(ParallelSortRecordingTest, CountAboveTheLargestBufferIsRefusedBeforeAnyWork) {
    // A 4,002-byte limit allows floor(4002 / 4) = 1,000 keys. For 1,001 keys, both the 4,004-byte
    // need and the limit show in the message.
    ParallelSort sorter(mDevice);
    auto keys = MakeKeys("Keys", 1001);
    auto payload = MakeKeys("Payload", 1001);
    mDevice.SetMaxBufferSize(4002);
    EXPECT_EQ(ParallelSort::GetMaxKeyCount(mDevice), 1000u);
    auto list = mDevice.MakeCommandList("List");
    auto encoder = list->CreateComputeCommandEncoder();
    size_t mark = mDevice.mLog.size();
    EXPECT_TRUE(Throws([&] { sorter.Sort(*encoder, 1001, keys.get(), payload.get()); },
                       "A sort of 1001 keys needs buffers of 4004 bytes, above the largest buffer of device "
                       "\"LaneDevice\" (4002 bytes); at most 1000 keys can be sorted"));
    EXPECT_EQ(mDevice.Lines(mark), std::vector<std::string>{}) << "a refused sort recorded or created something";

    mark = mDevice.mLog.size();
    // 1,000 keys need 4,000 bytes, which fits within 4,002, so this sort records work.
    sorter.Sort(*encoder, 1000, keys.get(), payload.get());
    EXPECT_FALSE(mDevice.Lines(mark).empty());
    encoder->EndEncoding();

    // Without a known limit, every 32-bit count is allowed.
    mDevice.SetMaxBufferSize(0);
    EXPECT_EQ(ParallelSort::GetMaxKeyCount(mDevice), UINT32_MAX);
}

}  // namespace
