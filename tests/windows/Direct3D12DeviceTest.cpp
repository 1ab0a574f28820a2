// The Direct3D 12 device on Wine's Direct3D 12: the adapter the render
// chooses and the answers of its feature probes, resources on each heap in
// their starting states and the runtime's refusals, descriptor heaps and the
// views written into them, root signatures serialised by the runtime, and
// the refusal of shader code that is not DXIL.

#include "Direct3D12Fixture.h"
#include "ExpectThrow.h"

#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>
#include <PluginBase/Render/Sampler.h>

#include <d3d12.h>
#include <d3d12sdklayers.h>
#include <dxgi1_6.h>
#include <wrl/client.h>

#include <cstdio>
#include <limits>

namespace {

using namespace d3d12test;
using Microsoft::WRL::ComPtr;
using nq::test::Throws;

// Adds nothing to Direct3D12Fixture. Each test below reaches the backend through its Device(),
// Native(), mRender and mDevice, which the debug-layer test replaces for its own run.
class Direct3D12DeviceTest : public Direct3D12Fixture {};

// Lists the adapters itself and takes the first usable hardware one as the adapter the backend
// must have chosen. It then repeats each feature probe on the same native device, so the values
// the backend kept are checked against whatever this machine answers rather than against fixed
// numbers.
TEST_F(Direct3D12DeviceTest, TheDeviceIsOnTheFirstHardwareAdapterAndKeepsItsProbesAnswers) {
    // The adapters in the high-performance order, asked of DXGI here.
    ComPtr<IDXGIFactory6> factory;
    ASSERT_HRESULT_SUCCEEDED(CreateDXGIFactory2(0, IID_PPV_ARGS(&factory)));
    std::string expected;
    // No upper bound: the loop stops at the first index where EnumAdapterByGpuPreference gives
    // anything but S_OK, which is how enumeration reports that it has run past the last adapter.
    for (UINT index = 0;; ++index) {
        ComPtr<IDXGIAdapter1> adapter;
        if (factory->EnumAdapterByGpuPreference(index, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, IID_PPV_ARGS(&adapter)) !=
            S_OK) {
            break;
        }
        DXGI_ADAPTER_DESC1 description{};
        ASSERT_HRESULT_SUCCEEDED(adapter->GetDesc1(&description));
        // Every adapter is printed, not only the chosen one, so a mismatch can be read from the
        // log.
        std::printf("adapter %u: \"%s\", device id 0x%x, flags 0x%x\n", index, Utf8(description.Description).c_str(),
                    static_cast<unsigned>(description.DeviceId), static_cast<unsigned>(description.Flags));
        // The null device pointer only asks whether a feature level 11.0 device could be made,
        // without making one. The expected.empty() check keeps the first adapter that passes;
        // later ones are only printed.
        if (expected.empty() && (description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) == 0 &&
            SUCCEEDED(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), nullptr))) {
            expected = Utf8(description.Description);
        }
    }
    ASSERT_FALSE(expected.empty()) << "no hardware adapter makes a Direct3D 12 device";
    EXPECT_EQ(Device().GetName(), expected);
    const std::string description = mRender->GetDevicesDescription();
    std::printf("%s\n", description.c_str());
    // rfind with position 0 can only match at the start, so this is a starts-with test. The
    // description must open with the adapter name, then the maximum texture size line.
    EXPECT_EQ(description.rfind(expected + ":\n  Max Texture Size: 16384\n", 0), 0u) << description;

    // Each probe as the device answers it, and what the backend kept.
    D3D12_FEATURE_DATA_ROOT_SIGNATURE rootSignature{D3D_ROOT_SIGNATURE_VERSION_1_1};
    const bool rootSignatureAnswered =
        SUCCEEDED(Native()->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &rootSignature, sizeof(rootSignature)));
    std::printf("root signature: %s, version 0x%x\n", rootSignatureAnswered ? "answered" : "not answered",
                static_cast<unsigned>(rootSignature.HighestVersion));
    // When the probe is refused the backend must fall back to version 1.0, whatever HighestVersion
    // still holds.
    EXPECT_EQ(Device().GetRootSignatureVersion(),
              rootSignatureAnswered ? rootSignature.HighestVersion : D3D_ROOT_SIGNATURE_VERSION_1_0);

    D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT address{};
    if (SUCCEEDED(Native()->CheckFeatureSupport(D3D12_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT, &address,
                                                sizeof(address)))) {
        const UINT bits = address.MaxGPUVirtualAddressBitsPerResource;
        std::printf("virtual address bits per resource: %u\n", bits);
        // Bits below 63 give a mask of that many ones: 40 bits gives 2^40 − 1 = 1099511627775. At
        // 63 or more the expectation is the full uint64 range, which also keeps the shift below
        // 64.
        EXPECT_EQ(Device().GetMaxBufferSize(),
                  bits < 63 ? (uint64_t{1} << bits) - 1 : std::numeric_limits<uint64_t>::max());
    } else {
        std::printf("virtual address support: not answered\n");
        // The backend's fallback when the device does not answer this probe.
        EXPECT_EQ(Device().GetMaxBufferSize(), uint64_t{0x8000000});
    }

    D3D12_FEATURE_DATA_D3D12_OPTIONS1 options1{};
    const bool optionsAnswered =
        SUCCEEDED(Native()->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS1, &options1, sizeof(options1)));
    std::printf("options1: %s, wave operations %d\n", optionsAnswered ? "answered" : "not answered",
                static_cast<int>(options1.WaveOps));
    // WaveOps only counts when the query succeeded; a zero-initialised options1 makes the refused
    // case false as well.
    EXPECT_EQ(Device().GetWaveOperationsSupported(), optionsAnswered && options1.WaveOps);
    EXPECT_EQ(Device().GetMaxTextureSize(), 16384);
    EXPECT_FALSE(Device().IsFrameCaptureAvailable());
}

