#pragma once

// The vocabulary of the device-neutral rendering interface: formats, heap
// types, states, usages, pipeline settings and the description records that
// callers fill and hand to the device. Values are exchanged as integers (cache
// keys print them as decimal numbers), so every enumerator's number is fixed.
//
// This header is shared by every backend and never includes a graphics API.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nq::render {

class Buffer;
class RenderPass;
class RootSignature;
class Shader;

enum class Format : uint8_t {
    Unknown = 0,
    R32G32B32A32Float = 1,
    R32G32B32A32Uint = 2,
    R32G32B32A32Sint = 3,
    R32G32B32Float = 4,
    R16G16B16A16Float = 5,
    R16G16B16A16Unorm = 6,
    R16G16B16A16Uint = 7,
    R16G16B16A16Snorm = 8,
    R16G16B16A16Sint = 9,
    R32G32Float = 10,
    R32G32Uint = 11,
    R32G32Sint = 12,
    R8G8B8A8Unorm = 13,
    R8G8B8A8UnormSrgb = 14,
    R8G8B8A8Uint = 15,
    R8G8B8A8Snorm = 16,
    R8G8B8A8Sint = 17,
    R16G16Float = 18,
    R16G16Unorm = 19,
    R16G16Uint = 20,
    R16G16Snorm = 21,
    R16G16Sint = 22,
    D32Float = 23,
    R32Float = 24,
    R32Uint = 25,
    R32Sint = 26,
    D24UnormS8Uint = 27,
    X24TypelessG8Uint = 28,
    R16Float = 29,
    D16Unorm = 30,
    R16Unorm = 31,
    R16Uint = 32,
    R16Snorm = 33,
    R16Sint = 34,
    R8Unorm = 35,
    R8Uint = 36,
    R8Snorm = 37,
    R8Sint = 38,
    A8Unorm = 39,
    B8G8R8A8Unorm = 40,
    B8G8R8A8UnormSrgb = 41,
};

// Number of Format values; every value from 0 to kFormatCount - 1 is valid.
inline constexpr int32_t kFormatCount = 42;

// True for the depth and stencil formats, whose textures get a depth clear
// value instead of a colour one.
constexpr bool IsDepthStencilFormat(Format format) {
    return format == Format::D32Float || format == Format::D24UnormS8Uint || format == Format::X24TypelessG8Uint ||
           format == Format::D16Unorm;
}

enum class HeapType : int32_t { Default = 0, Upload = 1, Readback = 2 };

enum class BufferUsage : int32_t { Uniform = 0, Storage = 1, Indirect = 2, Index = 3, Vertex = 4 };

enum class BufferState : int32_t {
    Common = 0,
    CopyDest = 1,
    CopySource = 2,
    GenericRead = 3,
    IndirectArgument = 4,
    UnorderedAccess = 5,
};

enum class BufferFlags : int32_t {
    None = 0,
    AllowUnorderedAccess = 1,
    DenyShaderResource = 2,
    // Meaningful to the Vulkan backend only; the Direct3D 12 map rejects them.
    VertexBuffer = 3,
    IndexBuffer = 4,
};

enum class TextureState : int32_t {
    Common = 0,
    PixelShaderResource = 1,
    NonPixelShaderResource = 2,
    ShaderResource = 3,
    RenderTarget = 4,
    DepthWrite = 5,
    DepthRead = 6,
    CopyDest = 7,
    CopySource = 8,
    ResolveDest = 9,
    ResolveSource = 10,
    UnorderedAccess = 11,
    Present = 12,
};

// 1 and 2, and 0 and 7, differ only in whether the texture may be a copy
// source, which matters to the Vulkan backend alone.
enum class TextureUsage : int32_t {
    None = 0,
    RenderTarget = 1,
    RenderTargetNoCopySource = 2,
    RenderTargetUnorderedAccess = 3,
    DepthStencil = 4,
    UnorderedAccess = 5,
    DenyShaderResource = 6,
    CopySource = 7,
};

enum class TextureDimension : int32_t { Texture1D = 0, Texture2D = 1, Texture3D = 2 };

