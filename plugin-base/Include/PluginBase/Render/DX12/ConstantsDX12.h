#pragma once

// The Direct3D 12 values of the render enumerations. Every map fails with its
// own message (nq::Exception, 512) for a value outside its table; the blend,
// fill, cull, winding and comparison maps used by the graphics pipeline fall
// back to a fixed value instead.

#if !defined(_WIN32)
#include <winadapter.h>
#endif
#include <d3d12.h>

#include <cstdint>

#include <PluginBase/Render/RenderTypes.h>

namespace nq::render {

DXGI_FORMAT GetFormatDX12(Format format);
D3D12_HEAP_TYPE GetHeapTypeDX12(HeapType heapType);
D3D12_RESOURCE_STATES GetResourceStateDX12(BufferState state);
D3D12_RESOURCE_STATES GetResourceStateDX12(TextureState state);
D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(BufferFlags flags);
D3D12_RESOURCE_FLAGS GetResourceFlagsDX12(TextureUsage usage);
D3D12_RESOURCE_DIMENSION GetResourceDiamensionDX12(TextureDimension dimension);
D3D_PRIMITIVE_TOPOLOGY GetPrimitiveTopologyDX12(PrimitiveTopology topology);
D3D12_PRIMITIVE_TOPOLOGY_TYPE GetPrimitiveTopologyTypeDX12(PrimitiveTopologyType type);
D3D12_DESCRIPTOR_HEAP_TYPE GetDescriptorHeapTypeDX12(DescriptorHeapType type);
D3D12_FILTER_TYPE GetFilterTypeDX12(FilterType type);
D3D12_TEXTURE_ADDRESS_MODE GetTextureAddressModeDX12(TextureAddressMode mode);
DXGI_FORMAT GetIndexFormatDX12(IndexFormat format);
D3D12_DESCRIPTOR_RANGE_TYPE GetNativeRangeType(DescriptorRangeType type);
D3D12_SHADER_VISIBILITY GetNativeShaderVisibility(ShaderVisibility visibility);

// Graphics-pipeline settings; values outside the tables fall back to ZERO,
// ADD, SOLID, NONE, clockwise and comparison 0.
D3D12_BLEND GetBlendDX12(BlendFactor factor);
D3D12_BLEND_OP GetBlendOpDX12(BlendOp op);
D3D12_FILL_MODE GetFillModeDX12(FillMode mode);
D3D12_CULL_MODE GetCullModeDX12(CullMode mode);
BOOL GetFrontCounterClockwiseDX12(FrontFace face);
D3D12_COMPARISON_FUNC GetComparisonFuncDX12(ComparisonFunc func);

// Timestamps (TimestampQueries): a query heap of `count` timestamp slots on
// node 0; a slot is written by EndQuery with kTimestampQueryTypeDX12 and read
// as 64-bit ticks after ResolveQueryData; the queue's timestamp frequency
// (ticks per second) turns ticks into nanoseconds. A count of 0 throws
// nq::Exception (512).
inline constexpr D3D12_QUERY_TYPE kTimestampQueryTypeDX12 = D3D12_QUERY_TYPE_TIMESTAMP;
D3D12_QUERY_HEAP_DESC MakeTimestampQueryHeapDescDX12(uint32_t count);
// Ticks at `frequency` per second in nanoseconds, to the nearest, without
// the overflow of ticks * 10^9 (exact while the result fits in 64 bits). A
// frequency of 0 throws nq::Exception (512).
uint64_t TimestampTicksToNanosecondsDX12(uint64_t ticks, uint64_t frequency);

}  // namespace nq::render
