// Upload, copy and read-back through the Vulkan copy encoder, with its
// barriers, on the machine's Vulkan device.

#include "ExpectThrow.h"
#include "VulkanFixture.h"
#include "VulkanTestHelpers.h"

#include <PluginBase/Render/Texture.h>

#include <cstring>

namespace {

using namespace nq::render;
using namespace vktest;

// Uploads a pattern, copies it to a device-local buffer and back, and also copies 50 bytes of it
// into a 64-byte readback. Each buffer is moved by a barrier into the state its copy needs.
TEST_F(VulkanTest, BufferUploadCopyAndReadBackGiveTheSameBytes) {
    auto queue = Device().CreateCommandQueue("copies");
    const std::vector<uint8_t> bytes = Pattern(4096 + 12, 1);
    auto upload = MakeUpload(Device(), bytes);
    auto gpu = Device().CreateBuffer("gpu", bytes.size(), HeapType::Default, {BufferUsage::Storage},
                                     BufferState::Common, BufferFlags::None);
    auto readback = MakeReadback(Device(), bytes.size());
    auto regionReadback = MakeReadback(Device(), 64, "region");

    SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) {
        encoder.BufferTransitionBarrier(*upload, BufferState::CopySource, PipelineStage::TopOfPipe,
                                        PipelineStage::Transfer);
        encoder.BufferTransitionBarrier(*gpu, BufferState::CopyDest, PipelineStage::TopOfPipe, PipelineStage::Transfer);
        encoder.CopyBuffer(*gpu, *upload);
        encoder.BufferTransitionBarrier(*gpu, BufferState::CopySource, PipelineStage::Transfer, PipelineStage::Transfer);
        BeginReadback(encoder, *readback);
        BeginReadback(encoder, *regionReadback);
        encoder.CopyBuffer(*readback, *gpu);
        // The arguments are destination, destination offset, source, source offset and size, as
        // the check below shows: region bytes 8 to 57 must equal pattern bytes 100 to 149.
        encoder.CopyBufferRegion(*regionReadback, 8, *gpu, 100, 50);
        EndReadback(encoder, *readback);
        EndReadback(encoder, *regionReadback);
    });
    EXPECT_EQ(Read(*readback), bytes);
    const std::vector<uint8_t> region = Read(*regionReadback);
    EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.begin() + 150, region.begin() + 8));
    // Once the list has executed, the buffer keeps the state of the last barrier recorded for it.
    EXPECT_EQ(gpu->GetState(), BufferState::CopySource);
}

// Each rejected copy throws while it is being recorded; EndEncoding closes the encoder afterwards.
TEST_F(VulkanTest, CopiesRejectMappedBuffersAndRangesOutsideTheBuffer) {
    auto queue = Device().CreateCommandQueue("copies");
    auto upload = MakeUpload(Device(), Pattern(256, 2));
    auto readback = MakeReadback(Device(), 128);
    auto list = queue->CreateCommandList("rejected");
    auto encoder = list->CreateCopyCommandEncoder();
    // A mapped buffer may not be used as a copy source.
    upload->Map(0, 0);
    EXPECT_TRUE(nq::test::Throws([&] { encoder->CopyBufferRegion(*readback, 0, *upload, 0, 16); },
                                 nq::test::TextPart("\"The buffer upload must be unmapped.\"")));
    upload->Unmap();
    // Even once unmapped, the 256-byte upload cannot fit into the 128-byte destination.
    EXPECT_TRUE(nq::test::Throws(
        [&] { encoder->CopyBuffer(*readback, *upload); },
        nq::test::TextPart("The copy of 256 bytes at offset 0 runs outside the buffer readback of 128 bytes")));
    // Writing 16 bytes at offset 120 reaches byte 136, past the end at 128; a negative source
    // offset is refused as well.
    EXPECT_THROW(encoder->CopyBufferRegion(*readback, 120, *upload, 0, 16), nq::Exception);
    EXPECT_THROW(encoder->CopyBufferRegion(*readback, 0, *upload, -4, 16), nq::Exception);
    encoder->EndEncoding();
}