enum class PrimitiveTopology : int32_t {
    Undefined = 0,
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
};

enum class PrimitiveTopologyType : int32_t { Point = 0, Line = 1, Triangle = 2 };

enum class FilterType : int32_t { Point = 0, Linear = 1 };

enum class TextureAddressMode : int32_t { Wrap = 0, Mirror = 1, Clamp = 2 };

// Stage index of a shader library and of an embedded shader variant.
enum class ShaderType : int32_t { Vertex = 0, Pixel = 1, Compute = 2 };

inline constexpr int32_t kShaderTypeCount = 3;

enum class DescriptorHeapType : int32_t {
    ConstantBufferShaderResourceUnorderedAccess = 0,
    RenderTarget = 1,
    DepthStencil = 2,
    Sampler = 3,
};

inline constexpr int32_t kDescriptorHeapTypeCount = 4;

enum class DescriptorRangeType : int32_t {
    ShaderResourceTexture = 0,
    ShaderResourceBuffer = 1,
    UnorderedAccessBuffer = 2,
    UnorderedAccessTexture = 3,
    ConstantBuffer = 4,
    Sampler = 5,
};

enum class ShaderVisibility : int32_t { All = 0, Vertex = 1, Pixel = 2 };

enum class IndexFormat : int32_t { Uint16 = 0, Uint32 = 1 };

// What happens to an attachment when a render pass begins.
enum class LoadAction : int32_t { DontCare = 0, Load = 1, Clear = 2 };

enum class BlendFactor : int32_t {
    Zero = 0,
    One = 1,
    SrcColor = 2,
    InvSrcColor = 3,
    SrcAlpha = 4,
    InvSrcAlpha = 5,
    DestAlpha = 6,
    InvDestAlpha = 7,
    DestColor = 8,
    InvDestColor = 9,
};

enum class BlendOp : int32_t { Add = 0, Subtract = 1, RevSubtract = 2, Min = 3, Max = 4 };

enum class FillMode : int32_t { Solid = 0, Wireframe = 1 };

enum class CullMode : int32_t { None = 0, Front = 1, Back = 2 };

enum class FrontFace : int32_t { Clockwise = 0, CounterClockwise = 1 };

