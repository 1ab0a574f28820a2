// The Direct3D 12 backend on a real Direct3D 12: Wine's (over Vulkan on the
// software device, under Xvfb). Everything but shaders runs: the adapter
// and device the render chooses, resources on each heap, bytes through the
// copy encoder, completion events, root signatures serialised by the
// runtime, and the refusal of shader code that is not DXIL.

#include "ExpectThrow.h"
#include "VulkanTestHelpers.h"

#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/RenderDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/Texture.h>

#include <gtest/gtest.h>

#include <windows.h>
#include <d3d12.h>
#include <dxgi1_6.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace nq::render;
using namespace vktest;
using Microsoft::WRL::ComPtr;

// Asks for the size first; with -1 the count includes the terminating zero, so the string gets one
// char less and the second call writes the zero into the string's own terminator. For example,
// L"GPU" gives a size of 4 and a 3-char string. A size of 0 (failure) or 1 (empty text) yields an
// empty string without a second call.
std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) {
        WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    }
    return result;
}

// Each test makes its own DX12 render and takes a device from it; TearDown clears the device
// pointer before destroying the render that owns the device.
class Direct3D12Test : public ::testing::Test {
protected:
    void SetUp() override {
        mRender = Render::Create(kRenderTypeDX12, 0, 0);
        // The cast yields null if the device is not a DeviceDX12, and the assert turns that into a
        // failed set-up.
        mDevice = dynamic_cast<DeviceDX12*>(&mRender->GetAnyDevice());
        ASSERT_NE(mDevice, nullptr);
    }
    void TearDown() override {
        mDevice = nullptr;
        mRender.reset();
    }

    DeviceDX12& Device() { return *mDevice; }

    UniquePtr<Render> mRender;
    DeviceDX12* mDevice = nullptr;
};

TEST_F(Direct3D12Test, TheDeviceIsOnTheFirstHardwareAdapterThatMakesOne) {
    // The adapters in the high-performance order, asked of DXGI here.
    ComPtr<IDXGIFactory6> factory;
    ASSERT_HRESULT_SUCCEEDED(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory)));
    std::string expected;
    // Walks the adapters until DXGI returns anything but S_OK, which marks the end of the list.
    for (UINT index = 0;; ++index) {
        ComPtr<IDXGIAdapter1> adapter;
        if (factory->EnumAdapterByGpuPreference(index, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_PPV_ARGS(&adapter)) !=
            S_OK) {
            break;
        }
        DXGI_ADAPTER_DESC1 description{};
        ASSERT_HRESULT_SUCCEEDED(adapter->GetDesc1(&description));
        std::printf("adapter %u: %s, flags 0x%x\n", index, Utf8(description.Description).c_str(),
                    static_cast<unsigned>(description.Flags));
        // Picks the first adapter in high-performance order that has no software flag and can make
        // a device at feature level 11_0. The null output pointer makes D3D12CreateDevice only
        // test whether a device could be made.
        if (expected.empty() && (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) == 0 &&
            SUCCEEDED(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), nullptr))) {
            expected = Utf8(description.Description);
        }
    }
    // Without such an adapter the test stops here rather than comparing the device name with an
    // empty string.
    ASSERT_FALSE(expected.empty()) << "no hardware adapter makes a Direct3D 12 device";
    EXPECT_EQ(Device().GetName(), expected);
    std::printf("The render's device: %s\n", Device().GetDescription().c_str());

    // The highest root-signature version the device reports, and the one the
    // backend serialises for.
    D3D12_FEATURE_DATA_ROOT_SIGNATURE rootSignature{D3D_ROOT_SIGNATURE_VERSION_1_1};
    // HighestVersion is set to 1.1 first because the query takes it as the highest version the
    // caller knows. The device answers with the highest it supports up to that. A failed query is
    // read as 1.0 only.
    if (FAILED(Device().GetNativeDevice()->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &rootSignature,
                                                              sizeof(rootSignature)))) {
        rootSignature.HighestVersion = D3D_ROOT_SIGNATURE_VERSION_1_0;
    }
    EXPECT_EQ(Device().GetRootSignatureVersion(), rootSignature.HighestVersion);
    std::printf("root signature version 0x%x\n", static_cast<unsigned>(rootSignature.HighestVersion));
}