// A texture that denies shader resources has transfer usage only, which
// copies in both directions need and nothing more.
TEST_F(VulkanTest, BufferToTextureToBufferRoundTripsAnR32FloatTexture) {
    // Runs once for each usage; SCOPED_TRACE tags any failure with that usage's number.
    for (const TextureUsage usage : {TextureUsage::CopySource, TextureUsage::DenyShaderResource}) {
        SCOPED_TRACE(static_cast<int>(usage));
        auto queue = Device().CreateCommandQueue("copies");
        // CopyDest is passed as the state, yet the texture is tracked as Common, as the check
        // below states.
        auto texture = Device().CreateTexture("r32f", Texture2D(Format::R32Float, 1024, 9, 1, usage),
                                              HeapType::Default, TextureState::CopyDest);
        EXPECT_EQ(texture->GetState(), TextureState::Common) << "a new image is in no state yet";
        const SubresourceFootprint footprint = texture->GetSubresourceFootprint({0, 0});
        // 1024 texels × 9 rows × 4 bytes = 36864 bytes, with no row padding.
        ASSERT_EQ(footprint.totalBytes, 1024 * 9 * 4);
        std::vector<uint8_t> bytes(static_cast<size_t>(footprint.totalBytes));
        for (size_t i = 0; i < bytes.size() / 4; ++i) {
            // The values i × 0.25 − 100 are distinct and exact in float (i = 3 gives −99.25), so
            // comparing bytes exactly works.
            const float value = static_cast<float>(i) * 0.25f - 100.0f;
            std::memcpy(&bytes[i * 4], &value, 4);
        }
        auto upload = MakeUpload(Device(), bytes);
        auto readback = MakeReadback(Device(), bytes.size());
        SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) {
            encoder.BufferTransitionBarrier(*upload, BufferState::CopySource, PipelineStage::TopOfPipe,
                                            PipelineStage::Transfer);
            encoder.TextureTransitionBarrier(*texture, TextureState::CopyDest);
            encoder.CopyToTextureFromBuffer(*texture, {0, 0}, *upload, 0);
            encoder.TextureTransitionBarrier(*texture, TextureState::CopySource);
            BeginReadback(encoder, *readback);
            encoder.CopyToBufferFromTexture(*readback, 0, *texture, {0, 0});
            EndReadback(encoder, *readback);
        });
        EXPECT_EQ(Read(*readback), bytes);
        EXPECT_EQ(texture->GetState(), TextureState::CopySource);
    }
}