// The runtime's debug layer: where it exists, the device made with it on
// reports no message for the backend's work. Wine's Direct3D 12 has none.
TEST_F(Direct3D12DeviceTest, TheDebugLayerReportsNothing) {
    ComPtr<ID3D12Debug> debug;
    const HRESULT result = D3D12GetDebugInterface(IID_PPV_ARGS(&debug));
    // Skipped rather than failed, so the suite still passes where the runtime has no debug layer.
    if (FAILED(result)) {
        GTEST_SKIP() << "this Direct3D 12 has no debug layer: D3D12GetDebugInterface gives "
                     << nq::render::GetDXErrorText(result);
    }
    // The layer applies only to devices made after it is enabled, so the render is made again
    // below.
    debug->EnableDebugLayer();
    // Cleared first so the fixture's pointer never refers to a device inside the render being
    // replaced.
    mDevice = nullptr;
    mRender = Render::Create(kRenderTypeDX12, 0, 0);
    mDevice = dynamic_cast<DeviceDX12*>(&mRender->GetAnyDevice());
    ASSERT_NE(mDevice, nullptr);
    {
        auto queue = Device().CreateCommandQueue("debug");
        const std::vector<uint8_t> bytes = Pattern(256, 3);
        auto upload = MakeUpload(Device(), bytes);
        auto readback = MakeReadback(Device(), bytes.size());
        // A 256-byte copy from upload to read-back memory is enough work to exercise queue,
        // buffers and submission under the layer.
        SubmitCopy(*queue, [&](CopyCommandEncoder& encoder) { encoder.CopyBuffer(*readback, *upload); });
        EXPECT_EQ(Read(*readback), bytes);
    }
    ComPtr<ID3D12InfoQueue> messages;
    // The info queue is only reachable from a device made with the debug layer on, which is why
    // this is asserted rather than expected.
    ASSERT_HRESULT_SUCCEEDED(Native()->QueryInterface(IID_PPV_ARGS(&messages)));
    EXPECT_EQ(messages->GetNumStoredMessages(), 0u);
}

