// Bytes through the copy encoder on Wine's Direct3D 12: buffers, every
// subresource of textures of the formats the render uses (laid out as the
// runtime's copy footprints), regions, copies between textures, and the
// buffer halves of the upload and read-back utilities (their conversions are
// shaders, which cannot run here). Every result is compared with the bytes
// written.

#include "Direct3D12Fixture.h"

#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>
#include <PluginBase/RenderUtils/CopyFromBufferToTexture.h>
#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>

#include <d3d12.h>

#include <algorithm>

namespace {

using namespace d3d12test;

class Direct3D12CopyTest : public Direct3D12Fixture {
protected:
    // The copy queue is made after the base SetUp provides the device, and is reset before the
    // base TearDown runs.
    void SetUp() override {
        Direct3D12Fixture::SetUp();
        mQueue = Device().CreateCommandQueue("copies");
    }
    void TearDown() override {
        mQueue.reset();
        Direct3D12Fixture::TearDown();
    }

    UniquePtr<CommandQueue> mQueue;
};

// Rows of `width` pixels of `bytesPerPixel` at `pitch`, equal in both (the
// padding after each row is not compared).
::testing::AssertionResult SameRows(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual,
                                    size_t offset, int32_t rows, size_t rowBytes, size_t pitch) {
    // Row y begins at offset + y x pitch in both vectors, and only its first rowBytes bytes are
    // compared.
    for (int32_t y = 0; y < rows; ++y) {
        const size_t row = offset + static_cast<size_t>(y) * pitch;
        // The size checks run before std::equal, so a short vector reports the row instead of
        // being read past its end.
        if (actual.size() < row + rowBytes || expected.size() < row + rowBytes ||
            !std::equal(expected.begin() + static_cast<ptrdiff_t>(row),
                        expected.begin() + static_cast<ptrdiff_t>(row + rowBytes),
                        actual.begin() + static_cast<ptrdiff_t>(row))) {
            return ::testing::AssertionFailure() << "row " << y << " differs";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(Direct3D12CopyTest, BufferBytesRoundTripWholeAndByRegion) {
    // 4108 bytes, twelve past 4096, so a copy that stopped at a 4096-byte boundary would fail the
    // comparison.
    const std::vector<uint8_t> bytes = Pattern(4096 + 12, 1);
    auto upload = MakeUpload(Device(), bytes);
    auto gpu = Device().CreateBuffer("gpu", bytes.size(), HeapType::Default, {BufferUsage::Storage},
                                     BufferState::Common, BufferFlags::AllowUnorderedAccess);
    auto readback = MakeReadback(Device(), bytes.size());
    auto regionReadback = MakeReadback(Device(), 64, "region");
    SubmitCopy(*mQueue, [&](CopyCommandEncoder& encoder) {
        // The GPU buffer moves to CopyDest before the upload is copied in, then to CopySource
        // before it is read out. The upload buffer gets no explicit barrier and reports
        // GenericRead afterwards.
        encoder.BufferTransitionBarrier(*gpu, BufferState::CopyDest, PipelineStage::TopOfPipe, PipelineStage::Transfer);
        encoder.CopyBuffer(*gpu, *upload);
        encoder.BufferTransitionBarrier(*gpu, BufferState::CopySource, PipelineStage::Transfer, PipelineStage::Transfer);
        encoder.CopyBuffer(*readback, *gpu);
        // Copies 50 bytes from offset 100 of the GPU buffer to offset 8 of the 64-byte region
        // buffer.
        encoder.CopyBufferRegion(*regionReadback, 8, *gpu, 100, 50);
    });
    EXPECT_EQ(gpu->GetState(), BufferState::CopySource);
    EXPECT_EQ(upload->GetState(), BufferState::GenericRead);
    EXPECT_EQ(Read(*readback), bytes);
    const std::vector<uint8_t> region = Read(*regionReadback);
    EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.begin() + 150, region.begin() + 8));
}

// Every subresource of a two-slice array with two mips gets its own bytes
// through the texture's own footprint and gives them back: a subresource
// addressed wrongly would overwrite another.
TEST_F(Direct3D12CopyTest, EverySubresourceOfTheRendersFormatsRoundTripsThroughItsFootprint) {
    struct Case {
        Format format;
        size_t bytesPerPixel;
    };
    // Bytes per pixel for each format, used to size the compared part of each row.
    const Case cases[] = {
        {Format::R8G8B8A8Unorm, 4},      {Format::R16G16B16A16Float, 8}, {Format::R16G16B16A16Unorm, 8},
        {Format::R32G32B32A32Float, 16}, {Format::R32Float, 4},
    };
    constexpr int32_t kMips = 2;
    constexpr int32_t kSlices = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // 37 pixels: rows that need padding to the copy pitch.
        TextureDescription description = Texture2D(c.format, 37, 5, kMips);
        description.depthOrArraySize = kSlices;
        description.isArray = true;
        auto texture = Device().CreateTexture("texture", description, HeapType::Default, TextureState::Common);
        // A texture created in Common already reports CopyDest.
        ASSERT_EQ(texture->GetState(), TextureState::CopyDest);
        // The runtime's own resource description, so the runtime's footprints can be asked for
        // this same texture.
        D3D12_RESOURCE_DESC native = dynamic_cast<TextureDX12&>(*texture).GetNativeResource()->GetDesc();

        struct Subresource {
            nq::render::Subresource index;
            SubresourceFootprint footprint;
            std::vector<uint8_t> bytes;
            UniquePtr<Buffer> upload;
            UniquePtr<Buffer> readback;
        };
        std::vector<Subresource> subresources;
        for (int32_t slice = 0; slice < kSlices; ++slice) {
            for (int32_t mip = 0; mip < kMips; ++mip) {
                const SubresourceFootprint footprint = texture->GetSubresourceFootprint({mip, slice});
                // The runtime's layout of that subresource, asked here.
                D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
                UINT rows = 0;
                UINT64 rowBytes = 0;
                UINT64 total = 0;
                // The runtime numbers subresources mip first, as mip + slice x kMips, so mip 1 of
                // slice 1 is 3.
                Native()->GetCopyableFootprints(&native, static_cast<UINT>(mip + slice * kMips), 1, 0, &layout, &rows,
                                                &rowBytes, &total);
                // Widths are 37 and 18 and heights 5 and 2 for mips 0 and 1. The pitch matches the
                // runtime's and is a multiple of 256, while rowBytes is the unpadded width times
                // the pixel size, for example 37 x 4 = 148 within a 256-byte pitch.
                EXPECT_EQ(footprint.width, 37 >> mip);
                EXPECT_EQ(footprint.height, 5 >> mip);
                EXPECT_EQ(footprint.depth, 1);
                EXPECT_EQ(footprint.rowPitch, static_cast<int32_t>(layout.Footprint.RowPitch));
                EXPECT_EQ(footprint.rowPitch % 256, 0);
                EXPECT_EQ(footprint.totalBytes, static_cast<int32_t>(total));
                EXPECT_EQ(rowBytes, static_cast<UINT64>(footprint.width) * c.bytesPerPixel);
                // Seeds 7, 8, 17 and 18 give each subresource different bytes, so one written to
                // the wrong place would not match.
                std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(footprint.totalBytes),
                                                     static_cast<uint32_t>(7 + mip + 10 * slice));
                auto upload = MakeUpload(Device(), bytes);
                auto readback = MakeReadback(Device(), bytes.size());
                // The upload and read-back buffers are kept in the entry, so they live until the
                // copies have run.
                subresources.push_back({{mip, slice}, footprint, std::move(bytes), std::move(upload),
                                        std::move(readback)});
            }
        }
        // All uploads come first, then one transition of the whole texture to CopySource, then
        // every read-back, all in one submission.
        SubmitCopy(*mQueue, [&](CopyCommandEncoder& encoder) {
            for (Subresource& s : subresources) {
                encoder.CopyToTextureFromBuffer(*texture, s.index, *s.upload, 0);
            }
            encoder.TextureTransitionBarrier(*texture, TextureState::CopySource);
            for (Subresource& s : subresources) {
                encoder.CopyToBufferFromTexture(*s.readback, 0, *texture, s.index);
            }
        });
        for (Subresource& s : subresources) {
            SCOPED_TRACE(testing::Message() << "mip " << s.index.mipLevel << " slice " << s.index.arraySlice);
            // Each subresource is checked against its own bytes over its own height and pitch.
            EXPECT_TRUE(SameRows(s.bytes, Read(*s.readback), 0, s.footprint.height,
                                 static_cast<size_t>(s.footprint.width) * c.bytesPerPixel,
                                 static_cast<size_t>(s.footprint.rowPitch)));
        }
    }
}