TEST_F(VulkanTest, RegionsOfMipOneOfA64x64TextureRoundTrip) {
    auto queue = Device().CreateCommandQueue("copies");
    auto texture = Device().CreateTexture("rgba8", Texture2D(Format::R8G8B8A8Unorm, 64, 64, 2), HeapType::Default,
                                          TextureState::Common);
    // Mip 1 of a 64x64 texture is 32x32; at 4 bytes per texel its rows are 128 bytes, with no
    // padding.
    const SubresourceFootprint mip1 = texture->GetSubresourceFootprint({1, 0});
    ASSERT_EQ(mip1.width, 32);
    ASSERT_EQ(mip1.height, 32);
    ASSERT_EQ(mip1.rowPitch, 128);

    // The whole of mip 1, then a 16 x 8 region at (8, 4) over it, given in a
    // buffer whose rows are padded to 256 bytes.
    const std::vector<uint8_t> whole = Pattern(static_cast<size_t>(mip1.totalBytes), 3);
    // The fields are width 16, height 8, depth 1, row pitch 256 and total 2048 bytes; each row
    // uses 16 × 4 = 64 of its 256 bytes.
    SubresourceFootprint regionFootprint{16, 8, 1, 256, 256 * 8};
    const std::vector<uint8_t> region = Pattern(static_cast<size_t>(regionFootprint.totalBytes), 4);
    auto uploadWhole = MakeUpload(Device(), whole, "whole");
    auto uploadRegion = MakeUpload(Device(), region, "region");
    auto readbackWhole = MakeReadback(Device(), whole.size(), "readWhole");
    // A tightly packed 10 x 6 result: rows of 10 × 4 = 40 bytes, 240 bytes in all.
    SubresourceFootprint outFootprint{10, 6, 1, 40, 240};
    auto readbackRegion = MakeReadback(Device(), 240, "readRegion");

    SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) {
        encoder.BufferTransitionBarrier(*uploadWhole, BufferState::CopySource, PipelineStage::TopOfPipe,
                                        PipelineStage::Transfer);
        encoder.BufferTransitionBarrier(*uploadRegion, BufferState::CopySource, PipelineStage::TopOfPipe,
                                        PipelineStage::Transfer);
        encoder.TextureTransitionBarrier(*texture, TextureState::CopyDest);
        encoder.CopyToTextureFromBuffer(*texture, {1, 0}, *uploadWhole, 0);
        // Write after write of the same texels: ordered by a barrier.
        encoder.TextureTransitionBarrier(*texture, TextureState::CopyDest);
        // Writes the 16 x 8 region at texel (8, 4) of mip 1, reading from offset 0 of the padded
        // buffer.
        encoder.CopyToTextureFromBuffer(*texture, {1, 0}, 8, 4, *uploadRegion, regionFootprint, 0);
        encoder.TextureTransitionBarrier(*texture, TextureState::CopySource);
        BeginReadback(encoder, *readbackWhole);
        BeginReadback(encoder, *readbackRegion);
        encoder.CopyToBufferFromTexture(*readbackWhole, 0, *texture, {1, 0});
        // Reads the 10 x 6 texels starting at (5, 3) of mip 1 into the packed buffer at offset 0.
        encoder.CopyToBufferFromTexture(*readbackRegion, outFootprint, 0, 0, 0, *texture, {1, 0}, 5, 3, 10, 6);
        EndReadback(encoder, *readbackWhole);
        EndReadback(encoder, *readbackRegion);
    });

    // The expected mip is the whole pattern with rows 4 to 11 overwritten from byte 8 × 4 = 32 by
    // 64 bytes of each padded region row. For y = 0 that copies region bytes 0 to 63 to expected
    // bytes 544 to 607.
    std::vector<uint8_t> expected = whole;
    for (int y = 0; y < 8; ++y) {
        std::memcpy(&expected[static_cast<size_t>((4 + y) * 128 + 8 * 4)], &region[static_cast<size_t>(y * 256)], 64);
    }
    const std::vector<uint8_t> back = Read(*readbackWhole);
    EXPECT_EQ(back, expected);
    const std::vector<uint8_t> backRegion = Read(*readbackRegion);
    // Result row y must equal texels 5 to 14 of mip row 3 + y; for y = 0, those start at byte 3 ×
    // 128 + 5 × 4 = 404.
    for (int y = 0; y < 6; ++y) {
        EXPECT_TRUE(std::equal(backRegion.begin() + y * 40, backRegion.begin() + y * 40 + 40,
                               expected.begin() + (3 + y) * 128 + 5 * 4))
            << "row " << y;
    }
}

// Mip 1 of the 16x16 source is 8x8, the size of the destination's only mip, so the 256 bytes
// uploaded to source mip 1 must come back unchanged from the destination. Source mip 0 is never
// written.
TEST_F(VulkanTest, CopyTextureCopiesTheSourceMip) {
    auto queue = Device().CreateCommandQueue("copies");
    auto source = Device().CreateTexture("source", Texture2D(Format::R8G8B8A8Unorm, 16, 16, 2), HeapType::Default,
                                         TextureState::Common);
    auto destination = Device().CreateTexture("destination", Texture2D(Format::R8G8B8A8Unorm, 8, 8, 1),
                                              HeapType::Default, TextureState::Common);
    const std::vector<uint8_t> bytes = Pattern(8 * 8 * 4, 5);
    auto upload = MakeUpload(Device(), bytes);
    auto readback = MakeReadback(Device(), bytes.size());
    SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) {
        encoder.BufferTransitionBarrier(*upload, BufferState::CopySource, PipelineStage::TopOfPipe,
                                        PipelineStage::Transfer);
        encoder.TextureTransitionBarrier(*source, TextureState::CopyDest);
        encoder.CopyToTextureFromBuffer(*source, {1, 0}, *upload, 0);
        encoder.TextureTransitionBarrier(*source, TextureState::CopySource);
        encoder.TextureTransitionBarrier(*destination, TextureState::CopyDest);
        encoder.CopyTexture(*destination, {0, 0}, *source, {1, 0});
        encoder.TextureTransitionBarrier(*destination, TextureState::CopySource);
        BeginReadback(encoder, *readback);
        encoder.CopyToBufferFromTexture(*readback, 0, *destination, {0, 0});
        EndReadback(encoder, *readback);
    });
    EXPECT_EQ(Read(*readback), bytes);
}