TEST_F(Direct3D12DeviceTest, BuffersOnEachHeapAndTheStatesTheRuntimeRefuses) {
    // One buffer per case: the heap and starting state asked for, the native heap type expected
    // back, and whether the runtime rejects the pair.
    struct Case {
        const char* name;
        HeapType heap;
        BufferState state;
        BufferFlags flags;
        D3D12_HEAP_TYPE nativeHeap;
        bool refused;
    };
    const Case cases[] = {
        {"default", HeapType::Default, BufferState::Common, BufferFlags::AllowUnorderedAccess, D3D12_HEAP_TYPE_DEFAULT,
         false},
        {"default copy", HeapType::Default, BufferState::CopyDest, BufferFlags::None, D3D12_HEAP_TYPE_DEFAULT, false},
        {"upload", HeapType::Upload, BufferState::GenericRead, BufferFlags::DenyShaderResource, D3D12_HEAP_TYPE_UPLOAD,
         false},
        {"readback", HeapType::Readback, BufferState::CopyDest, BufferFlags::DenyShaderResource,
         D3D12_HEAP_TYPE_READBACK, false},
        // Upload memory is read by the GPU only; read-back memory written only.
        {"upload common", HeapType::Upload, BufferState::Common, BufferFlags::None, D3D12_HEAP_TYPE_UPLOAD, true},
        {"readback read", HeapType::Readback, BufferState::GenericRead, BufferFlags::None, D3D12_HEAP_TYPE_READBACK,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            // The runtime's E_INVALIDARG surfaces as a RenderException, and the test expects its
            // text to name BufferDX12::Init and the exact CreateCommittedResource call.
            EXPECT_TRUE(Throws<nq::RenderException>(
                [&] { Device().CreateBuffer(c.name, 4096, c.heap, {}, c.state, c.flags); },
                nq::test::InFunction("nq::render::BufferDX12::Init",
                                     "Failed to call DX12 function (E_INVALIDARG): mDevice.CreateCommittedResource("
                                     "&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state, nullptr, "
                                     "IID_PPV_ARGS(&mBuffer))")));
            continue;
        }
        // Accepted cases add the Storage usage; the refused ones above pass an empty usage set.
        auto buffer = Device().CreateBuffer(c.name, 4096, c.heap, {BufferUsage::Storage}, c.state, c.flags);
        auto& native = dynamic_cast<BufferDX12&>(*buffer);
        // The backend must report the starting state it was given, unchanged.
        EXPECT_EQ(buffer->GetState(), c.state);
        const D3D12_RESOURCE_DESC description = native.GetNativeResource()->GetDesc();
        EXPECT_EQ(description.Dimension, D3D12_RESOURCE_DIMENSION_BUFFER);
        EXPECT_EQ(description.Width, 4096u);
        D3D12_HEAP_PROPERTIES heap{};
        ASSERT_HRESULT_SUCCEEDED(native.GetNativeResource()->GetHeapProperties(&heap, nullptr));
        EXPECT_EQ(heap.Type, c.nativeHeap);
        // Every committed buffer must have a GPU address, whatever its heap.
        EXPECT_NE(native.GetGPUVirtualAddress(), 0u);
        // Only upload and read-back heaps are mappable, so default-heap buffers skip the mapping
        // checks.
        if (c.heap != HeapType::Default) {
            // Mapped twice and unmapped once, it is still mapped.
            EXPECT_NE(buffer->Map(0, 0), nullptr);
            EXPECT_NE(buffer->Map(0, 0), nullptr);
            buffer->Unmap();
            // One Unmap after two Maps leaves the buffer mapped, so CheckUnmapped must still throw
            // with the buffer's name.
            EXPECT_TRUE(Throws([&] { buffer->CheckUnmapped(); },
                               std::string("The buffer ") + c.name + " must be unmapped."));
            // The second Unmap balances the second Map; only then does CheckUnmapped pass without
            // throwing.
            buffer->Unmap();
            buffer->CheckUnmapped();
        }
    }
}

