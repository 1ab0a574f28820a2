// Constant slots: handed out lowest first, returned only when the list that
// read them has finished, and the buffer doubled when all are in flight.

#include <gtest/gtest.h>

#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>

#include "ExpectThrow.h"
#include "FakeRender.h"

namespace {

using namespace nq::test;
using nq::DynamicConstantsBuffer;

// One 16-byte constant record; Bind writes its call index into values[0] so that the bytes of each
// slot can be told apart.
struct Record {
    float values[4];
};

class DynamicConstantsBufferTest : public ::testing::Test {
protected:
    // Binds `count` records through one encoder of `list`; returns the bind lines.
    std::vector<std::string> Bind(CommandList& list, int count) {
        auto encoder = list.CreateComputeCommandEncoder();
        // The mark is taken after the encoder exists, so only lines logged by these binds come
        // back, filtered to the compute.CBV ones.
        const size_t mark = mDevice.mLog.size();
        for (int i = 0; i < count; ++i) {
            // Record i carries float(i) in its first value; the bytes test reads 1.0 at byte 256,
            // which is the slot of the second bind.
            nq::SetRootConstant(*encoder, mBuffer, 0, Record{{float(i), 0, 0, 0}});
        }
        return mDevice.Lines(mark, "compute.CBV");
    }

