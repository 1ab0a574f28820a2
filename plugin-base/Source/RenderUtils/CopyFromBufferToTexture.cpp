/*
 * Copies a pixel image from CPU memory into a region of a GPU texture in two steps. Upload stages
 * the bytes in an upload buffer and records a copy into a device buffer. Copy then runs a compute
 * kernel, chosen by channel layout, format, color space and premultiplication, that reads that
 * buffer and writes the texture through an unordered-access view. All kernels share one root
 * signature, with constants in slot 0, the source buffer in slot 1 and the texture table in slot
 * 2. Copy needs an earlier Upload on the same object, and each Copy takes its own view slot,
 * counted from zero again after each Upload.
 */
#include <PluginBase/RenderUtils/CopyFromBufferToTexture.h>

#include <cstring>
#include <limits>

#include <fmt/format.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandEncoder.h>

namespace nq {

using render::BufferFlags;
using render::BufferState;
using render::BufferUsage;
using render::DescriptorHeapType;
using render::HeapType;
using render::PipelineStage;
using render::ShaderVisibility;

namespace {

// U16, I16 and F16 share the "16" kernel, which NQ_TYPE tells apart, and ARGB uses the RGBA kernel
// with NQ_ARGB: F16 RGB gives "CopyTo16RGBTexture".
std::string GetShaderName(PixelChannels channels, ChannelFormat format) {
    std::string_view formatPart;
    switch (format) {
    case ChannelFormat::U8: formatPart = "U8"; break;
    case ChannelFormat::U16:
    case ChannelFormat::I16:
    case ChannelFormat::F16: formatPart = "16"; break;
    case ChannelFormat::F32: formatPart = "F32"; break;
    default: NQ_THROW("Unknown ChannelFormat of {}", static_cast<int32_t>(format));
    }
    std::string_view channelPart;
    switch (channels) {
    case PixelChannels::RGBA:
    case PixelChannels::ARGB: channelPart = "RGBA"; break;
    case PixelChannels::RGB: channelPart = "RGB"; break;
    case PixelChannels::Alpha: channelPart = "Alpha"; break;
    default: NQ_THROW("Unknown PixelChannels of {}", static_cast<int32_t>(channels));
    }
    return fmt::format("CopyTo{}{}Texture", formatPart, channelPart);
}

render::DefineSet GetShaderOptionalDefines(PixelChannels channels, ChannelFormat format, ColorSpace colorSpace,
                                           PreMultiplication preMultiplication) {
    render::DefineSet defines;
    switch (format) {
    // U8 and F32 need no type define; the kernel name already tells them apart.
    case ChannelFormat::U8:
    case ChannelFormat::F32: break;
    case ChannelFormat::U16: defines.insert("NQ_TYPE=U16"); break;
    case ChannelFormat::I16: defines.insert("NQ_TYPE=I16"); break;
    case ChannelFormat::F16: defines.insert("NQ_TYPE=F16"); break;
    default: NQ_THROW("Unknown ChannelFormat of {}", static_cast<int32_t>(format));
    }
    // Alpha-only images ignore the color space.
    if (colorSpace == ColorSpace::sRGB && channels != PixelChannels::Alpha) {
        defines.insert("NQ_SRGB");
    }
    if (channels == PixelChannels::ARGB) {
        defines.insert("NQ_ARGB");
    }
    // Premultiplication applies only to layouts that carry color and alpha together.
    if (preMultiplication == PreMultiplication::PreMultiplied &&
        (channels == PixelChannels::RGBA || channels == PixelChannels::ARGB)) {
        defines.insert("NQ_ALPHA_PLEMULTIPLY");
    }
    return defines;
}

// Kernels that read whole words at the pixel's position need rows that start
// on a word; the 8- and 16-bit RGB and Alpha kernels read any byte.
bool ReadsWholeWords(PixelChannels channels, ChannelFormat format) {
    return format == ChannelFormat::F32 || channels == PixelChannels::RGBA || channels == PixelChannels::ARGB;
}

render::DescriptorHeap& ShaderVisibleHeap(render::Device& device) {
    return device.GetCurrentThreadContext().GetDescriptorHeap(
        DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess);
}

}  // namespace

CopyFromBufferToTexture::CopyFromBufferToTexture(render::Device& device, std::string_view name)
    : mDevice(&device),
      mName(name),
      mRootSignature(device.CreateRootSignature(name)),
      mConstants(device, fmt::format("{}Constants", name), 256, 16) {
    // These registers match the bindings that Copy sets: constants at 0, source buffer at 1,
    // texture table at 2.
    mRootSignature->AddConstantBufferView(0, ShaderVisibility::All);
    mRootSignature->AddShaderResourceBufferView(1, ShaderVisibility::All);
    render::DescriptorRangeDescription range;
    range.type = render::DescriptorRangeType::UnorderedAccessTexture;
    range.count = 1;
    range.baseRegister = 2;
    mRootSignature->AddDescriptorTable({range}, ShaderVisibility::All);
    // The starting range holds mDescriptorCapacity views; Copy replaces it with a larger one when
    // it fills.
    mDescriptorRange = ShaderVisibleHeap(device).GetDescriptorRange(mDescriptorCapacity);
}

CopyFromBufferToTexture::~CopyFromBufferToTexture() = default;

void CopyFromBufferToTexture::Upload(render::CommandList& list, const void* data, int32_t size) {
    // Until this upload is recorded, no image is there to copy from: a failed
    // upload leaves nothing that a copy could take for the new image.
    mUploadedSize = 0;
    // The cap keeps size + 31 below the int32 maximum.
    if (size < 0 || size > std::numeric_limits<int32_t>::max() - 31) {
        NQ_THROW("Cannot upload {} bytes into {}", size, mName);
    }
    if (data == nullptr && size > 0) {
        NQ_THROW("Cannot upload {} bytes into {} from no data", size, mName);
    }
    // At least 16 bytes past the image: kernels read the whole word that holds
    // an image's last byte.
    const int32_t stagedSize = (size + 31) / 16 * 16;
    // Both buffers are remade together, so the whole-buffer copy below always
    // sees equal sizes, also after a creation that failed half-way.
    const auto stagedBytes = static_cast<uint64_t>(stagedSize);
    // Buffers are remade when missing, too small or unequal in size. Larger ones are kept, so a
    // smaller upload copies the whole buffer, stale tail included.
    if (!mUploadBuffer || !mSourceBuffer || mUploadBuffer->GetSize() < stagedBytes ||
        mUploadBuffer->GetSize() != mSourceBuffer->GetSize()) {
        mUploadBuffer.reset();
        mSourceBuffer.reset();
        mUploadBuffer = mDevice->CreateBuffer(fmt::format("{}Upload", mName), stagedBytes, HeapType::Upload, {},
                                              BufferState::GenericRead, BufferFlags::DenyShaderResource);
        mSourceBuffer = mDevice->CreateBuffer(fmt::format("{}GPU", mName), stagedBytes, HeapType::Default,
                                              {BufferUsage::Storage}, BufferState::Common,
                                              BufferFlags::AllowUnorderedAccess);
    }

    auto* staged = static_cast<uint8_t*>(mUploadBuffer->Map(0, 0));
    if (size > 0) {
        std::memcpy(staged, data, static_cast<size_t>(size));
    }
    // The padding is zeroed, so word reads past the image see zeros.
    std::memset(staged + size, 0, static_cast<size_t>(stagedSize - size));
    mUploadBuffer->Unmap();

    auto encoder = list.CreateCopyCommandEncoder();
    // The source buffer always starts from TopOfPipe, and after the copy it is left readable for
    // the compute stage.
    encoder->BufferTransitionBarrier(*mSourceBuffer, BufferState::CopyDest, PipelineStage::TopOfPipe,
                                     PipelineStage::Transfer);
    encoder->CopyBuffer(*mSourceBuffer, *mUploadBuffer);
    encoder->BufferTransitionBarrier(*mSourceBuffer, BufferState::GenericRead, PipelineStage::Transfer,
                                     PipelineStage::ComputeShader);
    encoder->EndEncoding();

    // mUploadedSize becomes non-zero only once the copy is recorded, and descriptor slots are
    // handed out from the start of the range again.
    mUploadedSize = size;
    mDescriptorsUsed = 0;
}

CopyPipeline& CopyFromBufferToTexture::GetPipeline(PixelChannels channels, ChannelFormat format,
                                                   ColorSpace colorSpace, PreMultiplication preMultiplication) {
    // Each enum takes one byte: channels in bits 0-7, format in 8-15, color space in 16-23 and
    // premultiplication in 24-31.
    const uint32_t key = (static_cast<uint32_t>(channels) & 0xFFu) | (static_cast<uint32_t>(format) & 0xFFu) << 8 |
                         (static_cast<uint32_t>(colorSpace) & 0xFFu) << 16 |
                         (static_cast<uint32_t>(preMultiplication) & 0xFFu) << 24;
    if (const auto found = mPipelines.find(key); found != mPipelines.end()) {
        return found->second;
    }
    // Unknown enum values throw here, before anything is created or cached.
    const std::string shaderName = GetShaderName(channels, format);
    const render::DefineSet defines = GetShaderOptionalDefines(channels, format, colorSpace, preMultiplication);
    CopyPipeline pipeline;
    pipeline.mShaderLibrary = mDevice->CreateShaderLibraryFromEmbeddedData(shaderName, defines);
    pipeline.mShader = pipeline.mShaderLibrary->GetShader(render::ShaderType::Compute);
    render::ComputePipelineStateDescription description;
    description.mRootSignature = mRootSignature.get();
    description.mComputeShader = pipeline.mShader.get();
    pipeline.mPipelineState = mDevice->CreateComputePipelineState(shaderName, description);
    return mPipelines.emplace(key, std::move(pipeline)).first->second;
}

void CopyFromBufferToTexture::Copy(render::CommandList& list, render::Texture& destination, const CopyRect& rect,
                                   int32_t arraySlice, int32_t addressMode, int32_t rowPitch,
                                   PixelChannels channels, ChannelFormat format, ColorSpace colorSpace,
                                   PreMultiplication preMultiplication, CopyOffset srcOffset, CopySize srcSize) {
    CopyPipeline& pipeline = GetPipeline(channels, format, colorSpace, preMultiplication);
    // The pipeline is fetched before the checks, so a failed check records nothing but may leave a
    // new pipeline cached.
    CheckCopy(destination, rect, arraySlice, rowPitch, channels, format, srcSize);

    auto instance = mConstants.AcquireInstance();
    auto* constants = static_cast<CopyFromBufferToTextureConstants*>(instance->Map());
    constants->srcOffset[0] = srcOffset.x;
    constants->srcOffset[1] = srcOffset.y;
    constants->srcFullSize[0] = static_cast<uint32_t>(srcSize.width);
    constants->srcFullSize[1] = static_cast<uint32_t>(srcSize.height);
    // Mode 0 takes the opposite edge, as a wrap does: width 640 gives a left border of 639 and a
    // right border of 0. Any other mode takes the nearest edge.
    if (addressMode == 0) {
        constants->borderLeftSrcX = static_cast<uint32_t>(srcSize.width - 1);
        constants->borderTopSrcY = static_cast<uint32_t>(srcSize.height - 1);
        constants->borderRightSrcX = 0;
        constants->borderBottomSrcY = 0;
    } else {
        constants->borderLeftSrcX = 0;
        constants->borderTopSrcY = 0;
        constants->borderRightSrcX = static_cast<uint32_t>(srcSize.width - 1);
        constants->borderBottomSrcY = static_cast<uint32_t>(srcSize.height - 1);
    }
    constants->srcRowPitchBytes = static_cast<uint32_t>(rowPitch);
    constants->dstArrayInd = static_cast<uint32_t>(arraySlice);
    // Padding is written as zero so no stale bytes remain in the constants.
    constants->padding0[0] = 0;
    constants->padding0[1] = 0;
    constants->dstOffset[0] = static_cast<uint32_t>(rect.x);
    constants->dstOffset[1] = static_cast<uint32_t>(rect.y);
    constants->dstSize[0] = static_cast<uint32_t>(rect.width);
    constants->dstSize[1] = static_cast<uint32_t>(rect.height);
    instance->Unmap();

    auto encoder = list.CreateComputeCommandEncoder();
    // The texture barrier is recorded inside the compute encoder, ahead of the dispatch.
    encoder->TextureTransitionBarrier(destination, render::TextureState::UnorderedAccess);
    encoder->SetPipelineState(*pipeline.mPipelineState);
    encoder->SetRootSignature(*mRootSignature);
    mConstants.DoSetRootConstantAndRelease(*encoder, 0, *instance);
    encoder->SetRootShaderResourceBufferView(1, *mSourceBuffer, 0);
    if (mDescriptorsUsed >= mDescriptorCapacity) {
        // The list may still read the full range: it goes with the list, and
        // the next copies take a range twice as large.
        const int32_t capacity = mDescriptorCapacity * 2;
        auto range = ShaderVisibleHeap(*mDevice).GetDescriptorRange(capacity);
        list.AddFinishedCallbackObject(
            render::MakeUnique<render::CommandListFinishedCallback,
                               render::CommandListFinishedReleaseObjectCallback<render::DescriptorRange>>(
                std::move(mDescriptorRange)));
        mDescriptorRange = std::move(range);
        mDescriptorCapacity = capacity;
        mDescriptorsUsed = 0;
    }
    // Each copy writes its view into a fresh slot, so earlier dispatches on the same list keep the
    // views they were recorded with.
    mDevice->CreateUnorderedAccessTextureView(*mDescriptorRange, mDescriptorsUsed, destination);
    encoder->SetRootDescriptorTable(2, *mDescriptorRange, mDescriptorsUsed);
    ++mDescriptorsUsed;
    // The groups are 8 x 8 threads, rounded up: a 100 x 30 rectangle gives 13 x 4 groups.
    encoder->Dispatch(static_cast<uint32_t>((rect.width + 7) / 8), static_cast<uint32_t>((rect.height + 7) / 8), 1, 8,
                      8, 1);
    encoder->EndEncoding();
}

void CopyFromBufferToTexture::CheckCopy(const render::Texture& destination, const CopyRect& rect,
                                        int32_t arraySlice, int32_t rowPitch, PixelChannels channels,
                                        ChannelFormat format, CopySize srcSize) const {
    // A buffer whose upload failed still exists, but its mUploadedSize of 0 fails the size check
    // below.
    if (!mSourceBuffer) {
        NQ_THROW("{} has no uploaded image to copy into texture \"{}\"", mName, destination.GetName());
    }
    const render::TextureDescription& description = destination.GetDescription();
    const int32_t slices = description.isArray ? description.depthOrArraySize : 1;
    // The sums are taken in 64 bits so that x + width cannot overflow.
    if (rect.x < 0 || rect.y < 0 || rect.width < 0 || rect.height < 0 ||
        static_cast<int64_t>(rect.x) + rect.width > description.width ||
        static_cast<int64_t>(rect.y) + rect.height > description.height) {
        NQ_THROW("Rectangle ({}, {}, {} x {}) is outside texture \"{}\" of {} x {}", rect.x, rect.y, rect.width,
                 rect.height, destination.GetName(), description.width, description.height);
    }
    if (arraySlice < 0 || arraySlice >= slices) {
        NQ_THROW("Array slice {} is outside texture \"{}\" of {} slices", arraySlice, destination.GetName(), slices);
    }
    if (srcSize.width <= 0 || srcSize.height <= 0) {
        NQ_THROW("Source image of {} x {} has no pixel to copy", srcSize.width, srcSize.height);
    }
    const int64_t pixelBytes = static_cast<int64_t>(GetChannelsCount(channels)) * GetChannelSize(format);
    const int64_t rowBytes = pixelBytes * srcSize.width;
    if (rowPitch < rowBytes) {
        NQ_THROW("Source row pitch of {} bytes is smaller than a row of {} pixels of {} bytes", rowPitch,
                 srcSize.width, pixelBytes);
    }
    if (ReadsWholeWords(channels, format) && rowPitch % 4 != 0) {
        NQ_THROW("Source row pitch of {} bytes is not a multiple of 4", rowPitch);
    }
    // The last row needs only its pixels, not a full pitch: pitch 4096, 100 rows and 4000-byte
    // rows need 4096 * 99 + 4000 = 409504 bytes.
    const int64_t imageBytes = static_cast<int64_t>(rowPitch) * (srcSize.height - 1) + rowBytes;
    if (imageBytes > mUploadedSize) {
        NQ_THROW("Source image of {} x {} with a row pitch of {} needs {} bytes; {} bytes were uploaded",
                 srcSize.width, srcSize.height, rowPitch, imageBytes, mUploadedSize);
    }
}

}  // namespace nq