TEST_F(Direct3D12DeviceTest, TexturesStartInTheStateOfTheirUsageAndTheRuntimeRefusesUploadTextures) {
    // The usage and format of each texture, the state the backend must give it and the native
    // resource flags that usage must produce.
    struct Case {
        TextureUsage usage;
        Format format;
        TextureState expected;
        D3D12_RESOURCE_FLAGS flags;
    };
    // Common is always requested, yet textures with no usage or unordered access only still start
    // in CopyDest, while render targets and depth targets start in their own write states.
    const Case cases[] = {
        {TextureUsage::None, Format::R16G16B16A16Float, TextureState::CopyDest, D3D12_RESOURCE_FLAG_NONE},
        {TextureUsage::RenderTarget, Format::R16G16B16A16Float, TextureState::RenderTarget,
         D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET},
        {TextureUsage::RenderTargetUnorderedAccess, Format::R32G32B32A32Float, TextureState::RenderTarget,
         D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
        {TextureUsage::DepthStencil, Format::D32Float, TextureState::DepthWrite,
         D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL},
        {TextureUsage::UnorderedAccess, Format::R8G8B8A8Unorm, TextureState::CopyDest,
         D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.usage));
        TextureDescription description = Texture2D(c.format, 32, 16, 1, c.usage);
        // Clear values are set for every case, so the render-target and depth cases are created
        // with an optimised clear value.
        description.clearColor = {0.25, 0.5, 0.75, 1.0};
        description.clearDepth = 1.0;
        auto texture = Device().CreateTexture("texture", description, HeapType::Default, TextureState::Common);
        EXPECT_EQ(texture->GetState(), c.expected);
        const D3D12_RESOURCE_DESC native = dynamic_cast<TextureDX12&>(*texture).GetNativeResource()->GetDesc();
        EXPECT_EQ(native.Flags, c.flags);
        EXPECT_EQ(native.Format, GetFormatDX12(c.format));
        EXPECT_EQ(native.Width, 32u);
        EXPECT_EQ(native.Height, 16u);
    }
    // An array texture with mips, as the clip textures are.
    TextureDescription array = Texture2D(Format::R16G16B16A16Float, 64, 32, 3);
    // Four layers and three mips. The array size must reach the native description, and the mip
    // count too.
    array.depthOrArraySize = 4;
    array.isArray = true;
    auto arrayTexture = Device().CreateTexture("array", array, HeapType::Default, TextureState::Common);
    const D3D12_RESOURCE_DESC arrayNative = dynamic_cast<TextureDX12&>(*arrayTexture).GetNativeResource()->GetDesc();
    EXPECT_EQ(arrayNative.DepthOrArraySize, 4u);
    EXPECT_EQ(arrayNative.MipLevels, 3u);

    // Textures of an unknown layout live on the default heap only.
    EXPECT_TRUE(Throws<nq::RenderException>(
        [&] {
            // A texture on the upload heap is refused by the runtime; the text names
            // TextureDX12::Init and its CreateCommittedResource call.
            Device().CreateTexture("upload texture", Texture2D(Format::R8G8B8A8Unorm, 16, 16), HeapType::Upload,
                                   TextureState::Common);
        },
        nq::test::InFunction("nq::render::TextureDX12::Init",
                             "Failed to call DX12 function (E_INVALIDARG): mDevice.CreateCommittedResource("
                             "&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state, optimizedClearValuePtr, "
                             "IID_PPV_ARGS(&mTexture))")));
}