// A block of pixels from a buffer of another layout into the middle of a
// texture, and a region of the texture out into a third layout.
TEST_F(Direct3D12CopyTest, RegionsGoInAndOutAtTheirPlaces) {
    constexpr size_t kPixel = 4;
    auto texture = Device().CreateTexture("texture", Texture2D(Format::R8G8B8A8Unorm, 40, 12), HeapType::Default,
                                          TextureState::Common);
    const SubresourceFootprint whole = texture->GetSubresourceFootprint({0, 0});
    // The background fills the whole subresource at the texture's own footprint, so every pixel
    // outside the block has known bytes.
    const std::vector<uint8_t> background = Pattern(static_cast<size_t>(whole.totalBytes), 2);
    auto backgroundUpload = MakeUpload(Device(), background, "background");

    // An 8 x 4 block laid out with a pitch of 512 at offset 512.
    const SubresourceFootprint block{8, 4, 1, 512, 512 * 4};
    // The first 512 bytes are skipped by the buffer offset, so the block's rows start at 512,
    // 1024, 1536 and 2048.
    std::vector<uint8_t> blockBytes = Pattern(512 + 512 * 4, 3);
    auto blockUpload = MakeUpload(Device(), blockBytes, "block");

    // The region (2, 1)-(22, 9) out into a pitch of 256.
    const SubresourceFootprint out{20, 8, 1, 256, 256 * 8};
    auto readback = MakeReadback(Device(), static_cast<uint64_t>(out.totalBytes));
    SubmitCopy(*mQueue, [&](CopyCommandEncoder& encoder) {
        encoder.CopyToTextureFromBuffer(*texture, {0, 0}, *backgroundUpload, 0);
        // Written after the background, the block overwrites pixels x 5 to 12 and y 3 to 6, read
        // from offset 512 at the block's pitch.
        encoder.CopyToTextureFromBuffer(*texture, {0, 0}, 5, 3, *blockUpload, block, 512);
        encoder.TextureTransitionBarrier(*texture, TextureState::CopySource);
        // Reads the 20 x 8 region starting at texel 2, 1 into the buffer at the 256-byte pitch of
        // out.
        encoder.CopyToBufferFromTexture(*readback, out, 0, 0, 0, *texture, {0, 0}, 2, 1, 20, 8);
    });

    // What the texture holds, worked out on the CPU.
    auto texel = [&](size_t x, size_t y, size_t channel) -> uint8_t {
        // Inside the block a pixel comes from the block buffer at row y - 3 and column x - 5;
        // elsewhere it comes from the background at the texture's pitch.
        if (x >= 5 && x < 13 && y >= 3 && y < 7) {
            return blockBytes[512 + (y - 3) * 512 + (x - 5) * kPixel + channel];
        }
        return background[y * static_cast<size_t>(whole.rowPitch) + x * kPixel + channel];
    };
    const std::vector<uint8_t> back = Read(*readback);
    size_t differences = 0;
    for (size_t y = 0; y < 8; ++y) {
        for (size_t x = 0; x < 20; ++x) {
            for (size_t channel = 0; channel < kPixel; ++channel) {
                // Read-back pixel x, y came from texture pixel x + 2, y + 1. Mismatches are
                // counted so a single check reports the total.
                differences += back[y * 256 + x * kPixel + channel] != texel(x + 2, y + 1, channel);
            }
        }
    }
    EXPECT_EQ(differences, 0u);
}