TEST_F(Direct3D12Test, BufferBytesRoundTripThroughEveryHeap) {
    auto queue = Device().CreateCommandQueue("copies");
    const std::vector<uint8_t> bytes = Pattern(4096 + 12, 1);
    auto upload = MakeUpload(Device(), bytes);
    // A default-heap buffer, which the CPU cannot map, so the bytes reach the read-back buffer
    // only through the GPU: upload to gpu, then gpu to readback.
    auto gpu = Device().CreateBuffer("gpu", bytes.size(), HeapType::Default, {BufferUsage::Storage},
                                     BufferState::Common, BufferFlags::AllowUnorderedAccess);
    auto readback = MakeReadback(Device(), bytes.size());
    auto regionReadback = MakeReadback(Device(), 64, "region");
    SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) {
        // gpu starts in Common, moves to CopyDest to receive the bytes, then to CopySource to be
        // read; the upload and read-back buffers stay in the states they were made in.
        encoder.BufferTransitionBarrier(*gpu, BufferState::CopyDest, PipelineStage::TopOfPipe, PipelineStage::Transfer);
        encoder.CopyBuffer(*gpu, *upload);
        encoder.BufferTransitionBarrier(*gpu, BufferState::CopySource, PipelineStage::Transfer, PipelineStage::Transfer);
        BeginReadback(encoder, *readback);
        BeginReadback(encoder, *regionReadback);
        encoder.CopyBuffer(*readback, *gpu);
        // Copies 50 bytes from offset 100 of gpu to offset 8 of the 64-byte buffer. So region
        // bytes 8..57 are compared with source bytes 100..149, and the rest of the region is not
        // checked.
        encoder.CopyBufferRegion(*regionReadback, 8, *gpu, 100, 50);
        EndReadback(encoder, *readback);
        EndReadback(encoder, *regionReadback);
    });
    EXPECT_EQ(Read(*readback), bytes);
    const std::vector<uint8_t> region = Read(*regionReadback);
    EXPECT_TRUE(std::equal(bytes.begin() + 100, bytes.begin() + 150, region.begin() + 8));
}

// Sets CopySource usage only; a caller that needs another usage overwrites it, as the descriptor
// test does for its render target.
TextureDescription Texture2D(Format format, int32_t width, int32_t height, int32_t mips) {
    TextureDescription description;
    description.dimension = TextureDimension::Texture2D;
    description.format = format;
    description.width = width;
    description.height = height;
    description.mipLevels = mips;
    description.usage = TextureUsage::CopySource;
    return description;
}

// The layout the runtime gives a copy of the subresource.
SubresourceFootprint RuntimeFootprint(ID3D12Device* device, Texture& texture, uint32_t subresource) {
    // Builds the runtime's own description of the texture, so GetCopyableFootprints computes the
    // layout without the backend's footprint code.
    D3D12_RESOURCE_DESC description{};
    description.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    const TextureDescription& ours = texture.GetDescription();
    description.Width = static_cast<UINT64>(ours.width);
    description.Height = static_cast<UINT>(ours.height);
    description.DepthOrArraySize = 1;
    description.MipLevels = static_cast<UINT16>(ours.mipLevels);
    description.SampleDesc.Count = 1;
    description.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    // Only the five formats the test uses are mapped; any other format records a failure and
    // leaves Format unknown.
    switch (ours.format) {
    case Format::R8G8B8A8Unorm: description.Format = DXGI_FORMAT_R8G8B8A8_UNORM; break;
    case Format::R16G16B16A16Float: description.Format = DXGI_FORMAT_R16G16B16A16_FLOAT; break;
    case Format::R16G16B16A16Unorm: description.Format = DXGI_FORMAT_R16G16B16A16_UNORM; break;
    case Format::R32G32B32A32Float: description.Format = DXGI_FORMAT_R32G32B32A32_FLOAT; break;
    case Format::R32Float: description.Format = DXGI_FORMAT_R32_FLOAT; break;
    default: ADD_FAILURE() << "no DXGI format in this test for " << static_cast<int>(ours.format);
    }
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT layout{};
    UINT rows = 0;
    UINT64 rowBytes = 0;
    UINT64 total = 0;
    // Asks for one subresource at offset 0; `total` is that subresource's size, including the row
    // padding.
    device->GetCopyableFootprints(&description, subresource, 1, 0, &layout, &rows, &rowBytes, &total);
    // Depth and row pitch come from the placed footprint; the row count and unpadded row size the
    // call also fills are not used.
    return {static_cast<int32_t>(layout.Footprint.Width), static_cast<int32_t>(layout.Footprint.Height),
            static_cast<int32_t>(layout.Footprint.Depth), static_cast<int32_t>(layout.Footprint.RowPitch),
            static_cast<int32_t>(total)};
}