// The depth test; the numbers are those of D3D12_COMPARISON_FUNC.
enum class ComparisonFunc : int32_t {
    None = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

struct SamplerDescription {
    FilterType minFilter = FilterType::Point;
    FilterType magFilter = FilterType::Point;
    FilterType mipFilter = FilterType::Point;
    int32_t maxAnisotropy = 1;
    TextureAddressMode addressU = TextureAddressMode::Clamp;
    TextureAddressMode addressV = TextureAddressMode::Clamp;
    TextureAddressMode addressW = TextureAddressMode::Clamp;
};

struct TextureDescription {
    TextureDimension dimension = TextureDimension::Texture2D;
    Format format = Format::Unknown;
    int32_t width = 0;
    int32_t height = 0;
    // Depth of a 3-D texture, else the number of array slices.
    int32_t depthOrArraySize = 1;
    // The texture is viewed as an array.
    bool isArray = false;
    int32_t mipLevels = 1;
    int32_t sampleCount = 1;
    int32_t sampleQuality = 0;
    TextureUsage usage = TextureUsage::None;
    // Optimised clear values of render-target and depth usages.
    std::array<double, 4> clearColor = {0.0, 0.0, 0.0, 0.0};
    double clearDepth = 0.0;
    uint8_t clearStencil = 0;
};

// One range of a descriptor table.
struct DescriptorRangeDescription {
    DescriptorRangeType type = DescriptorRangeType::ShaderResourceTexture;
    int32_t count = 1;
    // First shader register for Direct3D 12, and the default Vulkan binding.
    int32_t baseRegister = 0;
    // When present, replaces baseRegister as the Vulkan binding.
    std::optional<int32_t> vulkanBinding;
};

// Layout of one subresource in a buffer, as copies see it.
struct SubresourceFootprint {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    // Bytes from one row to the next.
    int32_t rowPitch = 0;
    int32_t totalBytes = 0;
};

struct RenderPassColorAttachment {
    // Unknown means the attachment is absent.
    Format format = Format::Unknown;
    LoadAction loadAction = LoadAction::DontCare;
    TextureState initialState = TextureState::Common;
    TextureState finalState = TextureState::UnorderedAccess;
    std::array<double, 4> clearColor = {0.0, 0.0, 0.0, 0.0};
};

struct RenderPassDepthAttachment {
    Format format = Format::Unknown;
    LoadAction loadAction = LoadAction::DontCare;
    TextureState initialState = TextureState::Common;
    TextureState finalState = TextureState::DepthWrite;
    double clearDepth = 0.0;
};

struct RenderPassStencilAttachment {
    Format format = Format::Unknown;
    LoadAction loadAction = LoadAction::DontCare;
    TextureState initialState = TextureState::Common;
    TextureState finalState = TextureState::UnorderedAccess;
    uint8_t clearStencil = 0;
};

inline constexpr int32_t kMaxColorAttachments = 8;

struct RenderPassDescription {
    // 0 to 8; the first colorAttachmentCount entries are in use.
    int32_t colorAttachmentCount = 0;
    std::array<RenderPassColorAttachment, kMaxColorAttachments> colorAttachments = {};
    RenderPassDepthAttachment depthAttachment;
    RenderPassStencilAttachment stencilAttachment;
    int32_t sampleCount = 1;
    int32_t sampleQuality = 0;
};

struct InputElementDescription {
    std::string semanticName;
    int32_t semanticIndex = 0;
    Format format = Format::Unknown;
    int32_t inputSlot = 0;
    // Byte offset within the vertex.
    int32_t offset = 0;
};

// The pointers are not owned; they need to live only while the pipeline is
// created.
struct GraphicsPipelineStateDescription {
    std::vector<InputElementDescription> inputElements;
    RootSignature* mRootSignature = nullptr;
    Shader* mVertexShader = nullptr;
    Shader* mPixelShader = nullptr;
    bool blendEnable = false;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor destBlend = BlendFactor::Zero;
    BlendOp blendOp = BlendOp::Add;
    BlendFactor srcBlendAlpha = BlendFactor::One;
    BlendFactor destBlendAlpha = BlendFactor::Zero;
    BlendOp blendOpAlpha = BlendOp::Add;
    FillMode fillMode = FillMode::Solid;
    CullMode cullMode = CullMode::None;
    FrontFace frontFace = FrontFace::Clockwise;
    bool depthEnable = false;
    bool depthWriteEnable = false;
    ComparisonFunc depthFunc = ComparisonFunc::None;
    PrimitiveTopology primitiveTopology = PrimitiveTopology::TriangleList;
    // The render pass whose formats and sample count the pipeline renders into.
    RenderPass* mRenderPass = nullptr;
};

struct ComputePipelineStateDescription {
    RootSignature* mRootSignature = nullptr;
    Shader* mComputeShader = nullptr;
};

struct IndexBufferView {
    Buffer* mBuffer = nullptr;
    int32_t offset = 0;
    int32_t size = 0;
    IndexFormat format = IndexFormat::Uint32;
};

struct VertexBufferView {
    Buffer* mBuffer = nullptr;
    int32_t offset = 0;
    int32_t size = 0;
    // Bytes per vertex.
    int32_t stride = 0;
};

// Device memory as the backend reports it; when not valid the sizes are 0.
struct MemoryInfo {
    uint64_t available = 0;
    uint64_t total = 0;
    bool valid = false;
};

// Bytes per element of a format; fails for Unknown and for values outside
// the enumeration.
uint32_t GetFormatSizeInBytes(Format format);

// Point, line or triangle class of a topology; Undefined counts as triangles.
PrimitiveTopologyType GetPrimitiveTopologyType(PrimitiveTopology topology);

// Compiler target prefix of a stage ("vs_", "ps_" or "cs_"), to which a
// shader model such as 6_0 is appended.
std::string GetTargetPrefixForShaderType(ShaderType type);

}  // namespace nq::render
