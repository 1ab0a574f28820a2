/*
 * Shared support for shader wrappers: binding root parameters on an encoder, caching texture
 * descriptor tables per command list, and recording resource state transitions before work is
 * encoded. ParametersUsing collects buffer uses and merges a repeated buffer with all the shader
 * types that touch it. Apply then turns the collected uses into buffer transitions on the wrapper.
 * Textures are transitioned as soon as they are declared. Texture tables come from a
 * DescriptorTableCache kept per command list, so a table holding the same textures is reused
 * within one list and its view is created only when the table is new. The buffer and texture
 * setters reject a null resource through CheckPtr, which names the root parameter in the error.
 */
#include <PluginBase/RenderUtils/ShaderWrapperBase.h>

#include <algorithm>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/ThreadResourcesCache.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

namespace nq {

using render::BufferState;
using render::DescriptorHeapType;
using render::PipelineStage;
using render::ShaderType;

namespace {

// Texture shader-resource and unordered-access tables share the combined CBV/SRV/UAV heap.
// Samplers, render targets and depth stencils each map to their own heap type. A value outside the
// enum falls out of the switch and reaches the throw.
DescriptorHeapType GetHeapType(ShaderWrapperBase::DescriptorTableKind kind) {
    switch (kind) {
        case ShaderWrapperBase::DescriptorTableKind::TextureShaderResource:
        case ShaderWrapperBase::DescriptorTableKind::TextureUnorderedAccess:
            return DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess;
        case ShaderWrapperBase::DescriptorTableKind::Sampler:
            return DescriptorHeapType::Sampler;
        case ShaderWrapperBase::DescriptorTableKind::RenderTarget:
            return DescriptorHeapType::RenderTarget;
        case ShaderWrapperBase::DescriptorTableKind::DepthStencil:
            return DescriptorHeapType::DepthStencil;
    }
    NQ_THROW("Unexpected descriptor table kind {}", static_cast<int32_t>(kind));
}

}  // namespace

// The linear search keeps entries in first-use order. A buffer that is already present gains the
// extra shader type instead of a second entry, so each buffer is transitioned once per Apply. For
// example, buffer B used by Vertex and then by Pixel ends up as the single entry {B, {Vertex,
// Pixel}}.
void ShaderWrapperBase::ParametersUsing::AddUse(BufferUses& uses, render::Buffer* buffer, ShaderType type) {
    const auto found =
        std::find_if(uses.begin(), uses.end(), [buffer](const auto& use) { return use.first == buffer; });
    if (found != uses.end()) {
        found->second.insert(type);
    } else {
        uses.emplace_back(buffer, std::set<ShaderType>{type});
    }
}

void ShaderWrapperBase::ParametersUsing::UseShaderResourceBuffer(std::string_view name, render::Buffer* buffer,
                                                                 ShaderType type) {
    CheckPtr(name, buffer);
    AddUse(mBuffersRead, buffer, type);
}

void ShaderWrapperBase::ParametersUsing::UseUnorderedAccessBuffer(std::string_view name, render::Buffer* buffer,
                                                                  ShaderType type) {
    CheckPtr(name, buffer);
    AddUse(mBuffersWritten, buffer, type);
}

// Textures are transitioned immediately rather than collected, so the shader type plays no part
// here and is ignored.
void ShaderWrapperBase::ParametersUsing::UseShaderResourceTexture(std::string_view name, render::Texture* texture,
                                                                  ShaderType /*type*/) {
    CheckPtr(name, texture);
    mWrapper->TransitionTexture(texture, render::TextureState::ShaderResource);
}

void ShaderWrapperBase::ParametersUsing::UseUnorderedAccessTexture(std::string_view name, render::Texture* texture,
                                                                   ShaderType /*type*/) {
    CheckPtr(name, texture);
    mWrapper->TransitionTexture(texture, render::TextureState::UnorderedAccess);
}

// Reads are transitioned before writes. Copy encoding is then ended and both lists are emptied, so
// the next round of declarations starts fresh. A buffer declared both read and written gets both
// transitions, and the unordered-access one comes last.
void ShaderWrapperBase::ParametersUsing::Apply() {
    for (const auto& [buffer, types] : mBuffersRead) {
        mWrapper->TransitionBuffer(buffer, BufferState::GenericRead, GetStage(types));
    }
    for (const auto& [buffer, types] : mBuffersWritten) {
        mWrapper->TransitionBuffer(buffer, BufferState::UnorderedAccess, GetStage(types));
    }
    mWrapper->EndCopyEncoding();
    mBuffersRead.clear();
    mBuffersWritten.clear();
}

// Picks one stage by precedence: Compute, then Vertex, then Pixel. For example, {Vertex, Pixel}
// yields VertexShader, the earlier of the two stages. An empty set, or one holding only other
// types, throws.
PipelineStage ShaderWrapperBase::ParametersUsing::GetStage(const std::set<ShaderType>& types) {
    if (types.count(ShaderType::Compute) != 0) {
        return PipelineStage::ComputeShader;
    }
    if (types.count(ShaderType::Vertex) != 0) {
        return PipelineStage::VertexShader;
    }
    if (types.count(ShaderType::Pixel) != 0) {
        return PipelineStage::PixelShader;
    }
    NQ_THROW("Unexpected set of shader types");
}

// Tables are looked up first by kind and first resource, then by an exact match of the remaining
// resources, so {A, B} and {A, C} are separate entries under A. The returned bool is true when the
// range already holds its views, and false when it is freshly allocated and the caller must fill
// it.
std::pair<render::DescriptorRange*, bool> ShaderWrapperBase::DescriptorTableCache::Get(
    DescriptorTableKind kind, const std::vector<const void*>& resources) {
    if (resources.empty()) {
        NQ_THROW("A descriptor table needs at least one resource");
    }
    auto& entries = mTables[kind][resources.front()];
    for (auto& entry : entries) {
        if (std::equal(entry.remaining.begin(), entry.remaining.end(), resources.begin() + 1, resources.end())) {
            return {entry.range.get(), true};
        }
    }
    // On a miss, a range sized to the resource count is taken from the current thread's heap of
    // the matching type, and the new Entry owns it.
    auto& heap = mDevice->GetCurrentThreadContext().GetDescriptorHeap(GetHeapType(kind));
    Entry entry;
    entry.range = heap.GetDescriptorRange(static_cast<int32_t>(resources.size()));
    entry.remaining.assign(resources.begin() + 1, resources.end());
    entries.push_back(std::move(entry));
    // The range is held through a pointer, so the returned DescriptorRange address does not change
    // when the entries vector grows and moves its elements.
    return {entries.back().range.get(), false};
}

ShaderWrapperBase::ShaderWrapperBase(render::Device& device, std::string_view name) : mDevice(&device), mName(name) {}

ShaderWrapperBase::~ShaderWrapperBase() = default;

// Joins the defines into a brace-wrapped, comma-separated key. For example, defines A=1 and B give
// "{A=1, B}", and no defines give an empty string. The size check skips the separator before the
// first define, because at that point the key holds only "{".
std::string ShaderWrapperBase::GetVariantKey() {
    const auto defines = GetDefines();
    if (defines.empty()) {
        return {};
    }
    std::string key = "{";
    for (const auto& define : defines) {
        if (key.size() > 1) {
            key += ", ";
        }
        key += define;
    }
    return key + "}";
}

std::pair<render::DescriptorRange*, bool> ShaderWrapperBase::GetDescriptorTable(
    render::CommandList& commandList, DescriptorTableKind kind, const std::vector<render::Texture*>& resources) {
    // Each command list gets its own cache, created lazily on first use, so tables are shared only
    // among bindings recorded on the same list.
    auto found = mDescriptorTableCaches.find(&commandList);
    if (found == mDescriptorTableCaches.end()) {
        found = mDescriptorTableCaches.emplace(&commandList, std::make_unique<DescriptorTableCache>(*mDevice)).first;
        // The ranges go back to their heaps once the GPU has finished the list.
        render::CommandList* key = &commandList;
        commandList.AddFinishedCallback([this, key] { mDescriptorTableCaches.erase(key); });
    }
    // The texture pointers are widened to const void* because the cache keys tables by untyped
    // resource addresses.
    return found->second->Get(kind, std::vector<const void*>(resources.begin(), resources.end()));
}

void ShaderWrapperBase::SetShaderResourceBuffer(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                                std::string_view name, uint32_t rootIndex, render::Buffer* buffer,
                                                int32_t offset) {
    CheckPtr(name, buffer);
    encoder.SetRootShaderResourceBufferView(rootIndex, *buffer, offset);
}

void ShaderWrapperBase::SetUnorderedAccessBuffer(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                                 std::string_view name, uint32_t rootIndex, render::Buffer* buffer,
                                                 int32_t offset) {
    CheckPtr(name, buffer);
    encoder.SetRootUnorderedAccessBufferView(rootIndex, *buffer, offset);
}

// Binds a single-texture table. The view is written only when the range is new, so rebinding the
// same texture on the same list reuses the existing descriptor.
void ShaderWrapperBase::SetShaderResourceTexture(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                                 std::string_view name, uint32_t rootIndex, render::Texture* texture) {
    CheckPtr(name, texture);
    auto [range, reused] =
        GetDescriptorTable(encoder.GetCommandList(), DescriptorTableKind::TextureShaderResource, {texture});
    if (!reused) {
        mDevice->CreateTextureView(*range, 0, *texture);
    }
    encoder.SetRootDescriptorTable(rootIndex, *range, 0);
}

void ShaderWrapperBase::SetUnorderedAccessTexture(render::GraphicsAndComputeCommandEncoderBase& encoder,
                                                  std::string_view name, uint32_t rootIndex,
                                                  render::Texture* texture) {
    CheckPtr(name, texture);
    auto [range, reused] =
        GetDescriptorTable(encoder.GetCommandList(), DescriptorTableKind::TextureUnorderedAccess, {texture});
    if (!reused) {
        mDevice->CreateUnorderedAccessTextureView(*range, 0, *texture);
    }
    encoder.SetRootDescriptorTable(rootIndex, *range, 0);
}

// Sampler ranges come from the thread's resource cache, looked up by description, and bypass the
// per-list table cache.
void ShaderWrapperBase::SetSampler(render::GraphicsAndComputeCommandEncoderBase& encoder, uint32_t rootIndex,
                                   const render::SamplerDescription& description) {
    auto& range = mDevice->GetThreadResourcesCache().GetSamplerDescriptorRange(*mDevice, description);
    encoder.SetRootDescriptorTable(rootIndex, range, 0);
}

void ShaderWrapperBase::CheckPtr(std::string_view name, const void* pointer) {
    if (pointer == nullptr) {
        NQ_THROW("Root parameter {} was not set", name);
    }
}

}  // namespace nq