TEST_F(Direct3D12Test, TexturesOfTheRendersFormatsRoundTrip) {
    struct Case {
        Format format;
        int32_t bytesPerPixel;
    };
    const Case cases[] = {
        {Format::R8G8B8A8Unorm, 4},
        {Format::R16G16B16A16Float, 8},
        {Format::R16G16B16A16Unorm, 8},
        {Format::R32G32B32A32Float, 16},
        {Format::R32Float, 4},
    };
    auto queue = Device().CreateCommandQueue("copies");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // 37 pixels: rows that need padding to the copy pitch.
        auto texture = Device().CreateTexture("texture", Texture2D(c.format, 37, 5, 2), HeapType::Default,
                                              TextureState::CopyDest);
        // Both mips are compared; mip 1 is 18 x 2, since 37 and 5 are halved and rounded down, and
        // it has its own pitch.
        for (int32_t mip = 0; mip < 2; ++mip) {
            const SubresourceFootprint footprint = texture->GetSubresourceFootprint({mip, 0});
            const SubresourceFootprint runtime = RuntimeFootprint(Device().GetNativeDevice(), *texture, static_cast<uint32_t>(mip));
            EXPECT_EQ(footprint.width, runtime.width);
            EXPECT_EQ(footprint.height, runtime.height);
            // The pitch is where padding shows. For example, 37 pixels of R8G8B8A8Unorm fill 148
            // bytes but pad to 256, and of R32G32B32A32Float fill 592 bytes and pad to 768.
            EXPECT_EQ(footprint.rowPitch, runtime.rowPitch);
            EXPECT_EQ(footprint.totalBytes, runtime.totalBytes);
        }
        const SubresourceFootprint footprint = texture->GetSubresourceFootprint({0, 0});
        // Fills the whole mip-0 footprint, padding included, so the upload is laid out exactly as
        // the buffer-to-texture copy reads it.
        const std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(footprint.totalBytes), 7);
        auto upload = MakeUpload(Device(), bytes);
        auto readback = MakeReadback(Device(), bytes.size());
        SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) {
            encoder.CopyToTextureFromBuffer(*texture, {0, 0}, *upload, 0);
            encoder.TextureTransitionBarrier(*texture, TextureState::CopySource);
            BeginReadback(encoder, *readback);
            encoder.CopyToBufferFromTexture(*readback, 0, *texture, {0, 0});
            EndReadback(encoder, *readback);
        });
        const std::vector<uint8_t> back = Read(*readback);
        // Only the first width * bytesPerPixel bytes of each row are pixels; the padding after
        // them is not carried through the texture, so the comparison leaves it out. For
        // R8G8B8A8Unorm that is 148 of every 256 bytes.
        const size_t rowBytes = static_cast<size_t>(footprint.width * c.bytesPerPixel);
        for (int32_t y = 0; y < footprint.height; ++y) {
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(footprint.rowPitch);
            EXPECT_TRUE(std::equal(bytes.begin() + row, bytes.begin() + row + rowBytes, back.begin() + row))
                << "row " << y;
        }
    }
}

