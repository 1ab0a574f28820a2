/*
 * Checks the index and vertex views a Buffer hands out. The tests cover whole-buffer and partial
 * ranges, refusal when the needed usage was not declared, and the int32 limit on a view's offset
 * and size. TestBuffer stubs mapping so the base class can be built without a device. It names
 * every buffer "Vertices", which the error texts quote.
 */
#include <PluginBase/Render/Buffer.h>

#include <gtest/gtest.h>

#include "ExpectThrow.h"

namespace nq::render {
namespace {

using nq::test::Throws;

class TestBuffer : public Buffer {
public:
    TestBuffer(uint64_t size, BufferUsages usages)
        : Buffer("Vertices", size, HeapType::Default, std::move(usages), BufferState::Common, BufferFlags::None) {}
    void* DoMap(int32_t, int32_t) override { return nullptr; }
    void DoUnmap() override {}
};

TEST(BufferViews, WholeAndPartialViews) {
    TestBuffer buffer(4096, {BufferUsage::Index, BufferUsage::Vertex});
    const IndexBufferView whole = buffer.GetIndexBufferView(IndexFormat::Uint16);
    EXPECT_EQ(whole.mBuffer, &buffer);
    EXPECT_EQ(whole.offset, 0);
    EXPECT_EQ(whole.size, 4096);
    EXPECT_EQ(whole.format, IndexFormat::Uint16);
    // The offset 256, size 1024 and stride 48 must pass through unchanged.
    const VertexBufferView part = buffer.GetVertexBufferView(256, 1024, 48);
    EXPECT_EQ(part.offset, 256);
    EXPECT_EQ(part.size, 1024);
    EXPECT_EQ(part.stride, 48);
}

TEST(BufferViews, MissingUsageIsNamed) {
    TestBuffer vertexOnly(64, {BufferUsage::Vertex});
    EXPECT_TRUE(Throws([&] { vertexOnly.GetIndexBufferView(IndexFormat::Uint32); },
                              "Failed to get a buffer view becase the buffer was not created with usage \"Index\""));
    TestBuffer indexOnly(64, {BufferUsage::Index});
    // With only a stride given, the view spans the whole buffer, so it still needs the Vertex
    // usage.
    EXPECT_TRUE(Throws([&] { indexOnly.GetVertexBufferView(16); },
                              "Failed to get a buffer view becase the buffer was not created with usage \"Vertex\""));
}

TEST(BufferViews, SizeAndOffsetMustFitInInt32) {
    // 2147483648 is 2 to the 31st, one past the int32 maximum, so a whole-buffer view fails on its
    // size.
    TestBuffer huge(uint64_t{2147483648}, {BufferUsage::Vertex});
    EXPECT_TRUE(Throws([&] { huge.GetVertexBufferView(16); },
                              "Buffer \"Vertices\" size value 2147483648 doesn't fit in int32 for view."));
    // An explicit size of exactly the int32 maximum fits, even though the buffer itself is larger.
    EXPECT_EQ(huge.GetVertexBufferView(0, 2147483647, 16).size, 2147483647);
    EXPECT_TRUE(Throws([&] { huge.GetVertexBufferView(2147483648, 16, 16); },
                              "Buffer \"Vertices\" offset value 2147483648 doesn't fit in int32 for view."));
}

TEST(BufferViews, UsageNames) {
    EXPECT_EQ(GetUsageName(BufferUsage::Uniform), "Uniform");
    EXPECT_EQ(GetUsageName(BufferUsage::Storage), "Storage");
    // Indirect has no name, so the message reports its numeric value instead.
    EXPECT_TRUE(Throws([] { GetUsageName(BufferUsage::Indirect); }, "Unexpected buffer usage of 2"));
}

}  // namespace
}  // namespace nq::render