TEST_F(Direct3D12CopyTest, TextureCopiesTakeTheNamedSubresources) {
    // The source has 2 mips over 2 slices; its mip 1, 64 x 8, matches the single mip of the
    // 3-slice destination.
    TextureDescription sourceDescription = Texture2D(Format::R16G16B16A16Float, 128, 16, 2);
    sourceDescription.depthOrArraySize = 2;
    sourceDescription.isArray = true;
    auto source = Device().CreateTexture("source", sourceDescription, HeapType::Default, TextureState::Common);
    TextureDescription destinationDescription = Texture2D(Format::R16G16B16A16Float, 64, 8, 1);
    destinationDescription.depthOrArraySize = 3;
    destinationDescription.isArray = true;
    auto destination =
        Device().CreateTexture("destination", destinationDescription, HeapType::Default, TextureState::Common);

    // Mip 1 of both source slices: 64 x 8 each, with distinct bytes.
    const SubresourceFootprint footprint = source->GetSubresourceFootprint({1, 0});
    // Seeds 5 and 6 give the slices different bytes, so copying slice 0 by mistake would fail the
    // comparison.
    const std::vector<uint8_t> slice0 = Pattern(static_cast<size_t>(footprint.totalBytes), 5);
    const std::vector<uint8_t> slice1 = Pattern(static_cast<size_t>(footprint.totalBytes), 6);
    auto upload0 = MakeUpload(Device(), slice0, "slice 0");
    auto upload1 = MakeUpload(Device(), slice1, "slice 1");
    auto readback = MakeReadback(Device(), static_cast<uint64_t>(footprint.totalBytes));
    SubmitCopy(*mQueue, [&](CopyCommandEncoder& encoder) {
        encoder.CopyToTextureFromBuffer(*source, {1, 0}, *upload0, 0);
        encoder.CopyToTextureFromBuffer(*source, {1, 1}, *upload1, 0);
        encoder.TextureTransitionBarrier(*source, TextureState::CopySource);
        // Slice 1 of the source lands in slice 2 of the destination.
        encoder.CopyTexture(*destination, {0, 2}, *source, {1, 1});
        encoder.TextureTransitionBarrier(*destination, TextureState::CopySource);
        encoder.CopyToBufferFromTexture(*readback, 0, *destination, {0, 2});
    });
    // Rows are compared with slice 1's bytes at the source footprint's height and pitch, at 8
    // bytes per R16G16B16A16Float pixel.
    EXPECT_TRUE(SameRows(slice1, Read(*readback), 0, footprint.height, static_cast<size_t>(footprint.width) * 8,
                         static_cast<size_t>(footprint.rowPitch)));
}

