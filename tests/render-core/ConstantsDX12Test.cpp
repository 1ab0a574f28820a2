/*
 * Checks the maps from the renderer's enums to Direct3D 12 values. Each throwing map is driven
 * from a table of expected numbers, then probed just past its end and at -1, where it must throw a
 * message naming the value. Pipeline settings instead fall back to a default value. Timestamp
 * helpers are checked for the query heap they describe and for the tick-to-nanosecond conversion,
 * which rounds to nearest and must not overflow.
 */
#include <PluginBase/Render/DX12/ConstantsDX12.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectThrow.h"

namespace nq::render {
namespace {

using nq::test::Throws;

TEST(ConstantsDX12, FormatOfEveryValue) {
    // DXGI_FORMAT numbers, indexed by Format value.
    constexpr int kDxgi[kFormatCount] = {0,  2,  3,  4,  6,  10, 11, 12, 13, 14, 16, 17, 18, 28,
                                         29, 30, 31, 32, 34, 35, 36, 37, 38, 40, 41, 42, 43, 45,
                                         47, 54, 55, 56, 57, 58, 59, 61, 62, 63, 64, 65, 87, 91};
    for (int32_t value = 0; value < kFormatCount; ++value) {
        // Every Format from 0 to kFormatCount - 1 is compared with the table. Because the array is
        // sized by kFormatCount, fewer initializers would leave zeros and fail these checks.
        EXPECT_EQ(static_cast<int>(GetFormatDX12(static_cast<Format>(value))), kDxgi[value]) << "format " << value;
    }
}

// One map: the Direct3D 12 numbers of its table (indexed by the enumerator)
// and the message for a value outside it.
struct MapCase {
    const char* name;
    std::function<int64_t(int32_t)> map;
    // An empty list means the table is checked elsewhere; kFormatCount then marks where the
    // out-of-range probes start.
    std::vector<int64_t> values;
    // The message must contain "{}", which WithValue replaces with the value that was probed.
    std::string message;
};

// Wraps each typed map as a function from int32 so all the maps share one loop. The int32 is cast
// to the enum without a check, so out-of-range values reach the map.
template <typename Enum, typename Result>
std::function<int64_t(int32_t)> Map(Result (*map)(Enum)) {
    return [map](int32_t value) { return static_cast<int64_t>(map(static_cast<Enum>(value))); };
}

std::vector<MapCase> MapCases() {
    using BufferStateMap = D3D12_RESOURCE_STATES (*)(BufferState);
    using TextureStateMap = D3D12_RESOURCE_STATES (*)(TextureState);
    using BufferFlagsMap = D3D12_RESOURCE_FLAGS (*)(BufferFlags);
    using TextureUsageMap = D3D12_RESOURCE_FLAGS (*)(TextureUsage);
    // The static_casts pick the buffer or texture overload of GetResourceStateDX12 and
    // GetResourceFlagsDX12 to match each case's enum.
    return {
        {"Format", Map<Format>(GetFormatDX12), {}, "Failed to get the DX12 format for the value of {}"},
        {"HeapType", Map<HeapType>(GetHeapTypeDX12), {1, 2, 3}, "Failed to get the DX12 heap type for the value of {}"},
        {"BufferState", Map<BufferState>(static_cast<BufferStateMap>(GetResourceStateDX12)),
         {0x0, 0x400, 0x800, 0xAC3, 0x240, 0x8},
         "Failed to get the DX12 buffer state for the value of {}"},
        {"TextureState", Map<TextureState>(static_cast<TextureStateMap>(GetResourceStateDX12)),
         {0x0, 0x80, 0x40, 0xC0, 0x4, 0x10, 0x20, 0x400, 0x800, 0x1000, 0x2000, 0x8, 0x0},
         "Failed to get the DX12 resource state for the value of {}"},
        {"BufferFlags", Map<BufferFlags>(static_cast<BufferFlagsMap>(GetResourceFlagsDX12)), {0x0, 0x4, 0x8},
         "Failed to get the DX12 resource flags for the value of {}"},
        {"TextureUsage", Map<TextureUsage>(static_cast<TextureUsageMap>(GetResourceFlagsDX12)),
         {0x0, 0x1, 0x1, 0x5, 0x2, 0x4, 0x8, 0x0},
         "Failed to get the DX12 resource flags for the value of {}"},
        {"TextureDimension", Map<TextureDimension>(GetResourceDiamensionDX12), {2, 3, 4},
         "Failed to get the DX12 resource diamension for the value of {}"},
        {"PrimitiveTopology", Map<PrimitiveTopology>(GetPrimitiveTopologyDX12), {0, 1, 2, 3, 4, 5},
         "Failed to get the DX12 primitive topology for the value of {}"},
        {"PrimitiveTopologyType", Map<PrimitiveTopologyType>(GetPrimitiveTopologyTypeDX12), {1, 2, 3},
         "Failed to get the DX12 primitive topology type for the value of {}"},
        {"DescriptorHeapType", Map<DescriptorHeapType>(GetDescriptorHeapTypeDX12), {0, 2, 3, 1},
         "Failed to get the DX12 descriptor heap type for the value of {}"},
        {"FilterType", Map<FilterType>(GetFilterTypeDX12), {0, 1},
         "Failed to get the DX12 texture filter type for the value of {}"},
        {"TextureAddressMode", Map<TextureAddressMode>(GetTextureAddressModeDX12), {1, 2, 3},
         "Failed to get the DX12 texture address mode for the value of {}"},
        {"IndexFormat", Map<IndexFormat>(GetIndexFormatDX12), {57, 42},
         "Failed to get the DX12 index format for the value of {}"},
        {"DescriptorRangeType", Map<DescriptorRangeType>(GetNativeRangeType),
         {D3D12_DESCRIPTOR_RANGE_TYPE_SRV, D3D12_DESCRIPTOR_RANGE_TYPE_SRV, D3D12_DESCRIPTOR_RANGE_TYPE_UAV,
          D3D12_DESCRIPTOR_RANGE_TYPE_UAV, D3D12_DESCRIPTOR_RANGE_TYPE_CBV, D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER},
         "Failed to get the DX12 descriptor range type for the value of {}"},
        {"ShaderVisibility", Map<ShaderVisibility>(GetNativeShaderVisibility), {0, 1, 5},
         "Failed to get the DX12 shager visibility for the value of {}"},
    };
}

std::string WithValue(std::string message, int32_t value) {
    // Only the first "{}" is replaced. A message without one makes find return npos, and replace
    // then throws std::out_of_range.
    return message.replace(message.find("{}"), 2, std::to_string(value));
}

TEST(ConstantsDX12, MapsAndTheirFailures) {
    for (const MapCase& mapCase : MapCases()) {
        SCOPED_TRACE(mapCase.name);
        for (size_t value = 0; value < mapCase.values.size(); ++value) {
            EXPECT_EQ(mapCase.map(static_cast<int32_t>(value)), mapCase.values[value]) << "value " << value;
        }
        // For example, HeapType has three values, so the probes are 3, 4 and -1, each expecting
        // "value of 3" and so on.
        const auto end = mapCase.values.empty() ? kFormatCount : static_cast<int32_t>(mapCase.values.size());
        for (const int32_t bad : {end, end + 1, -1}) {
            if (std::string(mapCase.name) == "Format" && bad < 0) {
                continue;  // Format is unsigned: -1 is 255, covered below.
            }
            EXPECT_TRUE(Throws([&] { mapCase.map(bad); }, WithValue(mapCase.message, bad)));
        }
    }
    // 255 is the unsigned form of the -1 skipped above.
    EXPECT_TRUE(Throws([] { GetFormatDX12(static_cast<Format>(255)); },
                              "Failed to get the DX12 format for the value of 255"));
}

// These two values already lie beyond the BufferFlags table (they are the end and end + 1 probes
// above); this ties the rejection to their names.
TEST(ConstantsDX12, VulkanOnlyBufferFlagsAreRejected) {
    EXPECT_TRUE(Throws([] { GetResourceFlagsDX12(BufferFlags::VertexBuffer); },
                              "Failed to get the DX12 resource flags for the value of 3"));
    EXPECT_TRUE(Throws([] { GetResourceFlagsDX12(BufferFlags::IndexBuffer); },
                              "Failed to get the DX12 resource flags for the value of 4"));
}

// Unlike the maps above, these return a default for values outside their tables instead of
// throwing.
TEST(ConstantsDX12, PipelineSettingsFallBackOutsideTheirTables) {
    EXPECT_EQ(GetBlendDX12(BlendFactor::InvDestColor), D3D12_BLEND_INV_DEST_COLOR);
    EXPECT_EQ(GetBlendDX12(static_cast<BlendFactor>(10)), D3D12_BLEND_ZERO);
    EXPECT_EQ(GetBlendOpDX12(BlendOp::Max), D3D12_BLEND_OP_MAX);
    EXPECT_EQ(GetBlendOpDX12(static_cast<BlendOp>(-1)), D3D12_BLEND_OP_ADD);
    EXPECT_EQ(GetFillModeDX12(FillMode::Wireframe), D3D12_FILL_MODE_WIREFRAME);
    EXPECT_EQ(GetFillModeDX12(static_cast<FillMode>(2)), D3D12_FILL_MODE_SOLID);
    EXPECT_EQ(GetCullModeDX12(CullMode::Back), D3D12_CULL_MODE_BACK);
    EXPECT_EQ(GetCullModeDX12(static_cast<CullMode>(3)), D3D12_CULL_MODE_NONE);
    EXPECT_EQ(GetFrontCounterClockwiseDX12(FrontFace::CounterClockwise), TRUE);
    EXPECT_EQ(GetFrontCounterClockwiseDX12(static_cast<FrontFace>(2)), FALSE);
    EXPECT_EQ(GetComparisonFuncDX12(ComparisonFunc::GreaterEqual), D3D12_COMPARISON_FUNC_GREATER_EQUAL);
    EXPECT_EQ(static_cast<int>(GetComparisonFuncDX12(static_cast<ComparisonFunc>(9))), 0);
}

TEST(ConstantsDX12, TimestampHeapAndTicks) {
    const D3D12_QUERY_HEAP_DESC heap = MakeTimestampQueryHeapDescDX12(12);
    EXPECT_EQ(heap.Type, D3D12_QUERY_HEAP_TYPE_TIMESTAMP);
    EXPECT_EQ(heap.Count, 12u);
    EXPECT_EQ(heap.NodeMask, 0u);
    EXPECT_EQ(kTimestampQueryTypeDX12, D3D12_QUERY_TYPE_TIMESTAMP);
    // A heap with zero slots is refused.
    EXPECT_TRUE(Throws([] { MakeTimestampQueryHeapDescDX12(0); }, "A timestamp query heap needs at least one slot"));

    // Examples: 12345 ticks at 10 MHz is 12345 × 100 = 1234500 ns. At 3 Hz, one tick is
    // 333333333.3 ns and two ticks are 666666666.7 ns, so the result rounds to nearest. 3e15 ticks
    // × 1e9 is 3e24, beyond 2 to the 64th (about 1.8e19), yet 3e15 / 2.4e7 = 1.25e8 s, which is
    // 1.25e17 ns and fits.
    const struct {
        uint64_t ticks;
        uint64_t frequency;
        uint64_t nanoseconds;
    } cases[] = {
        {0, 10000000, 0},
        {12345, 10000000, 1234500},                 // 100 ns per tick
        {1000000007, 1000000000, 1000000007},       // ticks are nanoseconds
        {1, 3, 333333333},                          // rounded down
        {2, 3, 666666667},                          // rounded up
        {3000000000000000, 24000000, 125000000000000000},  // ticks * 10^9 would overflow
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimestampTicksToNanosecondsDX12(c.ticks, c.frequency), c.nanoseconds)
            << c.ticks << " ticks at " << c.frequency;
    }
    // A frequency of 0 must throw rather than divide by zero.
    EXPECT_TRUE(Throws([] { TimestampTicksToNanosecondsDX12(5, 0); },
                       "A timestamp frequency of 0 ticks per second cannot time anything"));
}

}  // namespace
}  // namespace nq::render