TEST_F(Direct3D12Test, CopyTextureCopiesTheSourceMip) {
    auto queue = Device().CreateCommandQueue("copies");
    auto source = Device().CreateTexture("source", Texture2D(Format::R8G8B8A8Unorm, 128, 16, 2), HeapType::Default,
                                         TextureState::CopyDest);
    auto destination = Device().CreateTexture("destination", Texture2D(Format::R8G8B8A8Unorm, 64, 8, 1),
                                              HeapType::Default, TextureState::CopyDest);
    // 64 pixels of 4 bytes: rows of exactly the copy pitch.
    const std::vector<uint8_t> bytes = Pattern(64 * 8 * 4, 5);
    auto upload = MakeUpload(Device(), bytes);
    auto readback = MakeReadback(Device(), bytes.size());
    SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) {
        // Mip 1 of the 128 x 16 source is 64 x 8, the destination's size, so the upload fills it
        // and the copy into the destination's mip 0 carries every byte.
        encoder.CopyToTextureFromBuffer(*source, {1, 0}, *upload, 0);
        encoder.TextureTransitionBarrier(*source, TextureState::CopySource);
        encoder.CopyTexture(*destination, {0, 0}, *source, {1, 0});
        encoder.TextureTransitionBarrier(*destination, TextureState::CopySource);
        BeginReadback(encoder, *readback);
        encoder.CopyToBufferFromTexture(*readback, 0, *destination, {0, 0});
        EndReadback(encoder, *readback);
    });
    EXPECT_EQ(Read(*readback), bytes);
}

// Nothing holds the GPU back here, so the earlier events may already be done before the first
// Wait; the test checks that waiting on the last one implies the others are complete.
TEST_F(Direct3D12Test, CompletionEventsWaitedOutOfOrder) {
    auto queue = Device().CreateCommandQueue("copies");
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<UniquePtr<Buffer>> uploads;
    std::vector<UniquePtr<Buffer>> readbacks;
    std::vector<UniquePtr<CommandList>> lists;
    std::vector<UniquePtr<CommandQueueCompletionEvent>> events;
    for (uint32_t i = 0; i < 3; ++i) {
        // Sizes of 1024, 2048 and 3072 bytes, with a different seed each, so one buffer's bytes
        // cannot pass for another's.
        bytes.push_back(Pattern(1024 * (i + 1), 20 + i));
        uploads.push_back(MakeUpload(Device(), bytes.back()));
        readbacks.push_back(MakeReadback(Device(), bytes.back().size()));
        lists.push_back(queue->CreateCommandList("list"));
        {
            auto encoder = lists.back()->CreateCopyCommandEncoder();
            BeginReadback(*encoder, *readbacks.back());
            encoder->CopyBuffer(*readbacks.back(), *uploads.back());
            EndReadback(*encoder, *readbacks.back());
            encoder->EndEncoding();
        }
        events.push_back(queue->Execute(*lists.back()));
    }
    events[2]->Wait();
    EXPECT_TRUE(events[2]->IsComplete());
    // A later submission done means the earlier ones on the queue are too.
    EXPECT_TRUE(events[0]->IsComplete());
    EXPECT_TRUE(events[1]->IsComplete());
    events[0]->Wait();
    events[1]->Wait();
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Read(*readbacks[i]), bytes[i]) << i;
    }
}