// The upload utility's staging: the bytes, then zeros up to the staged size
// (the size plus 16, rounded up to 16), in its GPU source buffer.
TEST_F(Direct3D12CopyTest, TheUploadUtilityStagesTheBytesFollowedByZeros) {
    CurrentThreadContextGuard context(Device());
    // The queue is taken from the device's current-thread context while the guard is alive.
    CommandQueue& queue = *Device().GetCurrentThreadContext().mCommandQueue;
    nq::CopyFromBufferToTexture upload(Device(), "UpdateClipsTextures");
    struct Case {
        int32_t size;
        int32_t staged;
    };
    // Staged sizes are the size plus 16, rounded up to 16: 1 gives 17, then 32; 17 gives 33, then
    // 48; 1000 gives 1016, then 1024; 0 gives exactly 16.
    for (const Case& c : {Case{1, 32}, Case{17, 48}, Case{1000, 1024}, Case{0, 16}}) {
        SCOPED_TRACE(c.size);
        const std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(c.size), static_cast<uint32_t>(c.size));
        auto readback = MakeReadback(Device(), static_cast<uint64_t>(c.staged));
        auto list = queue.CreateCommandList("upload");
        // Upload records its work into the list, and the staging buffer is then read back from the
        // same list.
        upload.Upload(*list, bytes.data(), c.size);
        Buffer& source = *upload.GetSourceBuffer();
        // The source buffer may be larger than the staged size, so only a lower bound is checked.
        EXPECT_GE(source.GetSize(), static_cast<uint64_t>(c.staged));
        {
            auto encoder = list->CreateCopyCommandEncoder();
            // The source buffer goes from the compute stage to CopySource before the staged bytes
            // are copied out.
            encoder->BufferTransitionBarrier(source, BufferState::CopySource, PipelineStage::ComputeShader,
                                             PipelineStage::Transfer);
            encoder->CopyBufferRegion(*readback, 0, source, 0, c.staged);
            encoder->EndEncoding();
        }
        queue.Execute(*list)->Wait();
        std::vector<uint8_t> expected = bytes;
        expected.resize(static_cast<size_t>(c.staged), 0);
        EXPECT_EQ(Read(*readback), expected);
    }
}