// Each heap type gets a 16-slot heap. The test checks the handles its runs hand out against the
// native heap's own start and increment, the first-fit handing out of runs and their reuse, and
// that views of each kind can be written into a run.
TEST_F(Direct3D12DeviceTest, DescriptorRangesHandOutTheHeapsOwnHandlesAndTakeViewsOfEachKind) {
    // The backend heap type, the native type it must map to, and whether the heap must be shader
    // visible.
    struct Case {
        DescriptorHeapType type;
        D3D12_DESCRIPTOR_HEAP_TYPE native;
        bool shaderVisible;
    };
    const Case cases[] = {
        {DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, true},
        {DescriptorHeapType::RenderTarget, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, false},
        {DescriptorHeapType::DepthStencil, D3D12_DESCRIPTOR_HEAP_TYPE_DSV, false},
        {DescriptorHeapType::Sampler, D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, true},
    };
    // A 1024-byte buffer with unordered access, the source of every buffer view below.
    auto buffer = Device().CreateBuffer("buffer", 1024, HeapType::Default, {BufferUsage::Storage},
                                        BufferState::Common, BufferFlags::AllowUnorderedAccess);
    auto target = Device().CreateTexture(
        "target", Texture2D(Format::R8G8B8A8Unorm, 16, 16, 1, TextureUsage::RenderTargetUnorderedAccess),
        HeapType::Default, TextureState::Common);
    TextureDescription arrayDescription = Texture2D(Format::R16G16B16A16Float, 16, 16, 2);
    arrayDescription.depthOrArraySize = 3;
    arrayDescription.isArray = true;
    auto array = Device().CreateTexture("array", arrayDescription, HeapType::Default, TextureState::Common);
    auto depth = Device().CreateTexture("depth", Texture2D(Format::D32Float, 16, 16, 1, TextureUsage::DepthStencil),
                                        HeapType::Default, TextureState::Common);
    SamplerDescription linear;
    linear.minFilter = linear.magFilter = linear.mipFilter = FilterType::Linear;
    auto linearSampler = Device().CreateSampler("linear", linear);
    SamplerDescription anisotropic;
    anisotropic.maxAnisotropy = 8;
    anisotropic.addressU = TextureAddressMode::Wrap;
    auto anisotropicSampler = Device().CreateSampler("anisotropic", anisotropic);

    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Every type gets 16 slots, which the run sizes below use up exactly: 4 + 8 + 4.
        auto heap = Device().CreateDescriptorHeap("heap", c.type, 16);
        auto& heapDX12 = dynamic_cast<DescriptorHeapDX12&>(*heap);
        ID3D12DescriptorHeap* native = heapDX12.GetNativeHeap();
        const D3D12_DESCRIPTOR_HEAP_DESC description = native->GetDesc();
        EXPECT_EQ(description.Type, c.native);
        EXPECT_EQ(description.NumDescriptors, 16u);
        // Only the CBV/SRV/UAV and sampler heaps are shader visible; render-target and
        // depth-stencil heaps are not.
        EXPECT_EQ((description.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE) != 0, c.shaderVisible);
        const UINT increment = Native()->GetDescriptorHandleIncrementSize(c.native);
        const D3D12_CPU_DESCRIPTOR_HANDLE cpuStart = native->GetCPUDescriptorHandleForHeapStart();
        // A GPU start is asked only of visible heaps; for the others the expected GPU handles are
        // 0.
        const D3D12_GPU_DESCRIPTOR_HANDLE gpuStart =
            c.shaderVisible ? native->GetGPUDescriptorHandleForHeapStart() : D3D12_GPU_DESCRIPTOR_HANDLE{0};

        // From a fresh heap the first run starts at slot 0 and the next at slot 4, right after it.
        auto first = heap->GetDescriptorRange(4);
        auto second = heap->GetDescriptorRange(8);
        for (DescriptorRange* range : {first.get(), second.get()}) {
            const auto& rangeDX12 = dynamic_cast<const DescriptorRangeDX12&>(*range);
            for (int32_t i = 0; i < rangeDX12.GetCount(); ++i) {
                // Widened before multiplying so the byte offset cannot wrap. Slot 2 of the second
                // run lies (4 + 2) × increment bytes past the heap start.
                const auto offset = static_cast<uint64_t>(rangeDX12.GetStart() + i) * increment;
                EXPECT_EQ(rangeDX12.GetCPUDescriptorHandle(i).ptr, cpuStart.ptr + offset);
                EXPECT_EQ(rangeDX12.GetGPUDescriptorHandle(i).ptr, c.shaderVisible ? gpuStart.ptr + offset : 0u);
            }
        }
        EXPECT_EQ(dynamic_cast<DescriptorRangeDX12&>(*first).GetStart(), 0);
        EXPECT_EQ(dynamic_cast<DescriptorRangeDX12&>(*second).GetStart(), 4);
        // 4 left: a run of 8 does not fit, and the refusal changes nothing.
        EXPECT_TRUE(Throws([&] { heap->GetDescriptorRange(8); }, "Failed to get range of size 8"));
        // After the failed request, slots 12–15 are still free and handed out.
        EXPECT_EQ(dynamic_cast<DescriptorRangeDX12&>(*heap->GetDescriptorRange(4)).GetStart(), 12);
        first.reset();
        // With slot 0 free again, the request must come back at 0, the lowest free run.
        EXPECT_EQ(dynamic_cast<DescriptorRangeDX12&>(*heap->GetDescriptorRange(4)).GetStart(), 0)
            << "a released run is handed out again";

        // Views go into the second run, slots 4–11 of the heap, so indices 0–7 address it.
        DescriptorRange& views = *second;
        switch (c.type) {
        case DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess:
            // This case fills all eight slots: buffer views in 0–4, shader-resource views of the
            // plain and the array texture in 5 and 6, and an unordered-access texture view in 7.
            Device().CreateConstantBufferView(views, 0, *buffer, 256, 0);
            Device().CreateShaderResourceBufferView(views, 1, *buffer, 0, 256, 0);
            Device().CreateShaderResourceBufferView(views, 2, *buffer, 4, 16, 16);
            Device().CreateUnorderedAccessBufferView(views, 3, *buffer, 0, 64, 16);
            Device().CreateUnorderedAccessBufferView(views, 4, *buffer, 8, 64, 0);
            Device().CreateTextureView(views, 5, *target);
            Device().CreateTextureView(views, 6, *array);
            Device().CreateUnorderedAccessTextureView(views, 7, *target);
            break;
        // Render-target and depth-stencil heaps take one view each, in the run's first slot.
        case DescriptorHeapType::RenderTarget: Device().CreateRenderTargetView(views, 0, *target); break;
        case DescriptorHeapType::DepthStencil: Device().CreateDepthStencilView(views, 0, *depth); break;
        case DescriptorHeapType::Sampler:
            Device().CreateSamplerView(views, 0, *linearSampler);
            Device().CreateSamplerView(views, 1, *anisotropicSampler);
            break;
        }
    }
    // A constant-buffer view larger than a UINT is refused before the runtime sees it.
    auto heap = Device().CreateDescriptorHeap("views", DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess, 1);
    // The heap holds one slot, and this run takes it.
    auto range = heap->GetDescriptorRange(1);
    // The buffer is 1024 bytes and the view asks for 2048 from offset 0; the size check throws
    // before any native call.
    EXPECT_TRUE(Throws([&] { Device().CreateConstantBufferView(*range, 0, *buffer, 2048, 0); },
                       "DX12 CBV size size -1024 doesn't fit in UINT."));
}