// A root signature of each parameter kind, serialised by the runtime for
// both versions and read back by its deserialiser.
TEST_F(Direct3D12Test, RootSignaturesSerialisedByTheRuntimeInBothVersions) {
    // Both versions are built with the same calls; only the 1.0 result is inspected parameter by
    // parameter.
    for (const D3D_ROOT_SIGNATURE_VERSION version : {D3D_ROOT_SIGNATURE_VERSION_1_1, D3D_ROOT_SIGNATURE_VERSION_1_0}) {
        SCOPED_TRACE(static_cast<int>(version));
        RootSignatureDX12 signature(Device().GetNativeDevice(), "signature", version);
        // Three parameters: a table whose first range holds two texture descriptors and whose
        // second holds one UAV buffer, a root CBV, and a root UAV at register 1.
        signature.AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 2, 0, {}},
                                      {DescriptorRangeType::UnorderedAccessBuffer, 1, 0, {}}},
                                     ShaderVisibility::All);
        signature.AddConstantBufferView(0, ShaderVisibility::All);
        signature.AddUnorderedAccessBufferView(1, ShaderVisibility::All);
        EXPECT_NE(signature.CompileAndGet(), nullptr);

        // The parameters are always passed as a 1.1 description, yet the blob is expected in
        // `version`, so for 1.0 the serialiser must convert them to the 1.0 form.
        D3D12_VERSIONED_ROOT_SIGNATURE_DESC description{};
        description.Version = D3D_ROOT_SIGNATURE_VERSION_1_1;
        description.Desc_1_1.NumParameters = static_cast<UINT>(signature.GetParameters().size());
        description.Desc_1_1.pParameters = signature.GetParameters().data();
        ComPtr<ID3DBlob> blob;
        ComPtr<ID3DBlob> error;
        ASSERT_HRESULT_SUCCEEDED(SerializeVersionedRootSignatureDX12(description, version, &blob, &error));
        ComPtr<ID3D12VersionedRootSignatureDeserializer> deserializer;
        ASSERT_HRESULT_SUCCEEDED(D3D12CreateVersionedRootSignatureDeserializer(
            blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&deserializer)));
        // The unconverted description keeps the version the blob was written in, which is why its
        // Version is compared with the version asked for.
        const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* read = deserializer->GetUnconvertedRootSignatureDesc();
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Version, version);
        // Desc_1_0 and Desc_1_1 share a union, so the count is read through the member for the
        // blob's version.
        const UINT parameters = version == D3D_ROOT_SIGNATURE_VERSION_1_1 ? read->Desc_1_1.NumParameters
                                                                          : read->Desc_1_0.NumParameters;
        ASSERT_EQ(parameters, 3u);
        if (version == D3D_ROOT_SIGNATURE_VERSION_1_0) {
            const D3D12_ROOT_PARAMETER& table = read->Desc_1_0.pParameters[0];
            ASSERT_EQ(table.ParameterType, D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE);
            ASSERT_EQ(table.DescriptorTable.NumDescriptorRanges, 2u);
            EXPECT_EQ(table.DescriptorTable.pDescriptorRanges[0].NumDescriptors, 2u);
            // The second range's type shows that the UAV range survived the conversion to 1.0.
            EXPECT_EQ(table.DescriptorTable.pDescriptorRanges[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_UAV);
            EXPECT_EQ(read->Desc_1_0.pParameters[1].ParameterType, D3D12_ROOT_PARAMETER_TYPE_CBV);
            EXPECT_EQ(read->Desc_1_0.pParameters[2].ParameterType, D3D12_ROOT_PARAMETER_TYPE_UAV);
            EXPECT_EQ(read->Desc_1_0.pParameters[2].Descriptor.ShaderRegister, 1u);
        }
    }
}