// The read-back utility's buffers: what its output buffer holds arrives in
// the caller's rows at the caller's stride, and nothing between them is
// touched.
TEST_F(Direct3D12CopyTest, TheReadbackUtilityBringsTheRowsToTheCallersStride) {
    CurrentThreadContextGuard context(Device());
    CommandQueue& queue = *Device().GetCurrentThreadContext().mCommandQueue;
    nq::CopyFromTextureToBuffer readback(Device(), "CopyUtil");
    // Ten pixels over three rows at a 256-byte pitch, 768 bytes in all.
    const SubresourceFootprint footprint{10, 3, 1, 256, 256 * 3};
    readback.PrepareBuffers(footprint);
    // After PrepareBuffers the read-back buffer is already in CopyDest.
    EXPECT_EQ(readback.GetReadbackBuffer()->GetState(), BufferState::CopyDest);
    const std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(footprint.totalBytes), 8);
    auto upload = MakeUpload(Device(), bytes);

    auto list = queue.CreateCommandList("readback");
    {
        // Standing in for the conversion kernel's writes.
        auto encoder = list->CreateCopyCommandEncoder();
        encoder->BufferTransitionBarrier(*readback.GetOutputBuffer(), BufferState::CopyDest, PipelineStage::TopOfPipe,
                                         PipelineStage::Transfer);
        encoder->CopyBuffer(*readback.GetOutputBuffer(), *upload);
        encoder->EndEncoding();
    }
    readback.CopyToReadback(*list);
    queue.Execute(*list)->Wait();
    list.reset();

    constexpr int32_t kStride = 300;
    // The rows are pre-filled with 0xEE, and the stride of 300 leaves 44 bytes after each 256-byte
    // row that ReadRows must not write.
    std::vector<uint8_t> rows(static_cast<size_t>(kStride * footprint.height), 0xEE);
    readback.ReadRows(footprint, rows.data(), kStride);
    for (int32_t y = 0; y < footprint.height; ++y) {
        const auto row = rows.begin() + y * kStride;
        // Each row is compared over the full 256-byte pitch, padding included.
        EXPECT_TRUE(std::equal(row, row + footprint.rowPitch, bytes.begin() + y * footprint.rowPitch)) << "row " << y;
        EXPECT_TRUE(std::all_of(row + footprint.rowPitch, row + kStride, [](uint8_t byte) { return byte == 0xEE; }))
            << "after row " << y;
    }
}

}  // namespace