// A root signature of each parameter kind, serialised by the runtime for
// both versions, read back by its deserialiser and created on the device.
TEST_F(Direct3D12DeviceTest, RootSignaturesSerialisedByTheRuntimeInBothVersions) {
    // Version 1.1 first, then 1.0, each with its own root signature object.
    for (const D3D_ROOT_SIGNATURE_VERSION version : {D3D_ROOT_SIGNATURE_VERSION_1_1, D3D_ROOT_SIGNATURE_VERSION_1_0}) {
        SCOPED_TRACE(static_cast<int>(version));
        // Built directly on the native device with a chosen version, bypassing the version the
        // device reported.
        RootSignatureDX12 signature(Native(), "signature", version);
        signature.AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 2, 0, {}},
                                      {DescriptorRangeType::UnorderedAccessBuffer, 1, 0, {}}},
                                     ShaderVisibility::All);
        signature.AddConstantBufferView(0, ShaderVisibility::All);
        signature.AddUnorderedAccessBufferView(1, ShaderVisibility::Pixel);
        // The first call serialises and creates the native root signature.
        ID3D12RootSignature* created = signature.CompileAndGet();
        ASSERT_NE(created, nullptr);
        signature.AddShaderResourceBufferView(2, ShaderVisibility::All);
        // The fourth parameter added after creation does not change the created object.
        EXPECT_EQ(signature.CompileAndGet(), created) << "made once; later parameters are not part of it";

        D3D12_VERSIONED_ROOT_SIGNATURE_DESC description{};
        description.Version = D3D_ROOT_SIGNATURE_VERSION_1_1;
        // Only the three parameters that were compiled are serialised again; the shader-resource
        // view added afterwards is left out.
        description.Desc_1_1.NumParameters = 3;
        description.Desc_1_1.pParameters = signature.GetParameters().data();
        // The same flag bits must come back unchanged after the round trip below.
        description.Desc_1_1.Flags = static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(0x1D);
        ComPtr<ID3DBlob> blob;
        ComPtr<ID3DBlob> error;
        // The description is written as 1.1 but serialised at the loop's version, so the 1.0 pass
        // goes through the runtime's conversion down to 1.0.
        ASSERT_HRESULT_SUCCEEDED(SerializeVersionedRootSignatureDX12(description, version, &blob, &error));
        ComPtr<ID3D12VersionedRootSignatureDeserializer> deserializer;
        ASSERT_HRESULT_SUCCEEDED(D3D12CreateVersionedRootSignatureDeserializer(
            blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&deserializer)));
        const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* read = deserializer->GetUnconvertedRootSignatureDesc();
        ASSERT_NE(read, nullptr);
        // The unconverted description keeps the version the blob was serialised at.
        EXPECT_EQ(read->Version, version);
        // The 1.0 form of what was serialised, in either version.
        const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* asVersion10 = nullptr;
        // Converted to 1.0, so the same field checks below hold for both versions.
        ASSERT_HRESULT_SUCCEEDED(deserializer->GetRootSignatureDescAtVersion(D3D_ROOT_SIGNATURE_VERSION_1_0, &asVersion10));
        const D3D12_ROOT_SIGNATURE_DESC& read10 = asVersion10->Desc_1_0;
        ASSERT_EQ(read10.NumParameters, 3u);
        EXPECT_EQ(read10.Flags, static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(0x1D));
        const D3D12_ROOT_PARAMETER& table = read10.pParameters[0];
        ASSERT_EQ(table.ParameterType, D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE);
        ASSERT_EQ(table.DescriptorTable.NumDescriptorRanges, 2u);
        EXPECT_EQ(table.DescriptorTable.pDescriptorRanges[0].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_SRV);
        EXPECT_EQ(table.DescriptorTable.pDescriptorRanges[0].NumDescriptors, 2u);
        EXPECT_EQ(table.DescriptorTable.pDescriptorRanges[1].RangeType, D3D12_DESCRIPTOR_RANGE_TYPE_UAV);
        // The UAV range has no fixed offset; it is placed directly after the SRV range.
        EXPECT_EQ(table.DescriptorTable.pDescriptorRanges[1].OffsetInDescriptorsFromTableStart,
                  D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND);
        EXPECT_EQ(read10.pParameters[1].ParameterType, D3D12_ROOT_PARAMETER_TYPE_CBV);
        EXPECT_EQ(read10.pParameters[2].ParameterType, D3D12_ROOT_PARAMETER_TYPE_UAV);
        // Register 1 and pixel visibility come from the AddUnorderedAccessBufferView call.
        EXPECT_EQ(read10.pParameters[2].Descriptor.ShaderRegister, 1u);
        EXPECT_EQ(read10.pParameters[2].ShaderVisibility, D3D12_SHADER_VISIBILITY_PIXEL);
    }
    // Through the device: serialised for the version the device reported.
    auto signature = Device().CreateRootSignature("device");
    signature->AddConstantBufferView(0, ShaderVisibility::All);
    // Compiling through the device's own root signature must succeed at whatever version the
    // device reported.
    EXPECT_NE(dynamic_cast<RootSignatureDX12&>(*signature).CompileAndGet(), nullptr);

    // Samplers share no table with other descriptors: the serialiser's own
    // text (here vkd3d's) is the message.
    auto mixed = Device().CreateRootSignature("mixed");
    mixed->AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 1, 0, {}},
                               {DescriptorRangeType::Sampler, 1, 0, {}}},
                              ShaderVisibility::All);
    // The serialiser's error text is passed through as the exception message, ending in its own
    // newline.
    EXPECT_TRUE(Throws([&] { dynamic_cast<RootSignatureDX12&>(*mixed).CompileAndGet(); },
                       nq::test::InFunction("nq::render::RootSignatureDX12::CompileAndGet",
                                            "E3004: Encountered both CBV/SRV/UAV and sampler descriptor ranges in "
                                            "the same root descriptor table.\n")));
}

