/*
 * Builds D3D12 texture resources behind the Texture interface, or adopts existing ones. The first
 * constructor fills a committed-resource request from a TextureDescription in Init. The second
 * wraps a resource the caller already has, such as a swap-chain buffer, and fills the description
 * from the resource's own desc. Both replace a Common starting state with one chosen from the
 * usage. The class also reports the shader-resource-view dimension and the copy footprint of one
 * subresource.
 */
#include <PluginBase/Render/DX12/TextureDX12.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

namespace nq::render {

namespace {

// These formats get a depth/stencil clear value in Init instead of a colour one.
bool IsDepthFormat(Format format) {
    return format == Format::D32Float || format == Format::D24UnormS8Uint || format == Format::X24TypelessG8Uint ||
           format == Format::D16Unorm;
}

// D3D12 accepts an optimized clear value only for render-target or depth-stencil resources, so
// only these usages pass one.
bool HasClearValue(TextureUsage usage) {
    return usage == TextureUsage::RenderTarget || usage == TextureUsage::RenderTargetNoCopySource ||
           usage == TextureUsage::RenderTargetUnorderedAccess || usage == TextureUsage::DepthStencil;
}

// Depth-stencil wins over every other flag. Without the render-target flag the result is None even
// if unordered access is allowed. For example, RT|UAV gives RenderTargetUnorderedAccess;
// RenderTargetNoCopySource is never produced here.
TextureUsage UsageOfFlags(D3D12_RESOURCE_FLAGS flags) {
    if ((flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL) != 0) {
        return TextureUsage::DepthStencil;
    }
    if ((flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET) == 0) {
        return TextureUsage::None;
    }
    if ((flags & D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS) != 0) {
        return TextureUsage::RenderTargetUnorderedAccess;
    }
    return TextureUsage::RenderTarget;
}

}  // namespace

// DepthStencil maps to DepthWrite; None and any other usage start in CopyDest.
TextureState TextureDX12::GetStartingState(TextureUsage usage) {
    switch (usage) {
    case TextureUsage::RenderTarget:
    case TextureUsage::RenderTargetNoCopySource:
    case TextureUsage::RenderTargetUnorderedAccess: return TextureState::RenderTarget;
    case TextureUsage::DepthStencil: return TextureState::DepthWrite;
    default: return TextureState::CopyDest;
    }
}

TextureDX12::TextureDX12(ID3D12Device* device, std::string_view name, HeapType heapType,
                         const TextureDescription& description, TextureState initialState)
    : Texture(name, heapType, description, initialState), mDevice(device) {
    Init();
}

TextureDX12::TextureDX12(ID3D12Device* device, std::string_view name, ComPtr<ID3D12Resource> resource,
                         Format expectedFormat, TextureState state, const std::array<double, 4>& clearColor)
    : Texture(name, HeapType::Default, TextureDescription{}, state), mDevice(device) {
    if (!resource) {
        NQ_THROW("Failed to wrap texture \"{}\": no resource", name);
    }
    const D3D12_RESOURCE_DESC native = resource->GetDesc();
    // The format must match exactly; there is no conversion between compatible formats.
    if (GetFormatDX12(expectedFormat) != native.Format) {
        NQ_THROW("Unexpected texture format");
    }
    TextureDescription& description = GetMutableDescription();
    switch (native.Dimension) {
    case D3D12_RESOURCE_DIMENSION_TEXTURE1D: description.dimension = TextureDimension::Texture1D; break;
    case D3D12_RESOURCE_DIMENSION_TEXTURE3D: description.dimension = TextureDimension::Texture3D; break;
    // Any dimension other than 1D or 3D, including buffer or unknown, is recorded as 2D.
    default: description.dimension = TextureDimension::Texture2D; break;
    }
    description.format = expectedFormat;
    // The 64-bit native width is narrowed through uint32_t to fit the int32_t field.
    description.width = static_cast<int32_t>(static_cast<uint32_t>(native.Width));
    description.height = static_cast<int32_t>(native.Height);
    description.depthOrArraySize = native.DepthOrArraySize;
    // isArray is always false for a wrapped resource, so GetShaderResourceViewDimension picks a
    // non-array view for it.
    description.isArray = false;
    description.mipLevels = native.MipLevels;
    description.sampleCount = static_cast<int32_t>(native.SampleDesc.Count);
    description.sampleQuality = static_cast<int32_t>(native.SampleDesc.Quality);
    description.usage = UsageOfFlags(native.Flags);
    description.clearColor = clearColor;
    description.clearDepth = 0.0;
    description.clearStencil = 0;
    // Only Common is replaced. The swap chain passes Present, which is kept as given.
    if (state == TextureState::Common) {
        SetState(GetStartingState(description.usage));
    }
    // The resource is stored only after every check passes, so a throw leaves mTexture empty.
    mTexture = std::move(resource);
}

void TextureDX12::Init() {
    const TextureDescription& description = GetDescription();
    // Only Default-heap textures get a usage-based state; textures on other heaps keep the state
    // they were given.
    if (GetHeapType() == HeapType::Default && GetState() == TextureState::Common) {
        SetState(GetStartingState(description.usage));
    }

    D3D12_HEAP_PROPERTIES heapProps{};
    heapProps.Type = GetHeapTypeDX12(GetHeapType());
    heapProps.CPUPageProperty = D3D12_CPU_PAGE_PROPERTY_UNKNOWN;
    heapProps.MemoryPoolPreference = D3D12_MEMORY_POOL_UNKNOWN;
    // Node masks of 1 select the single GPU node.
    heapProps.CreationNodeMask = 1;
    heapProps.VisibleNodeMask = 1;

    D3D12_RESOURCE_DESC heapDesc{};
    heapDesc.Dimension = GetResourceDiamensionDX12(description.dimension);
    heapDesc.Alignment = 0;
    // Width goes through uint32_t into the 64-bit field, mirroring the wrap constructor.
    heapDesc.Width = static_cast<UINT64>(static_cast<uint32_t>(description.width));
    heapDesc.Height = static_cast<UINT>(description.height);
    heapDesc.DepthOrArraySize = static_cast<UINT16>(description.depthOrArraySize);
    heapDesc.MipLevels = static_cast<UINT16>(description.mipLevels);
    heapDesc.Format = GetFormatDX12(description.format);
    heapDesc.SampleDesc.Count = static_cast<UINT>(description.sampleCount);
    heapDesc.SampleDesc.Quality = static_cast<UINT>(description.sampleQuality);
    heapDesc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    heapDesc.Flags = GetResourceFlagsDX12(description.usage);

    const D3D12_RESOURCE_STATES state = GetResourceStateDX12(GetState());

    // For usages without a clear value a null pointer is passed, as D3D12 requires for them.
    D3D12_CLEAR_VALUE optimizedClearValue{};
    const D3D12_CLEAR_VALUE* optimizedClearValuePtr = nullptr;
    if (HasClearValue(description.usage)) {
        optimizedClearValue.Format = heapDesc.Format;
        if (IsDepthFormat(description.format)) {
            optimizedClearValue.DepthStencil.Depth = static_cast<float>(description.clearDepth);
            optimizedClearValue.DepthStencil.Stencil = description.clearStencil;
        } else {
            for (size_t i = 0; i < 4; ++i) {
                optimizedClearValue.Color[i] = static_cast<float>(description.clearColor[i]);
            }
        }
        optimizedClearValuePtr = &optimizedClearValue;
    }

    // Any earlier resource is released before CreateCommittedResource writes a new one into
    // mTexture.
    mTexture.Reset();
    NQ_DX12_DEVICE_CHECK(mDevice,
                         mDevice->CreateCommittedResource(&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state,
                                                          optimizedClearValuePtr, IID_PPV_ARGS(&mTexture)),
                         "mDevice.CreateCommittedResource(&heapProps, D3D12_HEAP_FLAG_NONE, &heapDesc, state, "
                         "optimizedClearValuePtr, IID_PPV_ARGS(&mTexture))");
    SetDebugNameDX12(mTexture.Get(), GetName());
}

D3D12_SRV_DIMENSION TextureDX12::GetShaderResourceViewDimension() const {
    const TextureDescription& description = GetDescription();
    // A 2D texture with a sample count above 1 is multisampled: sampleCount 4 with isArray false
    // gives TEXTURE2DMS. A dimension outside the switch gives UNKNOWN.
    switch (description.dimension) {
    case TextureDimension::Texture1D:
        return description.isArray ? D3D12_SRV_DIMENSION_TEXTURE1DARRAY : D3D12_SRV_DIMENSION_TEXTURE1D;
    case TextureDimension::Texture2D:
        if (description.sampleCount <= 1) {
            return description.isArray ? D3D12_SRV_DIMENSION_TEXTURE2DARRAY : D3D12_SRV_DIMENSION_TEXTURE2D;
        }
        return description.isArray ? D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY : D3D12_SRV_DIMENSION_TEXTURE2DMS;
    case TextureDimension::Texture3D: return D3D12_SRV_DIMENSION_TEXTURE3D;
    }
    return D3D12_SRV_DIMENSION_UNKNOWN;
}

SubresourceFootprint TextureDX12::GetSubresourceFootprint(Subresource subresource) {
    // Uses the live resource's desc, not the stored description. The subresource index is mip +
    // slice × mipLevels: mip 2 of slice 1 with 5 mips gives 2 + 1×5 = 7. The footprint of that
    // single subresource is computed at base offset 0.
    const D3D12_RESOURCE_DESC description = mTexture->GetDesc();
    const UINT index = static_cast<UINT>(subresource.mipLevel) +
                       static_cast<UINT>(subresource.arraySlice) * static_cast<UINT>(description.MipLevels);
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
    UINT64 totalBytes = 0;
    mDevice->GetCopyableFootprints(&description, index, 1, 0, &footprint, nullptr, nullptr, &totalBytes);
    SubresourceFootprint result{};
    result.width = static_cast<int32_t>(footprint.Footprint.Width);
    result.height = static_cast<int32_t>(footprint.Footprint.Height);
    result.depth = static_cast<int32_t>(footprint.Footprint.Depth);
    result.rowPitch = static_cast<int32_t>(footprint.Footprint.RowPitch);
    result.totalBytes = static_cast<int32_t>(totalBytes);
    return result;
}

}  // namespace nq::render
