// CPU-side descriptor heaps and ranges: a budget of descriptors and tagged
// slots.

#include <PluginBase/Exception.h>
#include <PluginBase/Render/Buffer.h>
#include <PluginBase/Render/General/DescriptorHeapGeneral.h>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace descriptorheapgeneral {
namespace {

using namespace nq::render;

// Runs the callable and returns the text of any std::exception it throws, or "no exception" if
// none. The tests search that text for a quoted message, so a missing throw and a wrong message
// both fail the same find check.
std::string MessageOf(const std::function<void()>& function) {
    try {
        function();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

// A heap of 4 hands out ranges against its count: taking 3 leaves 1 free, so asking for 2 more
// throws with both numbers in the message. Resetting the range gives its 3 descriptors back
// without any call on the heap, making all 4 free again.
TEST(DescriptorHeapGeneral, IsABudgetOfDescriptors) {
    DescriptorHeapGeneral heap("heap", DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess, 4);
    auto three = heap.GetDescriptorRange(3);
    EXPECT_EQ(heap.GetFreeCount(), 1);
    EXPECT_NE(MessageOf([&] { heap.GetDescriptorRange(2); })
                  .find("\"Failed to get a range of 2 descriptors (1 free descriptors)\""),
              std::string::npos);
    three.reset();
    EXPECT_EQ(heap.GetFreeCount(), 4);
    auto two = heap.GetDescriptorRange(2);
    EXPECT_EQ(dynamic_cast<DescriptorRangeGeneral&>(*two).GetCount(), 2);
}

// A range of 3 slots starts with every slot empty, and reading a slot as the wrong kind throws
// with the expected kind named in the message.
TEST(DescriptorHeapGeneral, SlotsRememberTheirViews) {
    DescriptorHeapGeneral heap("heap", DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess, 8);
    auto range = heap.GetDescriptorRange(3);
    auto& slots = dynamic_cast<DescriptorRangeGeneral&>(*range);
    EXPECT_EQ(slots.GetKind(0), DescriptorSlotKind::Empty);
    EXPECT_NE(MessageOf([&] { slots.GetTextureView(0); }).find("\"Expected a descriptor of type TextureView\""),
              std::string::npos);
    // The slots keep pointers only: a buffer of no backend will do.
    struct CpuBuffer : Buffer {
        CpuBuffer() : Buffer("cpu", 1024, HeapType::Default, {}, BufferState::Common, BufferFlags::None) {}
        void* DoMap(int32_t, int32_t) override { return nullptr; }
        void DoUnmap() override {}
    } buffer;
    // The slot keeps the buffer's address together with the offset 256 and size 64, and the view
    // read back carries exactly these values.
    slots.SetConstantBufferView(1, buffer, 256, 64);
    const ConstantBufferViewGeneral view = slots.GetConstantBufferView(1);
    EXPECT_EQ(view.buffer, &buffer);
    EXPECT_EQ(view.offset, 256u);
    EXPECT_EQ(view.size, 64u);
    // Setting slot 1 again as an unordered-access view changes its kind but leaves the other
    // fields alone, so the offset of 256 from the constant-buffer view is still there. Reading the
    // slot as a shader-resource view then throws because the kind no longer matches.
    slots.SetUnorderedAccessBufferView(1, buffer, 4, 10, 16);
    EXPECT_EQ(slots.GetKind(1), DescriptorSlotKind::UnorderedAccessBufferView);
    EXPECT_EQ(slots.GetUnorderedAccessBufferView(1).elementCount, 10u);
    EXPECT_EQ(slots.GetSlot(1).offset, 256u) << "other fields stay as they were";
    EXPECT_NE(MessageOf([&] { slots.GetShaderResourceBufferView(1); })
                  .find("\"Expected a descriptor of type ShaderResourceBufferView\""),
              std::string::npos);
    // The range has slots 0 to 2 only, so index 3 throws std::out_of_range for reads and writes
    // alike.
    EXPECT_THROW(slots.GetKind(3), std::out_of_range);
    EXPECT_THROW(slots.SetConstantBufferView(3, buffer, 0, 0), std::out_of_range);
}

}  // namespace
}  // namespace descriptorheapgeneral