// Shader code that is not DXIL is refused twice: by the backend, before the runtime sees it,
// naming the code's format; and by the runtime's pipeline creation. The test also checks that the
// indirect command signatures are each made once and kept.
TEST_F(Direct3D12DeviceTest, PipelinesOfShaderCodeThatIsNotDxilAreRefusedNamingItsFormat) {
    // The build's own copy kernel, as its shader table holds it.
    auto library = Device().CreateShaderLibraryFromEmbeddedData("CopyToU8RGBATexture", {});
    // The library itself loads; the refusal comes only when the compute stage is asked for.
    EXPECT_TRUE(Throws([&] { library->GetShader(ShaderType::Compute); },
                       "Shader \"CopyToU8RGBATexture\" cannot run on Direct3D 12: the embedded code of its compute "
                       "stage is SPIR-V (this build was made without a DXIL compiler), not DXIL"));

    // SPIR-V handed to the runtime anyway: it refuses the pipeline, and the
    // failure names the call.
    const uint32_t spirv[] = {0x07230203, 0x00010300, 0, 16, 0};
    // Wraps the raw words as a shader without any check of their format, so the runtime is the one
    // to refuse them.
    ShaderDX12 shader(spirv, sizeof(spirv));
    auto signature = Device().CreateRootSignature("pipeline");
    signature->AddConstantBufferView(0, ShaderVisibility::All);
    // The root signature is never compiled here; the pipeline call is where the failure must
    // arise.
    ComputePipelineStateDescription description{signature.get(), &shader};
    // The runtime refuses the bytecode with E_INVALIDARG, and the message names
    // ComputePipelineStateDX12::Init and its call.
    EXPECT_TRUE(Throws<nq::RenderException>(
        [&] { Device().CreateComputePipelineState("spirv", description); },
        nq::test::InFunction("nq::render::ComputePipelineStateDX12::Init",
                             "Failed to call DX12 function (E_INVALIDARG): mDevice.CreateComputePipelineState( "
                             "&psoDesc, IID_PPV_ARGS(&mPipelineState))")));

    // The command signatures of indirect draws and dispatches need no root
    // signature: the runtime makes each once.
    for (auto get : {&DeviceDX12::GetDrawCommandSignature, &DeviceDX12::GetDrawIndexedCommandSignature,
                     &DeviceDX12::GetDispatchCommandSignature}) {
        // Called through a member-function pointer so the same checks run on each getter.
        ID3D12CommandSignature* made = (Device().*get)();
        EXPECT_NE(made, nullptr);
        // A second call must return the same pointer, so each signature is made once and kept.
        EXPECT_EQ((Device().*get)(), made);
    }
}

}  // namespace
