// Buffers, textures, samplers and their views on the recording device: what
// the device is asked to create, and the failures of bad descriptions.

#include <PluginBase/Render/DX12/BufferDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DescriptorHeapDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>

#include <gtest/gtest.h>

#include <PluginBase/Render/General/DescriptorHeapGeneral.h>
#include <PluginBase/RenderUtils/CopyFromTextureToBuffer.h>

#include "ExpectThrow.h"
#include "RecordingFixture.h"

namespace nq::test {
namespace {

using namespace nq::render;
using nq::d3d12::recording::ResourceRecord;
using nq::d3d12::recording::ViewKind;

// Fixture over the recording device: what the device is asked to create lands in Journal(), so
// tests check the native descriptions and calls rather than real GPU objects.
class ResourcesDX12Test : public RecordingDX12Test {
protected:
    // Builds the render before each test, so each test starts with an empty journal of resources,
    // views and names.
    void SetUp() override { MakeRender(); }
    // The most recent creation in the journal; callers use it right after a Create call, when at
    // least one resource has been recorded.
    const ResourceRecord& LastResource() { return Journal().resources.back(); }
};

TEST_F(ResourcesDX12Test, BuffersAskForACommittedBufferOfTheirHeap) {
    struct Case {
        HeapType heap;
        BufferState state;
        BufferFlags flags;
        D3D12_HEAP_TYPE nativeHeap;
        D3D12_RESOURCE_STATES nativeState;
        D3D12_RESOURCE_FLAGS nativeFlags;
    };
    // Each row pairs an engine heap, state and flags with the native triple the committed resource
    // must be created with; the indirect-argument state is compared as a raw number.
    const std::vector<Case> cases = {
        {HeapType::Default, BufferState::UnorderedAccess, BufferFlags::AllowUnorderedAccess, D3D12_HEAP_TYPE_DEFAULT,
         D3D12_RESOURCE_STATE_UNORDERED_ACCESS, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS},
        {HeapType::Upload, BufferState::GenericRead, BufferFlags::None, D3D12_HEAP_TYPE_UPLOAD,
         D3D12_RESOURCE_STATE_GENERIC_READ, D3D12_RESOURCE_FLAG_NONE},
        {HeapType::Readback, BufferState::CopyDest, BufferFlags::DenyShaderResource, D3D12_HEAP_TYPE_READBACK,
         D3D12_RESOURCE_STATE_COPY_DEST, D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE},
        {HeapType::Default, BufferState::IndirectArgument, BufferFlags::None, D3D12_HEAP_TYPE_DEFAULT,
         static_cast<D3D12_RESOURCE_STATES>(0x240), D3D12_RESOURCE_FLAG_NONE},
        // An unknown heap type makes a default-heap buffer.
        {static_cast<HeapType>(7), BufferState::Common, BufferFlags::None, D3D12_HEAP_TYPE_DEFAULT,
         D3D12_RESOURCE_STATE_COMMON, D3D12_RESOURCE_FLAG_NONE},
    };
    for (const Case& c : cases) {
        auto buffer = Device().CreateBuffer("Wires", 4096, c.heap, {BufferUsage::Storage}, c.state, c.flags);
        const ResourceRecord& record = LastResource();
        EXPECT_EQ(record.heap.Type, c.nativeHeap);
        // Both node masks are 1, which selects GPU node 0.
        EXPECT_EQ(record.heap.CreationNodeMask, 1u);
        EXPECT_EQ(record.heap.VisibleNodeMask, 1u);
        // A buffer is one-dimensional: the width carries the byte count, the height stays 1, the
        // layout is row-major and there is no format.
        EXPECT_EQ(record.desc.Dimension, D3D12_RESOURCE_DIMENSION_BUFFER);
        EXPECT_EQ(record.desc.Width, 4096u);
        EXPECT_EQ(record.desc.Height, 1u);
        EXPECT_EQ(record.desc.Layout, D3D12_TEXTURE_LAYOUT_ROW_MAJOR);
        EXPECT_EQ(record.desc.Format, DXGI_FORMAT_UNKNOWN);
        EXPECT_EQ(record.desc.Flags, c.nativeFlags);
        EXPECT_EQ(record.state, c.nativeState);
        // No buffer case gets an optimized clear value.
        EXPECT_FALSE(record.hasClearValue);
        // The name reaches SetName as a wide string, so the journal's last name is the widened
        // "Wires".
        EXPECT_EQ(Journal().names.back(), L"Wires");
    }
}

// The first three calls fail while the description is translated or checked, before any resource
// exists; the last two fail in the device call or in the naming that follows it.
TEST_F(ResourcesDX12Test, BadBuffersFailBeforeOrWithTheirCall) {
    EXPECT_TRUE(Throws([&] {
        // BufferFlags::VertexBuffer has no native resource flag, so the flag mapping throws with
        // the value's number.
        Device().CreateBuffer("Bad", 64, HeapType::Default, {}, BufferState::Common, BufferFlags::VertexBuffer);
    }, Message("Failed to get the DX12 resource flags for the value of 3")));
    EXPECT_TRUE(Throws([&] {
        Device().CreateBuffer("Bad", 64, HeapType::Default, {}, static_cast<BufferState>(6), BufferFlags::None);
    }, Message("Failed to get the DX12 buffer state for the value of 6")));
    EXPECT_TRUE(Throws([&] {
        // A zero size is refused, with the buffer's name in the message.
        Device().CreateBuffer("Empty", 0, HeapType::Default, {}, BufferState::Common, BufferFlags::None);
    }, TextPart("Failed to create buffer \"Empty\" with size 0.")));
    // None of the three bad descriptions reached CreateCommittedResource.
    EXPECT_TRUE(Journal().resources.empty());

    // Journal().results makes the named native call return the given HRESULT, here out-of-memory
    // from the resource creation.
    Journal().results["CreateCommittedResource"] = E_OUTOFMEMORY;
    EXPECT_TRUE(Throws<RenderException>([&] {
        Device().CreateBuffer("Big", 64, HeapType::Default, {}, BufferState::Common, BufferFlags::None);
    }, InFunction("nq::render::BufferDX12::Init",
                  "Failed to call DX12 function (E_OUTOFMEMORY): mDevice.CreateCommittedResource(&heapProps, "
                  "D3D12_HEAP_FLAG_NONE, &heapDesc, state, nullptr, IID_PPV_ARGS(&mBuffer))")));
    // Removed so that the next creation succeeds and only SetName fails.
    Journal().results.erase("CreateCommittedResource");
    // A failed debug name is a failure too.
    Journal().results["SetName"] = E_INVALIDARG;
    EXPECT_TRUE(Throws<RenderException>([&] {
        Device().CreateBuffer("Named", 64, HeapType::Default, {}, BufferState::Common, BufferFlags::None);
    }, TextPart("Failed to call DX12 function (E_INVALIDARG): object->SetName(name)")));
}

// Map and Unmap keep a count of open mappings, and CheckUnmapped throws while it is above zero.
TEST_F(ResourcesDX12Test, MapCountsAndFailures) {
    auto buffer = Device().CreateBuffer("Upload", 256, HeapType::Upload, {BufferUsage::Uniform},
                                        BufferState::GenericRead, BufferFlags::None);
    auto& bufferDX12 = dynamic_cast<BufferDX12&>(*buffer);
    // Two Maps raise the count to 2, so one Unmap leaves it at 1 and CheckUnmapped still throws.
    EXPECT_NE(buffer->Map(0, 0), nullptr);
    EXPECT_NE(buffer->Map(0, 0), nullptr);
    buffer->Unmap();
    EXPECT_TRUE(Throws([&] { bufferDX12.CheckUnmapped(); }, Message("The buffer Upload must be unmapped.")));
    // The second Unmap brings the count back to 0.
    buffer->Unmap();
    bufferDX12.CheckUnmapped();
    // An Unmap without a Map would leave the count below zero for good.
    EXPECT_TRUE(Throws([&] { buffer->Unmap(); }, Message("The buffer Upload is not mapped.")));
    bufferDX12.CheckUnmapped();

    // A failed native Map throws without raising the count, as the check that follows shows.
    Journal().results["Map"] = E_FAIL;
    EXPECT_TRUE(Throws<RenderException>([&] { buffer->Map(0, 0); },
                                        Message("Failed to call DX12 function (E_FAIL): "
                                                "mBuffer->Map(0, &readRange, &dataPtr)")));
    bufferDX12.CheckUnmapped();
}

// Direct3D 12 takes an empty read range as "the CPU reads nothing": the
// read-back utility names the rows it reads, the upload of a buffer nothing.
TEST_F(ResourcesDX12Test, MapsDeclareTheBytesTheCpuReads) {
    // Makes the device current on this thread for the read-back utility's work.
    CurrentThreadContextGuard context(Device());
    CopyFromTextureToBuffer readback(Device(), "CopyUtil");
    // A footprint of 10 by 3 texels, depth 1, with rows padded to 256 bytes: 256 × 3 = 768 bytes
    // in all.
    const SubresourceFootprint footprint{10, 3, 1, 256, 256 * 3};
    readback.PrepareBuffers(footprint);
    // Cleared after PrepareBuffers, so only the map made by ReadRows is counted.
    Journal().mapReadRanges.clear();
    std::vector<uint8_t> rows(256 * 3);
    readback.ReadRows(footprint, rows.data(), 256);
    ASSERT_EQ(Journal().mapReadRanges.size(), 1u);
    EXPECT_EQ(Journal().mapReadRanges[0].Begin, 0u);
    // The read range covers every padded row, from 0 to 768.
    EXPECT_EQ(Journal().mapReadRanges[0].End, 256u * 3);

    auto upload = Device().CreateBuffer("Upload", 256, HeapType::Upload, {}, BufferState::GenericRead,
                                        BufferFlags::None);
    // A map of an upload buffer records the empty range 0 to 0.
    upload->Map(0, 0);
    upload->Unmap();
    ASSERT_EQ(Journal().mapReadRanges.size(), 2u);
    EXPECT_EQ(Journal().mapReadRanges[1].Begin, 0u);
    EXPECT_EQ(Journal().mapReadRanges[1].End, 0u);
}

// Checks how the requested state becomes the tracked one and when a clear value goes to the
// device.
TEST_F(ResourcesDX12Test, TexturesStartingStatesAndClearValues) {
    struct Case {
        const char* what;
        HeapType heap;
        Format format;
        TextureUsage usage;
        TextureState state;
        TextureState tracked;
        D3D12_RESOURCE_FLAGS flags;
        bool clear;
        bool depthClear;
    };
    // On the default heap, Common becomes the usage's starting state: DepthWrite, RenderTarget, or
    // CopyDest for unordered access. Any other given state is kept, and the upload heap keeps
    // Common. Depth-stencil and render-target usages get a clear value whose kind follows the
    // format. So the D32Float render target gets a depth clear and the upload R8G8B8A8
    // depth-stencil texture a color clear.
    const std::vector<Case> cases = {
        {"depth", HeapType::Default, Format::D32Float, TextureUsage::DepthStencil, TextureState::Common,
         TextureState::DepthWrite, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, true, true},
        {"render target + UAV", HeapType::Default, Format::R16G16B16A16Float,
         TextureUsage::RenderTargetUnorderedAccess, TextureState::Common, TextureState::RenderTarget,
         static_cast<D3D12_RESOURCE_FLAGS>(0x5), true, false},
        {"depth format as render target", HeapType::Default, Format::D32Float, TextureUsage::RenderTarget,
         TextureState::Common, TextureState::RenderTarget, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, true, true},
        {"unordered access", HeapType::Default, Format::R32Float, TextureUsage::UnorderedAccess, TextureState::Common,
         TextureState::CopyDest, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, false, false},
        {"given state kept", HeapType::Default, Format::R8G8B8A8Unorm, TextureUsage::None,
         TextureState::ShaderResource, TextureState::ShaderResource, D3D12_RESOURCE_FLAG_NONE, false, false},
        {"upload stays common", HeapType::Upload, Format::R8G8B8A8Unorm, TextureUsage::DepthStencil,
         TextureState::Common, TextureState::Common, D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextureDescription description;
        description.format = c.format;
        description.width = 64;
        description.height = 32;
        description.usage = c.usage;
        // Every description carries clear values; only the cases marked clear must pass them to
        // the device.
        description.clearColor = {0.25, 0.5, 0.75, 1.0};
        description.clearDepth = 0.5;
        description.clearStencil = 3;
        auto texture = Device().CreateTexture("Target", description, c.heap, c.state);
        EXPECT_EQ(texture->GetState(), c.tracked);
        const ResourceRecord& record = LastResource();
        EXPECT_EQ(record.desc.Dimension, D3D12_RESOURCE_DIMENSION_TEXTURE2D);
        EXPECT_EQ(record.desc.Width, 64u);
        EXPECT_EQ(record.desc.Height, 32u);
        EXPECT_EQ(record.desc.Layout, D3D12_TEXTURE_LAYOUT_UNKNOWN);
        EXPECT_EQ(record.desc.Format, GetFormatDX12(c.format));
        EXPECT_EQ(record.desc.Flags, c.flags);
        // The native starting state is the tracked state, not the state passed in.
        EXPECT_EQ(record.state, GetResourceStateDX12(c.tracked));
        ASSERT_EQ(record.hasClearValue, c.clear);
        if (c.clear) {
            EXPECT_EQ(record.clearValue.Format, GetFormatDX12(c.format));
            if (c.depthClear) {
                EXPECT_EQ(record.clearValue.DepthStencil.Depth, 0.5f);
                EXPECT_EQ(record.clearValue.DepthStencil.Stencil, 3);
            } else {
                // Only green and alpha are compared; both values are exact in float.
                EXPECT_EQ(record.clearValue.Color[1], 0.5f);
                EXPECT_EQ(record.clearValue.Color[3], 1.0f);
            }
        }
    }
}

// Heap type, dimension and format are each mapped to native values before creation, and a bad
// value throws with its number.
TEST_F(ResourcesDX12Test, BadTexturesFailWithTheirMaps) {
    TextureDescription description;
    description.format = Format::R8G8B8A8Unorm;
    description.width = 4;
    description.height = 4;
    EXPECT_TRUE(Throws([&] { Device().CreateTexture("T", description, static_cast<HeapType>(5), TextureState::Common); },
                       Message("Failed to get the DX12 heap type for the value of 5")));
    description.dimension = static_cast<TextureDimension>(3);
    EXPECT_TRUE(Throws([&] { Device().CreateTexture("T", description, HeapType::Default, TextureState::Common); },
                       Message("Failed to get the DX12 resource diamension for the value of 3")));
    // Dimension restored so that only the format is wrong in the last call.
    description.dimension = TextureDimension::Texture2D;
    description.format = static_cast<Format>(42);
    EXPECT_TRUE(Throws([&] { Device().CreateTexture("T", description, HeapType::Default, TextureState::Common); },
                       Message("Failed to get the DX12 format for the value of 42")));
    // No bad texture reached the device.
    EXPECT_TRUE(Journal().resources.empty());
}

// Reads the footprint of one subresource of an array of 3 slices with 4 mips each.
TEST_F(ResourcesDX12Test, FootprintOfASubresource) {
    TextureDescription description;
    description.format = Format::R8G8B8A8Unorm;
    description.width = 100;
    description.height = 40;
    description.depthOrArraySize = 3;
    description.isArray = true;
    description.mipLevels = 4;
    auto texture = Device().CreateTexture("Array", description, HeapType::Default, TextureState::Common);
    // Mip 1 of slice 2: subresource 9, 50 by 20 texels, rows padded to 256 bytes.
    const SubresourceFootprint footprint = texture->GetSubresourceFootprint({1, 2});
    EXPECT_EQ(footprint.width, 50);
    EXPECT_EQ(footprint.height, 20);
    EXPECT_EQ(footprint.depth, 1);
    EXPECT_EQ(footprint.rowPitch, 256);
    // The last row counts only its 50 × 4 = 200 bytes, not the padded 256, so the total is 19
    // padded rows plus 200.
    EXPECT_EQ(footprint.totalBytes, 256 * 19 + 200);
}

// A wrapped texture takes its size, usage and dimension from the native resource; the caller gives
// only the format, the state and the clear color.
TEST_F(ResourcesDX12Test, WrappedResourcesTakeTheirDescriptionFromTheResource) {
    TextureDescription description;
    description.format = Format::R16G16B16A16Float;
    description.width = 48;
    description.height = 16;
    description.usage = TextureUsage::RenderTargetUnorderedAccess;
    auto made = Device().CreateTexture("Made", description, HeapType::Default, TextureState::Common);
    // The native resource of a texture made through the device is the one wrapped below.
    ComPtr<ID3D12Resource> resource = dynamic_cast<TextureDX12&>(*made).GetNativeResource();

    TextureDX12 wrapped(Device().GetNativeDevice(), "Wrapped", resource, Format::R16G16B16A16Float,
                        TextureState::Common, {0.5, 0.5, 0.5, 1.0});
    EXPECT_EQ(wrapped.GetDescription().width, 48);
    EXPECT_EQ(wrapped.GetDescription().height, 16);
    EXPECT_EQ(wrapped.GetDescription().usage, TextureUsage::RenderTargetUnorderedAccess);
    EXPECT_EQ(wrapped.GetDescription().dimension, TextureDimension::Texture2D);
    EXPECT_EQ(wrapped.GetDescription().clearColor[3], 1.0);
    EXPECT_EQ(wrapped.GetState(), TextureState::RenderTarget) << "Common becomes the usage's starting state";
    EXPECT_EQ(wrapped.GetHeapType(), HeapType::Default);

    // A format that differs from the resource's own format is refused.
    EXPECT_TRUE(Throws([&] {
        TextureDX12(Device().GetNativeDevice(), "Wrong", resource, Format::R8G8B8A8Unorm, TextureState::Present,
                    {0, 0, 0, 0});
    }, Message("Unexpected texture format")));
}

// Each indirect command signature is created on its first request and reused afterwards.
TEST_F(ResourcesDX12Test, CommandSignaturesAreMadeOnceEach) {
    ID3D12CommandSignature* draw = Device().GetDrawCommandSignature();
    EXPECT_EQ(Device().GetDrawCommandSignature(), draw);
    Device().GetDrawIndexedCommandSignature();
    Device().GetDispatchCommandSignature();
    const auto& signatures = Journal().commandSignatures;
    // Four requests gave three records: the repeated draw request created nothing.
    ASSERT_EQ(signatures.size(), 3u);
    // The strides are the sizes of the native argument structures: four, five and three 32-bit
    // values.
    const std::vector<std::pair<D3D12_INDIRECT_ARGUMENT_TYPE, UINT>> expected = {
        {D3D12_INDIRECT_ARGUMENT_TYPE_DRAW, 16},
        {D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED, 20},
        {D3D12_INDIRECT_ARGUMENT_TYPE_DISPATCH, 12},
    };
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(signatures[i].arguments.size(), 1u);
        EXPECT_EQ(signatures[i].arguments[0].Type, expected[i].first);
        EXPECT_EQ(signatures[i].byteStride, expected[i].second);
        // No signature is created against a root signature.
        EXPECT_FALSE(signatures[i].hasRootSignature);
    }
}

// Adds a CBV/SRV/UAV heap of 16 descriptors, a range of 4 of them for the views, and a 1024-byte
// buffer that allows unordered access.
class ViewsDX12Test : public ResourcesDX12Test {
protected:
    void SetUp() override {
        ResourcesDX12Test::SetUp();
        mHeap = Device().CreateDescriptorHeap("Heap", DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess,
                                              16);
        mRange = mHeap->GetDescriptorRange(4);
        mBuffer = Device().CreateBuffer("Data", 1024, HeapType::Default, {BufferUsage::Storage},
                                        BufferState::Common, BufferFlags::AllowUnorderedAccess);
    }
    // Releases the buffer, then the range, then the heap, all before the base tear-down; the range
    // comes from the heap, so it goes first.
    void TearDown() override {
        mBuffer.reset();
        mRange.reset();
        mHeap.reset();
        ResourcesDX12Test::TearDown();
    }
    // CPU handle of a slot in the range, to compare with the handle each recorded view was written
    // to.
    SIZE_T Handle(int32_t index) {
        return dynamic_cast<DescriptorRangeDX12&>(*mRange).GetCPUDescriptorHandle(index).ptr;
    }