TEST_F(Direct3D12Test, DescriptorRangesHandOutTheHeapsOwnHandles) {
    struct Case {
        DescriptorHeapType type;
        D3D12_DESCRIPTOR_HEAP_TYPE native;
        bool shaderVisible;
    };
    // Only the CBV/SRV/UAV heap is expected to be shader-visible: Direct3D 12 allows that flag
    // only on CBV/SRV/UAV and sampler heaps, never on render-target heaps.
    const Case cases[] = {
        {DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, true},
        {DescriptorHeapType::RenderTarget, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, false},
    };
    auto buffer = Device().CreateBuffer("buffer", 1024, HeapType::Default, {BufferUsage::Storage},
                                        BufferState::Common, BufferFlags::AllowUnorderedAccess);
    TextureDescription targetDescription = Texture2D(Format::R8G8B8A8Unorm, 16, 16, 1);
    targetDescription.usage = TextureUsage::RenderTarget;
    auto target = Device().CreateTexture("target", targetDescription, HeapType::Default, TextureState::RenderTarget);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto heap = Device().CreateDescriptorHeap("heap", c.type, 16);
        auto* heapDX12 = dynamic_cast<DescriptorHeapDX12*>(heap.get());
        ASSERT_NE(heapDX12, nullptr);
        ID3D12DescriptorHeap* native = heapDX12->GetNativeHeap();
        const D3D12_DESCRIPTOR_HEAP_DESC description = native->GetDesc();
        EXPECT_EQ(description.Type, c.native);
        EXPECT_EQ(description.NumDescriptors, 16u);
        EXPECT_EQ((description.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE) != 0, c.shaderVisible);
        // Handles step by the device's increment for the heap type, so descriptor i of a range
        // starting at s lies at start + (s + i) * increment.
        const UINT increment = Device().GetNativeDevice()->GetDescriptorHandleIncrementSize(c.native);
        const D3D12_CPU_DESCRIPTOR_HANDLE start = native->GetCPUDescriptorHandleForHeapStart();

        // Ranges of 4 and 8 out of 16 leave 4 free, so the later request for 8 must fail.
        auto first = heap->GetDescriptorRange(4);
        auto second = heap->GetDescriptorRange(8);
        for (DescriptorRange* range : {first.get(), second.get()}) {
            const auto& rangeDX12 = dynamic_cast<const DescriptorRangeDX12&>(*range);
            for (int32_t i = 0; i < rangeDX12.GetCount(); ++i) {
                EXPECT_EQ(rangeDX12.GetCPUDescriptorHandle(i).ptr,
                          start.ptr + static_cast<SIZE_T>(rangeDX12.GetStart() + i) * increment);
            }
        }
        // The two ranges must not share a start, or their handles would overlap.
        EXPECT_NE(dynamic_cast<DescriptorRangeDX12&>(*first).GetStart(),
                  dynamic_cast<DescriptorRangeDX12&>(*second).GetStart());
        EXPECT_TRUE(nq::test::Throws([&] { heap->GetDescriptorRange(8); }, "Failed to get range of size 8"));
        if (c.type == DescriptorHeapType::RenderTarget) {
            // A render-target heap only takes render-target views, so slot 0 gets the 16 x 16
            // target.
            Device().CreateRenderTargetView(*first, 0, *target);
        } else {
            // Fills slots 0 to 3 of the 4-descriptor range with one view of each kind; the test
            // only requires that none of the calls throws.
            Device().CreateConstantBufferView(*first, 0, *buffer, 0, 256);
            Device().CreateShaderResourceBufferView(*first, 1, *buffer, 0, 256, 0);
            Device().CreateUnorderedAccessBufferView(*first, 2, *buffer, 0, 64, 16);
            Device().CreateTextureView(*first, 3, *target);
        }
    }
}

TEST_F(Direct3D12Test, ShaderCodeThatIsNotDxilIsRefusedNamingItsFormat) {
    // The first words of a SPIR-V module, as the build's shader table holds.
    const uint32_t spirv[] = {0x07230203, 0x00010300, 0, 16, 0};
    EmbeddedShaderData variant;
    variant.mStages[2] = {"CSMain", sizeof(spirv), spirv};
    // Constructing the library from SPIR-V words does not throw, since it happens outside the
    // Throws check; the refusal, naming "Wires", comes from GetShader.
    auto library = std::make_unique<ShaderLibraryFromEmbeddedDataDX12>("Wires", variant);
    EXPECT_TRUE(nq::test::Throws(
        [&] { library->GetShader(ShaderType::Compute); },
        "Shader \"Wires\" cannot run on Direct3D 12: the embedded code of its compute stage is SPIR-V (this build "
        "was made without a DXIL compiler), not DXIL"));
}

}  // namespace
