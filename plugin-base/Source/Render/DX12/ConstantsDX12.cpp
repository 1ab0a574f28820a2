/*
 * Translates the renderer's own enumerations into their DXGI and D3D12 counterparts, and builds
 * the description and tick conversion used for timestamp queries. Nearly every converter indexes a
 * fixed table by the enumerator's integer value through Find, so each table's entry order must
 * follow its enumeration's declaration order exactly. Most converters throw on a value outside
 * their table, with the raw integer in the message. The blend factor, blend op, fill mode and cull
 * mode converters instead fall back to a fixed default. The comparison function has no table and
 * relies on both enumerations sharing one numbering.
 */
#include <PluginBase/Render/DX12/ConstantsDX12.h>

#include <array>

#include <PluginBase/Exception.h>

namespace nq::render {

namespace {

// Indexed by Format's integer value, so position N must hold the native format for the Format
// enumerator numbered N. A new Format enumerator needs its native format inserted at the same
// position here, and kFormatCount must grow with it.
constexpr std::array<DXGI_FORMAT, kFormatCount> kFormats = {
    DXGI_FORMAT_UNKNOWN,
    DXGI_FORMAT_R32G32B32A32_FLOAT,
    DXGI_FORMAT_R32G32B32A32_UINT,
    DXGI_FORMAT_R32G32B32A32_SINT,
    DXGI_FORMAT_R32G32B32_FLOAT,
    DXGI_FORMAT_R16G16B16A16_FLOAT,
    DXGI_FORMAT_R16G16B16A16_UNORM,
    DXGI_FORMAT_R16G16B16A16_UINT,
    DXGI_FORMAT_R16G16B16A16_SNORM,
    DXGI_FORMAT_R16G16B16A16_SINT,
    DXGI_FORMAT_R32G32_FLOAT,
    DXGI_FORMAT_R32G32_UINT,
    DXGI_FORMAT_R32G32_SINT,
    DXGI_FORMAT_R8G8B8A8_UNORM,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB,
    DXGI_FORMAT_R8G8B8A8_UINT,
    DXGI_FORMAT_R8G8B8A8_SNORM,
    DXGI_FORMAT_R8G8B8A8_SINT,
    DXGI_FORMAT_R16G16_FLOAT,
    DXGI_FORMAT_R16G16_UNORM,
    DXGI_FORMAT_R16G16_UINT,
    DXGI_FORMAT_R16G16_SNORM,
    DXGI_FORMAT_R16G16_SINT,
    DXGI_FORMAT_D32_FLOAT,
    DXGI_FORMAT_R32_FLOAT,
    DXGI_FORMAT_R32_UINT,
    DXGI_FORMAT_R32_SINT,
    DXGI_FORMAT_D24_UNORM_S8_UINT,
    DXGI_FORMAT_X24_TYPELESS_G8_UINT,
    DXGI_FORMAT_R16_FLOAT,
    DXGI_FORMAT_D16_UNORM,
    DXGI_FORMAT_R16_UNORM,
    DXGI_FORMAT_R16_UINT,
    DXGI_FORMAT_R16_SNORM,
    DXGI_FORMAT_R16_SINT,
    DXGI_FORMAT_R8_UNORM,
    DXGI_FORMAT_R8_UINT,
    DXGI_FORMAT_R8_SNORM,
    DXGI_FORMAT_R8_SINT,
    DXGI_FORMAT_A8_UNORM,
    DXGI_FORMAT_B8G8R8A8_UNORM,
    DXGI_FORMAT_B8G8R8A8_UNORM_SRGB,
};

// Two flags together, usable in constant tables (the headers' flag operators
// are not constexpr everywhere).
template <typename Flags>
constexpr Flags Combine(Flags a, Flags b) {
    // ORs through int because the D3D12 state and flag types are plain enums. The cast back yields
    // a flag combination rather than one of the named enumerators.
    return static_cast<Flags>(static_cast<int>(a) | static_cast<int>(b));
}

// Looks a value up in a table indexed by the enumerator; nullptr outside it.
template <typename Value, size_t N, typename Enum>
const Value* Find(const std::array<Value, N>& table, Enum value) {
    // Widening to int64_t lets a single check reject both negative values and values past the end,
    // whatever the enum's underlying type. Example: with a 3-entry table, values 3 and -1 give
    // nullptr and value 2 gives &table[2].
    const auto index = static_cast<int64_t>(value);
    return index >= 0 && index < static_cast<int64_t>(N) ? &table[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

// Example: the Format enumerator numbered 13 returns kFormats[13], DXGI_FORMAT_R8G8B8A8_UNORM. Any
// value outside 0 to kFormatCount - 1 throws.
DXGI_FORMAT GetFormatDX12(Format format) {
    if (const auto* value = Find(kFormats, format)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 format for the value of {}", static_cast<int32_t>(format));
}

D3D12_HEAP_TYPE GetHeapTypeDX12(HeapType heapType) {
    // Positions 0, 1 and 2 give the default, upload and readback heaps, in HeapType order.
    static constexpr std::array<D3D12_HEAP_TYPE, 3> kTable = {D3D12_HEAP_TYPE_DEFAULT, D3D12_HEAP_TYPE_UPLOAD,
                                                              D3D12_HEAP_TYPE_READBACK};
    if (const auto* value = Find(kTable, heapType)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 heap type for the value of {}", static_cast<int32_t>(heapType));
}

D3D12_RESOURCE_STATES GetResourceStateDX12(BufferState state) {
    // The fifth entry ORs two states, so a buffer in that state can be read as a non-pixel shader
    // resource and as indirect arguments without changing state.
    static constexpr std::array<D3D12_RESOURCE_STATES, 6> kTable = {
        D3D12_RESOURCE_STATE_COMMON,
        D3D12_RESOURCE_STATE_COPY_DEST,
        D3D12_RESOURCE_STATE_COPY_SOURCE,
        D3D12_RESOURCE_STATE_GENERIC_READ,
        Combine(D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT),
        D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
    };
    if (const auto* value = Find(kTable, state)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 buffer state for the value of {}", static_cast<int32_t>(state));
}

D3D12_RESOURCE_STATES GetResourceStateDX12(TextureState state) {
    // The fourth entry combines the pixel and non-pixel shader resource states, so a texture in
    // that state is readable from every shader stage at once.
    static constexpr std::array<D3D12_RESOURCE_STATES, 13> kTable = {
        D3D12_RESOURCE_STATE_COMMON,
        D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE,
        D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE,
        Combine(D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE),
        D3D12_RESOURCE_STATE_RENDER_TARGET,
        D3D12_RESOURCE_STATE_DEPTH_WRITE,
        D3D12_RESOURCE_STATE_DEPTH_READ,
        D3D12_RESOURCE_STATE_COPY_DEST,
        D3D12_RESOURCE_STATE_COPY_SOURCE,
        D3D12_RESOURCE_STATE_RESOLVE_DEST,
        D3D12_RESOURCE_STATE_RESOLVE_SOURCE,
        D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
        D3D12_RESOURCE_STATE_PRESENT,
    };
    if (const auto* value = Find(kTable, state)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 resource state for the value of {}", static_cast<int32_t>(state));
}

D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(BufferFlags flags) {
    // Only the integers 0, 1 and 2 convert. Any other value throws, for example 3.
    static constexpr std::array<D3D12_RESOURCE_FLAGS, 3> kTable = {D3D12_RESOURCE_FLAG_NONE,
                                                                   D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS,
                                                                   D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE};
    if (const auto* value = Find(kTable, flags)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 resource flags for the value of {}", static_cast<int32_t>(flags));
}

D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(TextureUsage usage) {
    // Several TextureUsage values share a flag set: positions 1 and 2 both allow render targets
    // only, and the last position gives no flags, like position 0. Only position 3 combines
    // render-target and unordered access.
    static constexpr std::array<D3D12_RESOURCE_FLAGS, 8> kTable = {
        D3D12_RESOURCE_FLAG_NONE,
        D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
        D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET,
        Combine(D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
        D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL,
        D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS,
        D3D12_RESOURCE_FLAG_DENY_SHADER_RESOURCE,
        D3D12_RESOURCE_FLAG_NONE,
    };
    if (const auto* value = Find(kTable, usage)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 resource flags for the value of {}", static_cast<int32_t>(usage));
}

D3D12_RESOURCE_DIMENSION GetResourceDiamensionDX12(TextureDimension dimension) {
    // Integers 0, 1 and 2 map to the 1D, 2D and 3D resource dimensions.
    static constexpr std::array<D3D12_RESOURCE_DIMENSION, 3> kTable = {
        D3D12_RESOURCE_DIMENSION_TEXTURE1D, D3D12_RESOURCE_DIMENSION_TEXTURE2D, D3D12_RESOURCE_DIMENSION_TEXTURE3D};
    if (const auto* value = Find(kTable, dimension)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 resource diamension for the value of {}", static_cast<int32_t>(dimension));
}

D3D_PRIMITIVE_TOPOLOGY GetPrimitiveTopologyDX12(PrimitiveTopology topology) {
    // Position 0 yields D3D_PRIMITIVE_TOPOLOGY_UNDEFINED, so this table is one entry longer than
    // the topology-type table below.
    static constexpr std::array<D3D_PRIMITIVE_TOPOLOGY, 6> kTable = {
        D3D_PRIMITIVE_TOPOLOGY_UNDEFINED, D3D_PRIMITIVE_TOPOLOGY_POINTLIST,    D3D_PRIMITIVE_TOPOLOGY_LINELIST,
        D3D_PRIMITIVE_TOPOLOGY_LINESTRIP, D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST, D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP};
    if (const auto* value = Find(kTable, topology)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 primitive topology for the value of {}", static_cast<int32_t>(topology));
}

D3D12_PRIMITIVE_TOPOLOGY_TYPE GetPrimitiveTopologyTypeDX12(PrimitiveTopologyType type) {
    // No undefined entry here, so index 0 is already the point type.
    static constexpr std::array<D3D12_PRIMITIVE_TOPOLOGY_TYPE, 3> kTable = {D3D12_PRIMITIVE_TOPOLOGY_TYPE_POINT,
                                                                            D3D12_PRIMITIVE_TOPOLOGY_TYPE_LINE,
                                                                            D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE};
    if (const auto* value = Find(kTable, type)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 primitive topology type for the value of {}", static_cast<int32_t>(type));
}

D3D12_DESCRIPTOR_HEAP_TYPE GetDescriptorHeapTypeDX12(DescriptorHeapType type) {
    static constexpr std::array<D3D12_DESCRIPTOR_HEAP_TYPE, 4> kTable = {
        D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, D3D12_DESCRIPTOR_HEAP_TYPE_DSV,
        D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER};
    if (const auto* value = Find(kTable, type)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 descriptor heap type for the value of {}", static_cast<int32_t>(type));
}

D3D12_FILTER_TYPE GetFilterTypeDX12(FilterType type) {
    // DeviceDX12::CreateSamplerView packs three of these results into one D3D12_FILTER.
    static constexpr std::array<D3D12_FILTER_TYPE, 2> kTable = {D3D12_FILTER_TYPE_POINT, D3D12_FILTER_TYPE_LINEAR};
    if (const auto* value = Find(kTable, type)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 texture filter type for the value of {}", static_cast<int32_t>(type));
}

D3D12_TEXTURE_ADDRESS_MODE GetTextureAddressModeDX12(TextureAddressMode mode) {
    static constexpr std::array<D3D12_TEXTURE_ADDRESS_MODE, 3> kTable = {
        D3D12_TEXTURE_ADDRESS_MODE_WRAP, D3D12_TEXTURE_ADDRESS_MODE_MIRROR, D3D12_TEXTURE_ADDRESS_MODE_CLAMP};
    if (const auto* value = Find(kTable, mode)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 texture address mode for the value of {}", static_cast<int32_t>(mode));
}

DXGI_FORMAT GetIndexFormatDX12(IndexFormat format) {
    // Integer 0 selects 16-bit indices and 1 selects 32-bit indices.
    static constexpr std::array<DXGI_FORMAT, 2> kTable = {DXGI_FORMAT_R16_UINT, DXGI_FORMAT_R32_UINT};
    if (const auto* value = Find(kTable, format)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 index format for the value of {}", static_cast<int32_t>(format));
}

D3D12_DESCRIPTOR_RANGE_TYPE GetNativeRangeType(DescriptorRangeType type) {
    // Positions 0 and 1 both give SRV, and 2 and 3 both give UAV, so the native range type loses
    // the distinction between each pair. Positions 4 and 5 give CBV and sampler.
    static constexpr std::array<D3D12_DESCRIPTOR_RANGE_TYPE, 6> kTable = {
        D3D12_DESCRIPTOR_RANGE_TYPE_SRV, D3D12_DESCRIPTOR_RANGE_TYPE_SRV, D3D12_DESCRIPTOR_RANGE_TYPE_UAV,
        D3D12_DESCRIPTOR_RANGE_TYPE_UAV, D3D12_DESCRIPTOR_RANGE_TYPE_CBV, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER};
    if (const auto* value = Find(kTable, type)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 descriptor range type for the value of {}", static_cast<int32_t>(type));
}

D3D12_SHADER_VISIBILITY GetNativeShaderVisibility(ShaderVisibility visibility) {
    // Only three visibilities exist here: all stages, vertex only and pixel only.
    static constexpr std::array<D3D12_SHADER_VISIBILITY, 3> kTable = {
        D3D12_SHADER_VISIBILITY_ALL, D3D12_SHADER_VISIBILITY_VERTEX, D3D12_SHADER_VISIBILITY_PIXEL};
    if (const auto* value = Find(kTable, visibility)) {
        return *value;
    }
    NQ_THROW("Failed to get the DX12 shager visibility for the value of {}", static_cast<int32_t>(visibility));
}

D3D12_BLEND GetBlendDX12(BlendFactor factor) {
    static constexpr std::array<D3D12_BLEND, 10> kTable = {
        D3D12_BLEND_ZERO,      D3D12_BLEND_ONE,          D3D12_BLEND_SRC_COLOR,  D3D12_BLEND_INV_SRC_COLOR,
        D3D12_BLEND_SRC_ALPHA, D3D12_BLEND_INV_SRC_ALPHA, D3D12_BLEND_DEST_ALPHA, D3D12_BLEND_INV_DEST_ALPHA,
        D3D12_BLEND_DEST_COLOR, D3D12_BLEND_INV_DEST_COLOR};
    const auto* value = Find(kTable, factor);
    // An out-of-range factor yields D3D12_BLEND_ZERO instead of throwing.
    return value ? *value : D3D12_BLEND_ZERO;
}

D3D12_BLEND_OP GetBlendOpDX12(BlendOp op) {
    static constexpr std::array<D3D12_BLEND_OP, 5> kTable = {D3D12_BLEND_OP_ADD, D3D12_BLEND_OP_SUBTRACT,
                                                             D3D12_BLEND_OP_REV_SUBTRACT, D3D12_BLEND_OP_MIN,
                                                             D3D12_BLEND_OP_MAX};
    const auto* value = Find(kTable, op);
    // An out-of-range op falls back to addition instead of throwing.
    return value ? *value : D3D12_BLEND_OP_ADD;
}

D3D12_FILL_MODE GetFillModeDX12(FillMode mode) {
    static constexpr std::array<D3D12_FILL_MODE, 2> kTable = {D3D12_FILL_MODE_SOLID, D3D12_FILL_MODE_WIREFRAME};
    const auto* value = Find(kTable, mode);
    // An out-of-range mode falls back to solid fill.
    return value ? *value : D3D12_FILL_MODE_SOLID;
}

D3D12_CULL_MODE GetCullModeDX12(CullMode mode) {
    static constexpr std::array<D3D12_CULL_MODE, 3> kTable = {D3D12_CULL_MODE_NONE, D3D12_CULL_MODE_FRONT,
                                                              D3D12_CULL_MODE_BACK};
    const auto* value = Find(kTable, mode);
    // An out-of-range mode falls back to no culling.
    return value ? *value : D3D12_CULL_MODE_NONE;
}

// Any other value, including an out-of-range one, gives FALSE.
BOOL GetFrontCounterClockwiseDX12(FrontFace face) { return face == FrontFace::CounterClockwise ? TRUE : FALSE; }

D3D12_COMPARISON_FUNC GetComparisonFuncDX12(ComparisonFunc func) {
    const auto value = static_cast<int32_t>(func);
    // The integer is passed through unchanged when it lies in 0 to 8, so ComparisonFunc's
    // numbering must match D3D12_COMPARISON_FUNC's. Any other value becomes 0.
    return value >= 0 && value <= 8 ? static_cast<D3D12_COMPARISON_FUNC>(value) : static_cast<D3D12_COMPARISON_FUNC>(0);
}

D3D12_QUERY_HEAP_DESC MakeTimestampQueryHeapDescDX12(uint32_t count) {
    // A zero count throws before any description is built.
    if (count == 0) {
        NQ_THROW_CODE(512, "A timestamp query heap needs at least one slot");
    }
    D3D12_QUERY_HEAP_DESC description{};
    description.Type = D3D12_QUERY_HEAP_TYPE_TIMESTAMP;
    description.Count = count;
    // NodeMask 0 targets the single-adapter case.
    description.NodeMask = 0;
    return description;
}

uint64_t TimestampTicksToNanosecondsDX12(uint64_t ticks, uint64_t frequency) {
    if (frequency == 0) {
        NQ_THROW_CODE(512, "A timestamp frequency of 0 ticks per second cannot time anything");
    }
    constexpr uint64_t kNanosecondsPerSecond = 1000000000;
    // Splitting into whole seconds and a remainder keeps the multiplication by 1e9 away from the
    // full tick count. Example: ticks 2500 at frequency 1000 gives seconds 2 and rest 500, so
    // fraction is 500 * 1e9 / 1000 = 5e8, and the result is 2,500,000,000 ns.
    const uint64_t seconds = ticks / frequency;
    const uint64_t rest = ticks % frequency;
    // rest < frequency, so the fraction is below one second.
    const double fraction = static_cast<double>(rest) * 1e9 / static_cast<double>(frequency);
    // Adding 0.5 before truncation rounds the fractional part to the nearest nanosecond.
    return seconds * kNanosecondsPerSecond + static_cast<uint64_t>(fraction + 0.5);
}

}  // namespace nq::render
