/*
 * Draws the plug-in's output on the GPU and reads it back into the host's image in tiles small
 * enough for the device. DrawTiledToOutput splits the output, calls DrawTile for each tile and
 * copies each finished tile into the host buffer. DrawTile runs the plug-in's Draw and clears the
 * target when Draw records nothing. When the render format differs from the output's, or
 * unpremultiplication is asked for, DrawTile draws into an intermediate target and converts it
 * into the output target with a shader that GetConverter sets up. Render targets, descriptor
 * ranges, converters and the copier live in the device's per-thread resource cache and are reused
 * across tiles and calls.
 */
#include <PluginBase/PluginBaseCommon.h>

#include <PluginBase/Exception.h>
#include <PluginBase/OutputConverter.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/ThreadResourcesCache.h>
#include <PluginBase/RenderTiling.h>
#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>

#include <algorithm>
#include <cstring>

namespace nq {

namespace {

// Maps each channel format to a four-channel format of the same channel width; U16 and I16 share
// the 16-bit unsigned normalized format.
render::Format GetRGBARenderFormat(ChannelFormat format) {
    switch (format) {
    case ChannelFormat::U8: return render::Format::R8G8B8A8Unorm;
    case ChannelFormat::U16:
    case ChannelFormat::I16: return render::Format::R16G16B16A16Unorm;
    case ChannelFormat::F16: return render::Format::R16G16B16A16Float;
    case ChannelFormat::F32: return render::Format::R32G32B32A32Float;
    }
    // Reached only for a value outside the listed enumerators.
    NQ_THROW_IN("GetRGBARenderFormat", kErrInternalStructDamaged,
                "Failed to get a render format for the channel format of {}", static_cast<int32_t>(format));
}

// The thread's target of `format`, replaced when it is smaller than needed.
render::Texture& GetRenderTarget(render::Device& device,
                                 std::unordered_map<render::Format, render::UniquePtr<render::Texture>>& targets,
                                 std::string_view name, render::Format format, int32_t width, int32_t height) {
    // One cached target per format; operator[] adds an empty slot the first time a format is asked
    // for.
    render::UniquePtr<render::Texture>& target = targets[format];
    // A cached target is kept while it is at least as wide and as tall as needed, so the texture
    // returned can be larger than asked. Example: a 512x512 target serves a 400x300 request, a
    // 600x400 request replaces it with a 600x400 one, and a later 512x512 request replaces that
    // again because 400 is under 512.
    if (target && target->GetDescription().width >= width && target->GetDescription().height >= height) {
        return *target;
    }
    // The old texture is freed before the new one is created, so the two never exist at once.
    target.reset();
    render::TextureDescription description;
    description.dimension = render::TextureDimension::Texture2D;
    description.format = format;
    description.width = width;
    description.height = height;
    description.depthOrArraySize = 1;
    description.isArray = false;
    description.mipLevels = 1;
    description.sampleCount = 1;
    description.sampleQuality = 0;
    // Usable both as a render target and for unordered access, starting in the common state.
    description.usage = render::TextureUsage::RenderTargetUnorderedAccess;
    target = device.CreateTexture(name, description, render::HeapType::Default, render::TextureState::Common);
    return *target;
}

render::DescriptorRange& GetRenderTargetRange(render::Device& device, render::UniquePtr<render::DescriptorRange>& range) {
    // A single descriptor is taken once from the current thread's render-target heap and kept in
    // the caller's cache slot, so each slot keeps naming one descriptor that later views
    // overwrite.
    if (!range) {
        range = device.GetCurrentThreadContext().GetDescriptorHeap(render::DescriptorHeapType::RenderTarget).GetDescriptorRange(1);
    }
    return *range;
}

void Transition(render::CommandList& list, std::initializer_list<std::pair<render::Texture*, render::TextureState>> moves) {
    // The barriers are recorded through a copy encoder, in the order given.
    auto encoder = list.CreateCopyCommandEncoder();
    for (const auto& [texture, state] : moves) {
        encoder->TextureTransitionBarrier(*texture, state);
    }
    encoder->EndEncoding();
}

}  // namespace

render::Format PluginBaseCommon::GetRenderFormat(PixelChannels channels, ChannelFormat format, int tileSize) {
    return GetRGBARenderFormat(format);
}

OutputConverter& PluginBaseCommon::GetConverter(render::Device& device, render::ThreadResourcesCache& cache,
                                                bool unpremultiply) {
    // Each thread has two converters, one for each value of unpremultiply; every member below is
    // built only while it is still missing, so later calls reuse them.
    OutputConverter& converter = cache.GetOrCreate<OutputConverter>(
        unpremultiply ? "OutputConverterUnmultiply" : "OutputConverterNone",
        [] { return std::make_unique<OutputConverter>(); });
    const char* kind = unpremultiply ? "Unmultiply" : "None";
    if (!converter.mShaderLibrary) {
        // The shader library is named Convert followed by the kind: ConvertUnmultiply or
        // ConvertNone.
        converter.mShaderLibrary = device.CreateShaderLibraryFromEmbeddedData(std::string("Convert") + kind, {});
    }
    if (!converter.mVertexShader) {
        converter.mVertexShader = converter.mShaderLibrary->GetShader(render::ShaderType::Vertex);
    }
    if (!converter.mPixelShader) {
        converter.mPixelShader = converter.mShaderLibrary->GetShader(render::ShaderType::Pixel);
    }
    if (!converter.mTextureRange) {
        converter.mTextureRange = device.GetCurrentThreadContext()
                                      .GetDescriptorHeap(render::DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess)
                                      .GetDescriptorRange(1);
    }
    if (!converter.mRootSignature) {
        // Slot 0 is the constant buffer and slot 1 the one-texture table at register 1; DrawTile
        // binds them in those same slots.
        auto rootSignature = device.CreateRootSignature(kind);
        rootSignature->AddConstantBufferView(0, render::ShaderVisibility::All);
        render::DescriptorRangeDescription range;
        range.type = render::DescriptorRangeType::ShaderResourceTexture;
        range.count = 1;
        range.baseRegister = 1;
        rootSignature->AddDescriptorTable({range}, render::ShaderVisibility::Pixel);
        converter.mRootSignature = std::move(rootSignature);
    }
    if (!converter.mConstants) {
        // 256 bytes in an upload heap, of which DrawTile writes two floats on each conversion.
        converter.mConstants = device.CreateBuffer("CoverterConstants", 256, render::HeapType::Upload,
                                                   {render::BufferUsage::Uniform}, render::BufferState::GenericRead,
                                                   render::BufferFlags::None);
    }
    if (!converter.mPipeline) {
        render::GraphicsPipelineStateDescription pipeline;
        pipeline.mRootSignature = converter.mRootSignature.get();
        pipeline.mVertexShader = converter.mVertexShader.get();
        pipeline.mPixelShader = converter.mPixelShader.get();
        pipeline.cullMode = render::CullMode::None;
        pipeline.frontFace = render::FrontFace::Clockwise;
        pipeline.depthEnable = false;
        pipeline.depthWriteEnable = false;
        pipeline.depthFunc = render::ComparisonFunc::None;
        // Drawn as a four-vertex triangle strip, without depth testing or culling.
        pipeline.primitiveTopology = render::PrimitiveTopology::TriangleStrip;
        render::RenderPassDescription pass;
        pass.colorAttachmentCount = 1;
        pass.sampleCount = 1;
        pass.sampleQuality = 0;
        // Keyed by output format: DrawTile fetches the render pass and pipeline state for the
        // output texture's format.
        converter.mPipeline = std::make_unique<GraphicsPipelineByFormat>(device, kind, pipeline, pass);
    }
    return converter;
}

render::UniquePtr<render::CommandList> PluginBaseCommon::DrawTile(render::Device& device, DrawContext& context,
                                                                  render::Texture& outputTarget,
                                                                  render::Format renderFormat, bool unpremultiply) {
    render::ThreadResourcesCache& cache = device.GetThreadResourcesCache();
    render::ThreadContext& threadContext = device.GetCurrentThreadContext();
    const render::TextureDescription& output = outputTarget.GetDescription();
    // Example: if renderFormat equals the output target's format and unpremultiply is false, Draw
    // writes straight into the output target; otherwise it draws into an intermediate target of
    // renderFormat, as large as the output target, which is converted afterwards.
    const bool convert = renderFormat != output.format || unpremultiply;
    render::Texture& drawTarget =
        convert ? GetRenderTarget(device, cache.mPluginRenderTargets, "PluginBasePluginRenderTarget", renderFormat,
                                  output.width, output.height)
                : outputTarget;

    render::UniquePtr<render::CommandList> list;
    // Draw may create the command list; when it leaves it null, a list that only clears drawTarget
    // is recorded instead.
    Draw(list, device, context, drawTarget);
    if (!list) {
        // Nothing drawn: the tile is cleared.
        list = threadContext.mCommandQueue->CreateCommandList("DefaultMainDraw");
        list->SetDescriptorHeaps(
            threadContext.GetDescriptorHeap(render::DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess),
            &threadContext.GetDescriptorHeap(render::DescriptorHeapType::Sampler));
        // The clear path uses its own cached descriptor, separate from the conversion's, so the
        // two views never share a slot.
        render::DescriptorRange& range = GetRenderTargetRange(device, cache.mPluginRenderTargetRange);
        device.CreateRenderTargetView(range, 0, drawTarget);
        render::GraphicsCommandEncoderDescription description;
        description.mRenderPass = &cache.GetClearRenderPass(device, drawTarget.GetDescription().format);
        description.width = static_cast<uint32_t>(drawTarget.GetDescription().width);
        description.height = static_cast<uint32_t>(drawTarget.GetDescription().height);
        description.mColorAttachments = &range;
        // An encoder opened and ended at once runs just the clearing render pass.
        list->CreateGraphicsCommandEncoder(description)->EndEncoding();
    }
    if (!convert) {
        return list;
    }

    // Before the conversion, the output becomes a render target and the drawn texture a shader
    // resource for the pixel shader to read.
    Transition(*list, {{&outputTarget, render::TextureState::RenderTarget},
                       {&drawTarget, render::TextureState::ShaderResource}});
    render::DescriptorRange& targetRange = GetRenderTargetRange(device, cache.mConversionRenderTargetRange);
    device.CreateRenderTargetView(targetRange, 0, outputTarget);
    OutputConverter& converter = GetConverter(device, cache, unpremultiply);

    render::GraphicsCommandEncoderDescription description;
    description.mRenderPass = converter.mPipeline->GetRenderPass(output.format);
    description.width = static_cast<uint32_t>(output.width);
    description.height = static_cast<uint32_t>(output.height);
    description.mColorAttachments = &targetRange;
    auto encoder = list->CreateGraphicsCommandEncoder(description);
    // The viewport covers the tile's output size from the context, while the scissor spans the
    // whole output target.
    const float width = static_cast<float>(context.mOutputInfo.mOutputWidth);
    const float height = static_cast<float>(context.mOutputInfo.mOutputHeight);
    encoder->SetViewport({0.0f, 0.0f, width, height, 0.0f, 1.0f});
    encoder->SetScissorRect({0, 0, output.width, output.height});
    encoder->SetRootSignature(*converter.mRootSignature);
    encoder->SetPipelineState(*converter.mPipeline->GetPipelineState(output.format));
    // The two floats go into the constant buffer bound at slot 0.
    const float constants[2] = {width, height};
    std::memcpy(converter.mConstants->Map(0, 0), constants, sizeof(constants));
    converter.mConstants->Unmap();
    encoder->SetRootConstantBufferView(0, *converter.mConstants, 0);
    device.CreateTextureView(*converter.mTextureRange, 0, drawTarget);
    encoder->SetRootDescriptorTable(1, *converter.mTextureRange, 0);
    // Four vertices, matching the triangle-strip pipeline; no vertex buffer is bound here.
    encoder->Draw(0, 4);
    encoder->EndEncoding();
    // The encoder is ended and released before the final barrier is recorded on the same list.
    encoder.reset();
    // Leaves the output in the render-target state, which DrawTiledToOutput passes to the copier
    // as the texture's current state.
    Transition(*list, {{&outputTarget, render::TextureState::RenderTarget}});
    return list;
}

void PluginBaseCommon::DrawTiledToOutput(render::Device& device, DrawContext& context, const ImageInfo& output) {
    const bool msaa = context.mMSAA;
    const bool unpremultiply = output.mPreMultiplication == PreMultiplication::UnPreMultiplied;
    const render::Format rgbaFormat = GetRGBARenderFormat(output.mChannelFormat);
    const int32_t width = context.mOutputInfo.mOutputWidth;
    const int32_t height = context.mOutputInfo.mOutputHeight;
    // Bytes per pixel of the host image; for example, four channels of four bytes each give 16.
    const int32_t bpp = GetChannelsCount(output.mPixelChannels) * GetChannelSize(output.mChannelFormat);
    // Tile sizes follow from the device's maximum texture and buffer sizes and from the pixel
    // size, and may depend on MSAA.
    const OutputTiling tiling =
        ComputeOutputTiling(width, height, device.GetMaxTextureSize(), device.GetMaxBufferSize(), bpp, msaa);
    // A zero tile count in either direction means an empty output, so nothing is drawn or copied.
    if (tiling.tilesX == 0 || tiling.tilesY == 0) {
        return;  // an empty output has nothing to draw
    }
    // The render format is chosen once for all tiles, from the larger tile side.
    const render::Format renderFormat = GetRenderFormat(output.mPixelChannels, output.mChannelFormat,
                                                        std::max(tiling.tileWidth, tiling.tileHeight));

    render::ThreadResourcesCache& cache = device.GetThreadResourcesCache();
    // One output target, sized by the tiling, is reused by every tile.
    render::Texture& outputTarget = GetRenderTarget(device, cache.mOutputRenderTargets, "PluginBaseOutputRenderTarget",
                                                    rgbaFormat, tiling.targetWidth, tiling.targetHeight);
    CopyFromTextureToBuffer& copier = cache.GetOrCreate<CopyFromTextureToBuffer>(
        "CopyUtil", [&] { return std::make_unique<CopyFromTextureToBuffer>(device, "CopyUtil"); });
    render::CommandQueue& queue = *device.GetCurrentThreadContext().mCommandQueue;

    // Tiles go column by column: i picks the column and j the row.
    for (int32_t i = 0; i < tiling.tilesX; ++i) {
        for (int32_t j = 0; j < tiling.tilesY; ++j) {
            // Only the last column and the last row take the remainder. Example: width 1000 with
            // tileWidth 400 gives three columns of 400, 400 and 200 pixels.
            const int32_t w = i == tiling.tilesX - 1 ? width - i * tiling.tileWidth : tiling.tileWidth;
            const int32_t h = j == tiling.tilesY - 1 ? height - j * tiling.tileHeight : tiling.tileHeight;
            // Each tile draws with a copy of the context whose output info describes just that
            // tile.
            DrawContext tileContext = context;
            tileContext.mOutputInfo = GetTileOutputInfo(context.mOutputInfo, tiling, i, j, msaa);
            render::UniquePtr<render::CommandList> list =
                DrawTile(device, tileContext, outputTarget, renderFormat, unpremultiply);

            render::SubresourceFootprint footprint;
            footprint.width = w;
            footprint.height = h;
            footprint.depth = 1;
            // The readback rows are tightly packed at w * bpp bytes each, unlike the host image,
            // whose rows are mRowBytes apart.
            footprint.rowPitch = w * bpp;
            footprint.totalBytes = h * w * bpp;
            copier.PrepareBuffers(footprint);
            // Copies the tile's w by h pixels from the output target's origin, converting them to
            // the host's channels, format and color space.
            copier.Copy(*list, footprint, output.mPixelChannels, output.mChannelFormat, output.mColorSpace, msaa,
                        {0, 0}, {w, h}, outputTarget, {0, 0}, true, render::TextureState::RenderTarget);
            copier.CopyToReadback(*list);
            {
                // The wait finishes before the read, so the readback buffer holds this tile and
                // the shared targets are free for the next one.
                auto completion = queue.Execute(*list);
                completion->Wait();
            }
            list.reset();
            // Tile (i, j) starts j * tileHeight rows and i * tileWidth pixels into the host image,
            // and the multiplications by mRowBytes and bpp are done in 64 bits. Example: with
            // tileWidth 400, tileHeight 300, bpp 16 and mRowBytes 16000, tile (1, 2) starts at
            // 16000 * 600 + 400 * 16 = 9606400 bytes.
            auto* destination = static_cast<uint8_t*>(output.mData) +
                                int64_t(output.mRowBytes) * (j * tiling.tileHeight) +
                                int64_t(i * tiling.tileWidth) * bpp;
            // Writes the tile's rows into the host image, using mRowBytes as the host row stride.
            copier.ReadRows(footprint, destination, output.mRowBytes);
        }
    }
}

}  // namespace nq