    // Members initialise in declaration order: mDevice refers into mRender and mBuffer is built on
    // mDevice, so this order must stay.
    FakeRender mRender{kWithOneDevice};
    FakeDevice& mDevice = *mRender.mDevice;
    // 256-byte slots, 16 of them to start. The buffer's name is "Test" plus its slot count, so
    // growth shows as Test16 and then Test32, which is 32 × 256 = 8192 bytes.
    DynamicConstantsBuffer mBuffer{mDevice, "Test", 256, 16};
};

TEST_F(DynamicConstantsBufferTest, SeventeenthBindDoublesAndUsesSlotZeroOfTheNewBuffer) {
    auto list = mDevice.MakeCommandList("List");
    // Binds 1 to 16 take slots 0 to 15 at offsets 0 to 3840. Bind 17 finds no slot free, doubles
    // to 32 slots and starts the new buffer at slot 0, so bind 18 lands at offset 256.
    const auto lines = Bind(*list, 18);
    ASSERT_EQ(lines.size(), 18u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(lines[size_t(i)], fmt::format("compute.CBV(0, Test16, {})", 256 * i));
    }
    EXPECT_EQ(lines[16], "compute.CBV(0, Test32, 0)");
    EXPECT_EQ(lines[17], "compute.CBV(0, Test32, 256)");
    EXPECT_EQ(mBuffer.GetSlotCount(), 32);
    EXPECT_EQ(mBuffer.GetBuffer()->GetSize(), 32u * 256u);

    // The old buffer lives until the list has finished; its slots are not
    // returned to the new one.
    EXPECT_EQ(mDevice.Lines(0, "destroy Test16").size(), 0u);
    // Finishing returns the list's slots. Only its two Test32 slots go back, so the free set is
    // {0, 1} and new slots go on from 2, and Test16 is destroyed only now.
    list->CallFinishedCallbacks();
    EXPECT_EQ(mDevice.Lines(0, "destroy Test16").size(), 1u);
    EXPECT_EQ(mBuffer.GetFreeSlots(), (std::set<int32_t>{0, 1}));
    EXPECT_EQ(mBuffer.GetNextNewSlot(), 2);
}

// First holds slots 0 to 2 unfinished, so Second gets slot 3 at 768. Once First finishes, Third
// takes 0, 256 and 512 from the free set, lowest first, then new slot 4 at 1024, because Second
// still holds slot 3.
TEST_F(DynamicConstantsBufferTest, FinishedSlotsComeBackLowestFirstBeforeNewOnes) {
    auto first = mDevice.MakeCommandList("First");
    Bind(*first, 3);
    auto second = mDevice.MakeCommandList("Second");
    EXPECT_EQ(Bind(*second, 1), (std::vector<std::string>{"compute.CBV(0, Test16, 768)"}));
    first->CallFinishedCallbacks();
    auto third = mDevice.MakeCommandList("Third");
    EXPECT_EQ(Bind(*third, 4), (std::vector<std::string>{"compute.CBV(0, Test16, 0)", "compute.CBV(0, Test16, 256)",
                                                         "compute.CBV(0, Test16, 512)",
                                                         "compute.CBV(0, Test16, 1024)"}));
}

TEST_F(DynamicConstantsBufferTest, RecordBytesLandInTheSlotAndTheBufferIsUnmapped) {
    auto list = mDevice.MakeCommandList("List");
    Bind(*list, 2);
    auto& buffer = static_cast<RecordingBuffer&>(*mBuffer.GetBuffer());
    EXPECT_EQ(buffer.mMapped, 0);
    float value = 0;
    std::memcpy(&value, buffer.mBytes.data() + 256, sizeof(value));
    EXPECT_EQ(value, 1.0f);
}

TEST_F(DynamicConstantsBufferTest, MappedTwiceUnmappedOnceIsUnmappedBeforeTheBind) {
    auto list = mDevice.MakeCommandList("List");
    auto encoder = list->CreateComputeCommandEncoder();
    auto instance = mBuffer.AcquireInstance();
    instance->Map();
    instance->Map();
    instance->Unmap();
    // The release drops any mappings still open, here one of two, before binding; the map count
    // ends at 0 and the released instance's slot reads -1.
    mBuffer.DoSetRootConstantAndRelease(*encoder, 1, *instance);
    EXPECT_EQ(instance->GetMapCount(), 0);
    EXPECT_EQ(static_cast<RecordingBuffer&>(*mBuffer.GetBuffer()).mMapped, 0);
    EXPECT_EQ(instance->GetSlot(), -1);
}

TEST_F(DynamicConstantsBufferTest, BindingTwiceOrThroughAnotherBufferFails) {
    DynamicConstantsBuffer other(mDevice, "Other", 256, 16);
    auto list = mDevice.MakeCommandList("List");
    auto encoder = list->CreateComputeCommandEncoder();
    auto instance = mBuffer.AcquireInstance();
    // An instance is accepted only by the buffer it was acquired from.
    EXPECT_TRUE(Throws([&] { other.DoSetRootConstantAndRelease(*encoder, 0, *instance); },
                              "Instance does not belong to this DynamicConstantsBufferBase"));
    mBuffer.DoSetRootConstantAndRelease(*encoder, 0, *instance);
    // A released instance cannot be bound a second time.
    EXPECT_TRUE(Throws([&] { mBuffer.DoSetRootConstantAndRelease(*encoder, 0, *instance); },
                              "Instance has already been released"));
}

TEST_F(DynamicConstantsBufferTest, FailedGrowthKeepsTheCurrentBufferUsable) {
    auto list = mDevice.MakeCommandList("List");
    Bind(*list, 16);
    // All 16 slots are held. Capping buffers at 16 × 256 = 4096 bytes makes the doubling to 8192
    // fail, and the throw leaves the slot count and Test16 unchanged, so slot 0 is handed out
    // again after the list finishes.
    mDevice.SetMaxBufferSize(16 * 256);
    EXPECT_THROW(Bind(*list, 1), nq::Exception);
    EXPECT_EQ(mBuffer.GetSlotCount(), 16);
    EXPECT_EQ(mBuffer.GetBuffer()->GetName(), "Test16");
    list->CallFinishedCallbacks();
    auto next = mDevice.MakeCommandList("Next");
    EXPECT_EQ(Bind(*next, 1), (std::vector<std::string>{"compute.CBV(0, Test16, 0)"}));
}

TEST_F(DynamicConstantsBufferTest, UnboundInstanceKeepsItsRetiredBufferAlive) {
    auto list = mDevice.MakeCommandList("List");
    Bind(*list, 16);
    {
        // With all 16 slots held by the unfinished list, acquiring grows the buffer, so this
        // instance is the one that carries the retired Test16.
        auto instance = mBuffer.AcquireInstance();
        EXPECT_TRUE(instance->HasRetiredBuffer());
    }
    // Submitted work of `list` may still read Test16.
    EXPECT_EQ(mDevice.Lines(0, "destroy Test16").size(), 0u);
}

}  // namespace
