// What every backend's encoders promise, checked in front of them: a mapped
// buffer is refused by every command that reads or writes it, before the
// backend records anything. The recording encoders of the fake render stand
// for the backends here; the backends' own suites check that their commands
// arrive as before.

#include <PluginBase/Render/CommandEncoder.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectThrow.h"
#include "FakeRender.h"

namespace nq::test {
namespace {

// Two 256-byte upload buffers and a command list write into one shared log, so the test can tell
// whether a command reached the recording backend.
class EncoderRules : public ::testing::Test {
protected:
    // Vertex and index usages let the same buffer give both kinds of view.
    UniquePtr<Buffer> MakeBuffer(std::string_view name) {
        return MakeUnique<Buffer, RecordingBuffer>(name, 256, HeapType::Upload,
                                                   BufferUsages{BufferUsage::Vertex, BufferUsage::Index},
                                                   BufferState::GenericRead, BufferFlags::None, &mLog);
    }

    // Declared before the list and buffers because they take its address when they are built.
    Log mLog;
    RecordingCommandList mList{"List", &mLog};
    UniquePtr<Buffer> mMapped = MakeBuffer("Mapped");
    UniquePtr<Buffer> mOther = MakeBuffer("Other");
    RecordingTexture mTexture{"Texture", HeapType::Default, TextureDescription{}, TextureState::Common};
};

// For each command: with the buffer mapped it must throw from CheckUnmapped and record nothing;
// once unmapped the same call must record exactly one entry.
TEST_F(EncoderRules, EveryCommandThatUsesABufferRefusesAMappedOne) {
    auto compute = mList.CreateComputeCommandEncoder();
    auto copy = mList.CreateCopyCommandEncoder();
    RenderPass pass("Pass", RenderPassDescription{});
    GraphicsCommandEncoderDescription description;
    // A graphics encoder needs a render pass; an empty description is enough here.
    description.mRenderPass = &pass;
    auto graphics = mList.CreateGraphicsCommandEncoder(description);
    Buffer& mapped = *mMapped;
    Buffer& other = *mOther;
    Texture& texture = mTexture;
    const SubresourceFootprint footprint{};
    const struct {
        const char* name;
        std::function<void()> command;
    } cases[] = {
        {"constant buffer view", [&] { compute->SetRootConstantBufferView(0, mapped, 0); }},
        {"shader resource view", [&] { graphics->SetRootShaderResourceBufferView(0, mapped, 0); }},
        {"unordered access view", [&] { compute->SetRootUnorderedAccessBufferView(0, mapped, 0); }},
        {"vertex buffer", [&] { graphics->SetVertexBuffer(mapped.GetVertexBufferView(16), 0); }},
        {"index buffer", [&] { graphics->SetIndexBuffer(mapped.GetIndexBufferView(IndexFormat::Uint16)); }},
        {"indirect draw", [&] { graphics->DrawInstancedIndirect(mapped, 0); }},
        {"indirect indexed draw", [&] { graphics->DrawIndexedInstancedIndirect(mapped, 0); }},
        {"indirect dispatch", [&] { compute->DispatchIndirect(mapped, 0, 64, 1, 1); }},
        {"copy region to texture", [&] { copy->CopyToTextureFromBuffer(texture, {}, 0, 0, mapped, footprint, 0); }},
        {"copy to texture", [&] { copy->CopyToTextureFromBuffer(texture, {}, mapped, 0); }},
        {"copy region to buffer",
         [&] { copy->CopyToBufferFromTexture(mapped, footprint, 0, 0, 0, texture, {}, 0, 0, 1, 1); }},
        {"copy to buffer", [&] { copy->CopyToBufferFromTexture(mapped, 0, texture, {}); }},
        {"copy buffer, mapped source", [&] { copy->CopyBuffer(other, mapped); }},
        {"copy buffer, mapped destination", [&] { copy->CopyBuffer(mapped, other); }},
        {"copy buffer region, mapped source", [&] { copy->CopyBufferRegion(other, 0, mapped, 0, 16); }},
        {"copy buffer region, mapped destination", [&] { copy->CopyBufferRegion(mapped, 0, other, 0, 16); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the expected single entry belongs to this command only.
        mLog.clear();
        mapped.Map(0, 0);
        EXPECT_TRUE(Throws([&] { c.command(); },
                           InFunction("nq::render::Buffer::CheckUnmapped", "The buffer Mapped must be unmapped.")));
        EXPECT_TRUE(mLog.empty()) << "recorded: " << mLog.front();
        mapped.Unmap();
        c.command();
        EXPECT_EQ(mLog.size(), 1u) << "the unmapped buffer's command is recorded once";
    }
}

// Maps are counted: two Maps need two Unmaps before CheckUnmapped passes, and an Unmap at count 0
// throws and leaves the count at 0.
TEST_F(EncoderRules, MapsNestAndAnUnmatchedUnmapIsNamed) {
    Buffer& buffer = *mMapped;
    EXPECT_NO_THROW(buffer.CheckUnmapped());
    buffer.Map(0, 0);
    buffer.Map(0, 16);
    EXPECT_EQ(buffer.GetMapCount(), 2);
    buffer.Unmap();
    EXPECT_TRUE(Throws([&] { buffer.CheckUnmapped(); }, Message("The buffer Mapped must be unmapped.")));
    buffer.Unmap();
    EXPECT_NO_THROW(buffer.CheckUnmapped());
    EXPECT_TRUE(Throws([&] { buffer.Unmap(); }, Message("The buffer Mapped is not mapped.")));
    EXPECT_EQ(buffer.GetMapCount(), 0);
}

}  // namespace
}  // namespace nq::test
