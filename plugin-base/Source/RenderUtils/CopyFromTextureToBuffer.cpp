/*
 * Records a GPU copy of a texture region into a row-pitched storage buffer, then a copy into a
 * read-back buffer, then a CPU read of its rows. The calls go in this order: PrepareBuffers sizes
 * both buffers from the footprint, Copy records a compute dispatch that writes the output buffer,
 * CopyToReadback records the buffer-to-buffer copy, and ReadRows maps the read-back buffer into
 * caller memory. Compute kernels are picked by channel layout, channel format, colour space and
 * MSAA resolve, and each pipeline is built once and cached. Every dispatch shares one root
 * signature: constants at parameter 0, a one-texture descriptor table at 1 and the output buffer
 * as an unordered-access view at 2.
 */
#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>

#include <cstring>

#include <fmt/format.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandEncoder.h>

namespace nq {

using render::BufferFlags;
using render::BufferState;
using render::BufferUsage;
using render::HeapType;
using render::PipelineStage;
using render::ShaderVisibility;

namespace {

// Builds the kernel name as "Copy" + format + optional "S" + layout. For example U8, sRGB, RGBA
// gives "CopyU8SRGBA", while sRGB with Alpha drops the "S" and gives "CopyU8Alpha". Any enum value
// outside the switches throws.
std::string GetDstFormatShaderName(PixelChannels channels, ChannelFormat format, ColorSpace colorSpace) {
    std::string_view formatPart;
    switch (format) {
    case ChannelFormat::U8: formatPart = "U8"; break;
    case ChannelFormat::U16: formatPart = "U16"; break;
    case ChannelFormat::I16: formatPart = "I16"; break;
    case ChannelFormat::F16: formatPart = "F16"; break;
    case ChannelFormat::F32: formatPart = "F32"; break;
    default: NQ_THROW("Unknown ChannelFormat of {}", static_cast<int32_t>(format));
    }
    const std::string_view srgbPart =
        colorSpace == ColorSpace::sRGB && channels != PixelChannels::Alpha ? "S" : "";
    std::string_view channelPart;
    switch (channels) {
    case PixelChannels::RGBA: channelPart = "RGBA"; break;
    case PixelChannels::RGB: channelPart = "RGB"; break;
    case PixelChannels::Alpha: channelPart = "Alpha"; break;
    case PixelChannels::ARGB: channelPart = "ARGB"; break;
    default: NQ_THROW("Unknown PixelChannels of {}", static_cast<int32_t>(channels));
    }
    return fmt::format("Copy{}{}{}", formatPart, srgbPart, channelPart);
}

// Thread-group width of the kernels: a group covers 8 pixels of a row.
uint32_t GetNumProccessedPixels(ChannelFormat format) {
    // U8 gives 2, the 16-bit formats 4 and F32 8. Copy uses this as the group's x size and divides
    // the copy width by it, rounding up.
    switch (format) {
    case ChannelFormat::U8: return 2;
    case ChannelFormat::U16:
    case ChannelFormat::I16:
    case ChannelFormat::F16: return 4;
    case ChannelFormat::F32: return 8;
    }
    NQ_THROW("Unknown ChannelFormat of {}", static_cast<int32_t>(format));
}

// Rounds up to a multiple of 4 bytes: 0 stays 0, 5 becomes 8 and 8 stays 8.
int64_t RoundUpToWord(int64_t bytes) { return (bytes + 3) / 4 * 4; }

}  // namespace

// The constants pool holds 256-byte slots, 16 to begin with. The root parameter indices 0, 1 and 2
// set up here are the ones Copy binds by number.
CopyFromTextureToBuffer::CopyFromTextureToBuffer(render::Device& device, std::string_view name)
    : mDevice(&device),
      mName(name),
      mRootSignature(device.CreateRootSignature(name)),
      mConstants(device, fmt::format("{}Constants", name), 256, 16) {
    mRootSignature->AddConstantBufferView(0, ShaderVisibility::All);
    render::DescriptorRangeDescription range;
    range.type = render::DescriptorRangeType::ShaderResourceTexture;
    range.count = 1;
    range.baseRegister = 1;
    mRootSignature->AddDescriptorTable({range}, ShaderVisibility::All);
    mRootSignature->AddUnorderedAccessBufferView(2, ShaderVisibility::All);
    // A single descriptor is taken from the thread context's heap here, once. Every Copy rewrites
    // it with a view of that call's source texture.
    mTextureDescriptor = device.GetCurrentThreadContext()
                             .GetDescriptorHeap(render::DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess)
                             .GetDescriptorRange(1);
}

CopyFromTextureToBuffer::~CopyFromTextureToBuffer() = default;

void CopyFromTextureToBuffer::PrepareBuffers(const render::SubresourceFootprint& footprint) {
    // A zero or negative byte count is rejected, so the buffers always have at least one byte.
    if (footprint.totalBytes <= 0) {
        NQ_THROW("Cannot read back {} bytes through {}", footprint.totalBytes, mName);
    }
    const auto size = static_cast<uint64_t>(footprint.totalBytes);
    // Both buffers are remade together so that the whole-buffer copy of
    // CopyToReadback always sees equal sizes.
    if (!mOutputBuffer || !mReadbackBuffer || mOutputBuffer->GetSize() < size || mReadbackBuffer->GetSize() < size) {
        // The old buffers are released before the new ones are created, so the old and new
        // allocations are not held at once. Buffers only grow; a smaller footprint reuses the
        // larger buffers.
        mOutputBuffer.reset();
        mReadbackBuffer.reset();
        mOutputBuffer = mDevice->CreateBuffer(fmt::format("{}RW", mName), size, HeapType::Default,
                                              {BufferUsage::Storage}, BufferState::Common,
                                              BufferFlags::AllowUnorderedAccess);
        // The read-back buffer starts in CopyDest because CopyToReadback only ever copies into it.
        mReadbackBuffer = mDevice->CreateBuffer(fmt::format("{}Readback", mName), size, HeapType::Readback, {},
                                                BufferState::CopyDest, BufferFlags::DenyShaderResource);
    }
}

CopyPipeline& CopyFromTextureToBuffer::GetPipeline(PixelChannels channels, ChannelFormat format,
                                                   ColorSpace colorSpace, bool resolve) {
    // Packs the low byte of each enum into its own byte and the resolve flag into bit 24. For
    // example, channels 1, format 2, colour space 1 with resolve gives 0x01010201.
    const uint32_t key = (static_cast<uint32_t>(channels) & 0xFFu) | (static_cast<uint32_t>(format) & 0xFFu) << 8 |
                         (static_cast<uint32_t>(colorSpace) & 0xFFu) << 16 | (resolve ? 1u : 0u) << 24;
    if (const auto found = mPipelines.find(key); found != mPipelines.end()) {
        return found->second;
    }
    const std::string shaderName = GetDstFormatShaderName(channels, format, colorSpace);
    render::DefineSet defines;
    // The MSAA variant is the same kernel compiled with NQ_MSAA. Because resolve is part of the
    // key, the two variants are cached separately.
    if (resolve) {
        defines.insert("NQ_MSAA");
    }
    CopyPipeline pipeline;
    pipeline.mShaderLibrary = mDevice->CreateShaderLibraryFromEmbeddedData(shaderName, defines);
    pipeline.mShader = pipeline.mShaderLibrary->GetShader(render::ShaderType::Compute);
    render::ComputePipelineStateDescription description;
    description.mRootSignature = mRootSignature.get();
    description.mComputeShader = pipeline.mShader.get();
    pipeline.mPipelineState = mDevice->CreateComputePipelineState(shaderName, description);
    // The new pipeline is moved into the cache and the caller gets a reference to the cached
    // entry.
    return mPipelines.emplace(key, std::move(pipeline)).first->second;
}

void CopyFromTextureToBuffer::Copy(render::CommandList& list, const render::SubresourceFootprint& footprint,
                                   PixelChannels channels, ChannelFormat format, ColorSpace colorSpace, bool resolve,
                                   CopyOffset dstOffset, CopySize size, render::Texture& source,
                                   CopyOffset srcOffset, bool transitionAfter, render::TextureState finalState) {
    // The kernel name comes first, so an unknown format or layout fails there.
    GetDstFormatShaderName(channels, format, colorSpace);
    // This also throws on an unknown format before anything is recorded.
    const uint32_t groupWidth = GetNumProccessedPixels(format);
    // All validation happens before the encoder is created, so a throw leaves the command list
    // without a partial copy.
    CheckCopy(footprint, channels, format, resolve, dstOffset, size, source, srcOffset);

    auto encoder = list.CreateComputeCommandEncoder();
    encoder->TextureTransitionBarrier(source, render::TextureState::ShaderResource);
    // The output buffer may still be in CopySource from a previous CopyToReadback, so it is moved
    // to UnorderedAccess before the compute shader writes it.
    encoder->BufferTransitionBarrier(*mOutputBuffer, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                     PipelineStage::ComputeShader);
    CopyPipeline& pipeline = GetPipeline(channels, format, colorSpace, resolve);

    // Each Copy takes its own constants slot. DoSetRootConstantAndRelease binds the slot and hands
    // it back to the pool only once this command list has finished.
    auto instance = mConstants.AcquireInstance();
    auto* constants = static_cast<CopyFromTextureToBufferConstants*>(instance->Map());
    // CheckCopy has rejected negative sizes and offsets, so these unsigned casts keep the values
    // unchanged.
    constants->size[0] = static_cast<uint32_t>(size.width);
    constants->size[1] = static_cast<uint32_t>(size.height);
    constants->srcOffset[0] = static_cast<uint32_t>(srcOffset.x);
    constants->srcOffset[1] = static_cast<uint32_t>(srcOffset.y);
    constants->dstOffsetPixels[0] = static_cast<uint32_t>(dstOffset.x);
    constants->dstOffsetPixels[1] = static_cast<uint32_t>(dstOffset.y);
    constants->dstRowPitchBytes = static_cast<uint32_t>(footprint.rowPitch);
    instance->Unmap();

    encoder->SetPipelineState(*pipeline.mPipelineState);
    encoder->SetRootSignature(*mRootSignature);
    mConstants.DoSetRootConstantAndRelease(*encoder, 0, *instance);
    mDevice->CreateTextureView(*mTextureDescriptor, 0, source);
    encoder->SetRootDescriptorTable(1, *mTextureDescriptor, 0);
    encoder->SetRootUnorderedAccessBufferView(2, *mOutputBuffer, 0);
    // Groups are groupWidth by 8 pixels. For example, a 100 x 30 U8 copy dispatches 50 x 4 groups,
    // while the same area in F32 dispatches 13 x 4 groups.
    encoder->Dispatch((static_cast<uint32_t>(size.width) + groupWidth - 1) / groupWidth,
                      (static_cast<uint32_t>(size.height) + 7) / 8, 1, groupWidth, 8, 1);
    // Without transitionAfter, the texture is left in ShaderResource.
    if (transitionAfter) {
        encoder->TextureTransitionBarrier(source, finalState);
    }
    encoder->EndEncoding();
}

void CopyFromTextureToBuffer::CopyToReadback(render::CommandList& list) {
    // This only tests for the output buffer; PrepareBuffers always creates the read-back buffer
    // alongside it.
    if (!mOutputBuffer) {
        NQ_THROW("{} has no buffers to read back; PrepareBuffers comes first", mName);
    }
    auto encoder = list.CreateCopyCommandEncoder();
    // Moves the output buffer from compute writes to transfer reads, so the copy sees what the
    // dispatch wrote.
    encoder->BufferTransitionBarrier(*mOutputBuffer, BufferState::CopySource, PipelineStage::ComputeShader,
                                     PipelineStage::Transfer);
    // Copies the whole output buffer. PrepareBuffers gives both buffers the same size.
    encoder->CopyBuffer(*mReadbackBuffer, *mOutputBuffer);
    encoder->EndEncoding();
}

void CopyFromTextureToBuffer::ReadRows(const render::SubresourceFootprint& footprint, void* destination,
                                       int32_t stride) {
    CheckFootprint(footprint);
    // A null destination is accepted only when there are no rows to copy.
    if (footprint.height > 0 && destination == nullptr) {
        NQ_THROW("{} cannot read rows into no destination", mName);
    }
    // The rows are bounds-checked against the read-back buffer, so every row copied below lies
    // inside the mapped range.
    if (footprint.rowPitch < 0 || static_cast<int64_t>(footprint.rowPitch) * footprint.height >
                                      static_cast<int64_t>(mReadbackBuffer->GetSize())) {
        NQ_THROW("{} rows of {} bytes do not fit the {}-byte read-back buffer of {}", footprint.height,
                 footprint.rowPitch, mReadbackBuffer->GetSize(), mName);
    }
    // The read range names the bytes read (Direct3D 12 takes an empty one as
    // "the CPU reads nothing"). The buffer was made from a 32-bit byte count,
    // so the rows that fit it fit that range too.
    const auto readBytes = static_cast<int32_t>(static_cast<int64_t>(footprint.rowPitch) * footprint.height);
    const auto* mapped = static_cast<const uint8_t*>(mReadbackBuffer->Map(0, readBytes));
    auto* rows = static_cast<uint8_t*>(destination);
    // Each row copies rowPitch bytes and lands stride bytes after the previous one. For example,
    // with a pitch of 256 and a stride of 1024, row 2 is read from byte 512 and written to byte
    // 2048.
    for (int32_t row = 0; row < footprint.height; ++row) {
        std::memcpy(rows + static_cast<ptrdiff_t>(row) * stride,
                    mapped + static_cast<size_t>(row) * static_cast<size_t>(footprint.rowPitch),
                    static_cast<size_t>(footprint.rowPitch));
    }
    mReadbackBuffer->Unmap();
}

void CopyFromTextureToBuffer::CheckFootprint(const render::SubresourceFootprint& footprint) const {
    // Both the copy checks and the row reads go through here, so neither can run before
    // PrepareBuffers.
    if (!mOutputBuffer || !mReadbackBuffer) {
        NQ_THROW("{} has no buffers to read back; PrepareBuffers comes first", mName);
    }
    if (footprint.height < 0) {
        NQ_THROW("Footprint of {} rows for {}", footprint.height, mName);
    }
}

void CopyFromTextureToBuffer::CheckCopy(const render::SubresourceFootprint& footprint, PixelChannels channels,
                                        ChannelFormat format, bool resolve, CopyOffset dstOffset, CopySize size,
                                        const render::Texture& source, CopyOffset srcOffset) const {
    CheckFootprint(footprint);
    if (size.width < 0 || size.height < 0) {
        NQ_THROW("Cannot read back an area of {} x {}", size.width, size.height);
    }
    // A resolve reads a source area twice the copy size on each axis. For example, 64 x 32 with
    // resolve at (10, 0) needs a texture at least 138 x 64.
    const int32_t scale = resolve ? 2 : 1;
    const render::TextureDescription& description = source.GetDescription();
    if (srcOffset.x < 0 || srcOffset.y < 0 ||
        static_cast<int64_t>(srcOffset.x) + static_cast<int64_t>(size.width) * scale > description.width ||
        static_cast<int64_t>(srcOffset.y) + static_cast<int64_t>(size.height) * scale > description.height) {
        NQ_THROW("Area at ({}, {}) of {} x {} texels is outside texture \"{}\" of {} x {}", srcOffset.x, srcOffset.y,
                 size.width * scale, size.height * scale, source.GetName(), description.width, description.height);
    }
    // Bytes per pixel are the channel count times the channel size. For RGB U8 that is 3, so a
    // destination x of 1 starts at byte 3 and throws, while an x of 4 starts at byte 12 and
    // passes.
    const int64_t pixelBytes = static_cast<int64_t>(GetChannelsCount(channels)) * GetChannelSize(format);
    const int64_t firstByte = static_cast<int64_t>(dstOffset.x) * pixelBytes;
    if (dstOffset.x < 0 || dstOffset.y < 0 || footprint.rowPitch % 4 != 0 || firstByte % 4 != 0) {
        NQ_THROW("Destination offset ({}, {}) with a row pitch of {} bytes does not start rows on 32-bit words",
                 dstOffset.x, dstOffset.y, footprint.rowPitch);
    }
    // An empty area still passes the offset and alignment checks above, but it skips the size
    // check below.
    if (size.width == 0 || size.height == 0) {
        return;
    }
    // rowEnd is the word-rounded end of the written bytes within a row. end is where the last
    // written row stops. For example, RGBA F32 (16 bytes) with width 10 at (2, 1), height 4 and
    // pitch 256 gives rowEnd 192 and end 4 * 256 + 192 = 1216.
    const int64_t rowEnd = RoundUpToWord(firstByte + pixelBytes * size.width);
    const int64_t end = static_cast<int64_t>(dstOffset.y + size.height - 1) * footprint.rowPitch + rowEnd;
    if (rowEnd > footprint.rowPitch || end > static_cast<int64_t>(mOutputBuffer->GetSize())) {
        NQ_THROW("Area of {} x {} at ({}, {}) does not fit the {}-byte buffer of {} with rows of {} bytes",
                 size.width, size.height, dstOffset.x, dstOffset.y, mOutputBuffer->GetSize(), mName,
                 footprint.rowPitch);
    }
}

}  // namespace nq