    UniquePtr<DescriptorHeap> mHeap;
    UniquePtr<DescriptorRange> mRange;
    UniquePtr<Buffer> mBuffer;
};

TEST_F(ViewsDX12Test, BufferViews) {
    const auto address = dynamic_cast<BufferDX12&>(*mBuffer).GetGPUVirtualAddress();
    Device().CreateConstantBufferView(*mRange, 0, *mBuffer, 256, 0);
    Device().CreateShaderResourceBufferView(*mRange, 1, *mBuffer, 4, 10, 0);
    Device().CreateUnorderedAccessBufferView(*mRange, 2, *mBuffer, 2, 8, 16);
    const auto& views = Journal().views;
    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].kind, ViewKind::ConstantBuffer);
    EXPECT_EQ(views[0].handle, Handle(0));
    EXPECT_EQ(views[0].cbv.BufferLocation, address + 256);
    // A size of 0 takes the rest of the buffer after the offset: 1024 − 256 = 768 bytes.
    EXPECT_EQ(views[0].cbv.SizeInBytes, 768u);
    EXPECT_EQ(views[1].handle, Handle(1));
    EXPECT_EQ(views[1].srv.Format, DXGI_FORMAT_R32_TYPELESS);
    // A raw view uses the typeless 32-bit format, with elements starting at 4 and numbering 10.
    EXPECT_EQ(views[1].srv.Buffer.Flags, D3D12_BUFFER_SRV_FLAG_RAW);
    EXPECT_EQ(views[1].srv.Buffer.FirstElement, 4u);
    EXPECT_EQ(views[1].srv.Buffer.NumElements, 10u);
    EXPECT_EQ(views[1].srv.Shader4ComponentMapping, 0x1688u);
    EXPECT_EQ(views[2].uav.Format, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(views[2].uav.Buffer.Flags, D3D12_BUFFER_UAV_FLAG_NONE);
    // With a stride of 16 the view is structured, so it has no format.
    EXPECT_EQ(views[2].uav.Buffer.StructureByteStride, 16u);

    // An offset of 2048 into a 1024-byte buffer leaves 1024 − 2048 = −1024 bytes, which the UINT
    // size check refuses.
    EXPECT_TRUE(Throws([&] { Device().CreateConstantBufferView(*mRange, 0, *mBuffer, 2048, 0); },
                       Message("DX12 CBV size size -1024 doesn't fit in UINT.")));
}

// Builds an array of 6 slices with 2 mips and two samplers, then writes a view of each into the
// range's four slots.
TEST_F(ViewsDX12Test, TextureAndSamplerViews) {
    TextureDescription description;
    description.format = Format::R16G16B16A16Float;
    description.width = 8;
    description.height = 8;
    description.depthOrArraySize = 6;
    description.isArray = true;
    description.mipLevels = 2;
    auto array = Device().CreateTexture("Array", description, HeapType::Default, TextureState::Common);
    Device().CreateTextureView(*mRange, 0, *array);
    Device().CreateUnorderedAccessTextureView(*mRange, 1, *array);
    SamplerDescription anisotropic;
    // A maxAnisotropy of 2 selects the anisotropic filter.
    anisotropic.maxAnisotropy = 2;
    auto sampler = Device().CreateSampler("Aniso", anisotropic);
    Device().CreateSamplerView(*mRange, 2, *sampler);
    // Only the min and mip filters are linear and only U wraps; the other fields keep their
    // defaults, so V clamps and the comparison is NEVER.
    SamplerDescription linear;
    linear.minFilter = FilterType::Linear;
    linear.mipFilter = FilterType::Linear;
    linear.addressU = TextureAddressMode::Wrap;
    auto linearSampler = Device().CreateSampler("Linear", linear);
    Device().CreateSamplerView(*mRange, 3, *linearSampler);

    const auto& views = Journal().views;
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[0].srv.ViewDimension, D3D12_SRV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(views[0].srv.Texture2DArray.MipLevels, 2u);
    EXPECT_EQ(views[0].srv.Texture2DArray.ArraySize, 6u);
    EXPECT_EQ(views[0].srv.Format, DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_EQ(views[1].uav.ViewDimension, D3D12_UAV_DIMENSION_TEXTURE2DARRAY);
    EXPECT_EQ(views[1].uav.Texture2DArray.ArraySize, 6u);
    EXPECT_EQ(views[2].sampler.Filter, D3D12_FILTER_ANISOTROPIC);
    EXPECT_EQ(views[2].sampler.MaxAnisotropy, 2u);
    EXPECT_EQ(views[3].sampler.Filter, static_cast<D3D12_FILTER>(0x11));
    EXPECT_EQ(views[3].sampler.AddressU, D3D12_TEXTURE_ADDRESS_MODE_WRAP);
    EXPECT_EQ(views[3].sampler.AddressV, D3D12_TEXTURE_ADDRESS_MODE_CLAMP);
    EXPECT_EQ(views[3].sampler.ComparisonFunc, D3D12_COMPARISON_FUNC_NEVER);

    // Render-target and depth views are 2-D views of mip 0 whatever the texture.
    auto rtvHeap = Device().CreateDescriptorHeap("Rtv", DescriptorHeapType::RenderTarget, 2);
    auto rtvRange = rtvHeap->GetDescriptorRange(1);
    // A range of a render-target heap gives a GPU handle of 0.
    EXPECT_EQ(dynamic_cast<DescriptorRangeDX12&>(*rtvRange).GetGPUDescriptorHandle(0).ptr, 0u);
    Device().CreateRenderTargetView(*rtvRange, 0, *array);
    EXPECT_EQ(Journal().views.back().rtv.ViewDimension, D3D12_RTV_DIMENSION_TEXTURE2D);
    EXPECT_EQ(Journal().views.back().rtv.Texture2D.MipSlice, 0u);
}

// A range from the general heap is not a DX12 range, so the checked conversion fails and names the
// argument.
TEST_F(ViewsDX12Test, ArgumentsOfAnotherBackendFailTheCheckedCast) {
    DescriptorHeapGeneral general("General", DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess, 4);
    auto foreign = general.GetDescriptorRange(1);
    EXPECT_TRUE(Throws([&] { Device().CreateConstantBufferView(*foreign, 0, *mBuffer, 0, 0); },
                       InFunction("nq::render::DeviceDX12::CreateConstantBufferView",
                                  "Failed to convert \"dstRange\" of type \"DescriptorRange\" to type "
                                  "\"DescriptorRangeDX12\".")));
    // The failed conversion left no view in the journal.
    EXPECT_TRUE(Journal().views.empty());
}

// Index views and full-size vertex views are refused here; a vertex view with an explicit offset,
// size and stride works.
TEST_F(ResourcesDX12Test, BufferViewsOfTheInterface) {
    // 3000000000 bytes is above the int32 maximum of 2147483647.
    auto buffer = Device().CreateBuffer("Huge", 3000000000ull, HeapType::Default, {BufferUsage::Vertex},
                                        BufferState::Common, BufferFlags::None);
    // The buffer was created with vertex usage only.
    EXPECT_TRUE(Throws([&] { buffer->GetIndexBufferView(IndexFormat::Uint16); },
                       Message("Failed to get a buffer view becase the buffer was not created with usage \"Index\"")));
    EXPECT_TRUE(Throws([&] { buffer->GetVertexBufferView(16); },
                       Message("Buffer \"Huge\" size value 3000000000 doesn't fit in int32 for view.")));
    // Offset 64, size 1024 and stride 16 each fit in int32.
    const VertexBufferView view = buffer->GetVertexBufferView(64, 1024, 16);
    const D3D12_VERTEX_BUFFER_VIEW native = BufferDX12::GetNativeVertexBufferView(view);
    EXPECT_EQ(native.BufferLocation, dynamic_cast<BufferDX12&>(*buffer).GetGPUVirtualAddress() + 64);
    EXPECT_EQ(native.SizeInBytes, 1024u);
    EXPECT_EQ(native.StrideInBytes, 16u);
}

}  // namespace
}  // namespace nq::test