// A recording that fails half-way drops its list unexecuted: the states its
// barriers moved go back to what the GPU holds, so the next list records its
// barriers from there (a wrong old layout fails validation at submission).
// A resource destroyed before the dropped list is skipped.
TEST_F(VulkanTest, AListDroppedUnexecutedGivesBackTheStatesItMoved) {
    auto queue = Device().CreateCommandQueue("copies");
    auto texture = Device().CreateTexture("rgba8", Texture2D(Format::R8G8B8A8Unorm, 8, 4, 1), HeapType::Default,
                                          TextureState::Common);
    const std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(texture->GetSubresourceFootprint({0, 0}).totalBytes), 7);
    auto upload = MakeUpload(Device(), bytes);
    auto readback = MakeReadback(Device(), bytes.size());
    // This executed list leaves the texture in CopyDest and the upload in CopySource.
    SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) {
        encoder.BufferTransitionBarrier(*upload, BufferState::CopySource, PipelineStage::TopOfPipe,
                                        PipelineStage::Transfer);
        encoder.TextureTransitionBarrier(*texture, TextureState::CopyDest);
        encoder.CopyToTextureFromBuffer(*texture, {0, 0}, *upload, 0);
    });
    ASSERT_EQ(texture->GetState(), TextureState::CopyDest);

    {
        // Recorded and ended but never submitted; leaving the scope drops it.
        auto dropped = queue->CreateCommandList("dropped");
        // Released before the list is dropped, so giving the states back must skip this buffer.
        auto scratch = Device().CreateBuffer("scratch", 256, HeapType::Default, {BufferUsage::Storage},
                                             BufferState::Common, BufferFlags::None);
        auto encoder = dropped->CreateCopyCommandEncoder();
        encoder->TextureTransitionBarrier(*texture, TextureState::CopySource);
        encoder->TextureTransitionBarrier(*texture, TextureState::ShaderResource);
        encoder->BufferTransitionBarrier(*upload, BufferState::GenericRead, PipelineStage::Transfer,
                                         PipelineStage::Host);
        encoder->BufferTransitionBarrier(*scratch, BufferState::CopyDest, PipelineStage::TopOfPipe,
                                         PipelineStage::Transfer);
        encoder->EndEncoding();
        EXPECT_EQ(texture->GetState(), TextureState::ShaderResource);
        scratch.reset();
    }
    // The dropped list's moves are undone: the texture goes from ShaderResource back to CopyDest,
    // and the upload from GenericRead back to CopySource.
    EXPECT_EQ(texture->GetState(), TextureState::CopyDest);
    EXPECT_EQ(upload->GetState(), BufferState::CopySource);

    SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) {
        // Recorded from CopyDest, the state the GPU actually holds, which the restore made the
        // tracked state again.
        encoder.TextureTransitionBarrier(*texture, TextureState::CopySource);
        BeginReadback(encoder, *readback);
        encoder.CopyToBufferFromTexture(*readback, 0, *texture, {0, 0});
        EndReadback(encoder, *readback);
    });
    EXPECT_EQ(Read(*readback), bytes);
    EXPECT_EQ(texture->GetState(), TextureState::CopySource) << "an executed list keeps its states";
}

}  // namespace
