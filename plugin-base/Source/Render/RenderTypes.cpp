/*
 * Maps render enums to derived values: format byte sizes, topology classes and shader target
 * prefixes. Any value outside the handled cases throws.
 */
#include <PluginBase/Render/RenderTypes.h>

#include <PluginBase/Exception.h>

namespace nq::render {

// The size is chosen by the enum's integer value in fixed ranges. For example, value 20 falls in
// 13 to 28 and gives 4 bytes, value 4 gives 12, and a value past 41 throws.
uint32_t GetFormatSizeInBytes(Format format) {
    const int32_t value = static_cast<int32_t>(format);
    if (format == Format::Unknown) {
        NQ_THROW("Failed to get size of Format::Unknown");
    }
    if (value >= 1 && value <= 3) {
        return 16;
    }
    if (value == 4) {
        return 12;
    }
    if (value >= 5 && value <= 12) {
        return 8;
    }
    if (value >= 13 && value <= 28) {
        return 4;
    }
    if (value >= 29 && value <= 34) {
        return 2;
    }
    if (value >= 35 && value <= 39) {
        return 1;
    }
    if (value == 40 || value == 41) {
        return 4;
    }
    NQ_THROW("Failed to get format size for the value of {}", value);
}

PrimitiveTopologyType GetPrimitiveTopologyType(PrimitiveTopology topology) {
    switch (topology) {
    case PrimitiveTopology::PointList: return PrimitiveTopologyType::Point;
    case PrimitiveTopology::LineList:
    case PrimitiveTopology::LineStrip: return PrimitiveTopologyType::Line;
    // Undefined is grouped with the triangle topologies.
    case PrimitiveTopology::Undefined:
    case PrimitiveTopology::TriangleList:
    case PrimitiveTopology::TriangleStrip: return PrimitiveTopologyType::Triangle;
    }
    NQ_THROW("Failed to get primitive topology type of primitive topology of {}", static_cast<int32_t>(topology));
}

// Returns only the stage part of the target string, for example "cs_" for compute.
std::string GetTargetPrefixForShaderType(ShaderType type) {
    switch (type) {
    case ShaderType::Vertex: return "vs_";
    case ShaderType::Pixel: return "ps_";
    case ShaderType::Compute: return "cs_";
    }
    NQ_THROW("Failed to get target prefix for shader type {}", static_cast<int32_t>(type));
}

}  // namespace nq::render
