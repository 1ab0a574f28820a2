#pragma once

// The common base of every GPU pass built on an embedded shader: the shader's
// name, the defines that select its variant, its root signature, the resources
// a pass reads and writes (from which the barriers before the pass follow),
// the root binders and a per-command-list cache of descriptor tables.
//
// Derived wrappers keep their inputs as plain members; a recording operation
// of the compute or render base first has the wrapper declare what it uses
// (so every barrier is recorded before the pass's encoder opens), then binds
// the pipeline of the current variant and the root parameters.
//
// A wrapper belongs to one render context and is used by the one thread that
// holds it; it must outlive every command list whose finished callbacks refer
// to it.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/DescriptorHeap.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/EmbeddedShaderData.h>
#include <PluginBase/Render/RenderTypes.h>
#include <PluginBase/Render/UniquePtr.h>

namespace nq {

class CommandListWrapper;

class ShaderWrapperBase {
public:
    enum class DescriptorTableKind : int32_t {
        TextureShaderResource = 0,
        TextureUnorderedAccess = 1,
        Sampler = 2,
        RenderTarget = 3,
        DepthStencil = 4,
    };

    // What one pass reads and writes. Buffers are collected and transitioned
    // by Apply; textures are transitioned as they are declared.
    class ParametersUsing {
    public:
        explicit ParametersUsing(CommandListWrapper& wrapper) : mWrapper(&wrapper) {}

        void UseShaderResourceBuffer(std::string_view name, render::Buffer* buffer, render::ShaderType type);
        void UseUnorderedAccessBuffer(std::string_view name, render::Buffer* buffer, render::ShaderType type);
        void UseShaderResourceTexture(std::string_view name, render::Texture* texture, render::ShaderType type);
        void UseUnorderedAccessTexture(std::string_view name, render::Texture* texture, render::ShaderType type);

        // Buffers read go to GenericRead, then buffers written to
        // UnorderedAccess; the pending copy encoder is closed; both maps are
        // emptied.
        void Apply();

        CommandListWrapper& GetWrapper() const noexcept { return *mWrapper; }

        // Compute if any compute shader uses the buffer, else vertex, else
        // pixel; an empty set fails.
        static render::PipelineStage GetStage(const std::set<render::ShaderType>& types);

    private:
        // In declaration order, so the barriers of one pass come out in a
        // fixed order.
        using BufferUses = std::vector<std::pair<render::Buffer*, std::set<render::ShaderType>>>;
        static void AddUse(BufferUses& uses, render::Buffer* buffer, render::ShaderType type);

        CommandListWrapper* mWrapper;
        BufferUses mBuffersRead;
        BufferUses mBuffersWritten;
    };

    // Tables of one wrapper within one command list, keyed by kind and by
    // the table's first resource.
    class DescriptorTableCache {
    public:
        explicit DescriptorTableCache(render::Device& device) : mDevice(&device) {}

        struct Entry {
            render::UniquePtr<render::DescriptorRange> range;
            std::vector<const void*> remaining;
        };

        // (range, reused) for exactly these resources; a new range's views are
        // still to be written.
        std::pair<render::DescriptorRange*, bool> Get(DescriptorTableKind kind,
                                                      const std::vector<const void*>& resources);

    private:
        render::Device* mDevice;
        std::unordered_map<DescriptorTableKind, std::unordered_map<const void*, std::vector<Entry>>> mTables;
    };

    virtual ~ShaderWrapperBase();

    ShaderWrapperBase(const ShaderWrapperBase&) = delete;
    ShaderWrapperBase& operator=(const ShaderWrapperBase&) = delete;

    // The define texts that select the shader variant, byte-wise ascending.
    virtual render::DefineSet GetDefines() = 0;
    // Adds the root parameters, in root-index order, to a fresh root signature.
    virtual void DefineRootSignature(render::RootSignature& rootSignature) = 0;
    // Declares every buffer and texture the next pass reads or writes.
    virtual void DeclareParametersUsing(ParametersUsing& parametersUsing) = 0;
    // Binds constants and resources on the open encoder.
    virtual void SetRootParameters(render::GraphicsAndComputeCommandEncoderBase& encoder) = 0;

    // "{A, B=2}" for the defines; the empty text for none.
    std::string GetVariantKey();

    std::pair<render::DescriptorRange*, bool> GetDescriptorTable(render::CommandList& commandList,
                                                                 DescriptorTableKind kind,
                                                                 const std::vector<render::Texture*>& resources);

    void SetShaderResourceBuffer(render::GraphicsAndComputeCommandEncoderBase& encoder, std::string_view name,
                                 uint32_t rootIndex, render::Buffer* buffer, int32_t offset);
    void SetUnorderedAccessBuffer(render::GraphicsAndComputeCommandEncoderBase& encoder, std::string_view name,
                                  uint32_t rootIndex, render::Buffer* buffer, int32_t offset);
    void SetShaderResourceTexture(render::GraphicsAndComputeCommandEncoderBase& encoder, std::string_view name,
                                  uint32_t rootIndex, render::Texture* texture);
    void SetUnorderedAccessTexture(render::GraphicsAndComputeCommandEncoderBase& encoder, std::string_view name,
                                   uint32_t rootIndex, render::Texture* texture);
    // The sampler's range comes from the calling thread's framework cache.
    void SetSampler(render::GraphicsAndComputeCommandEncoderBase& encoder, uint32_t rootIndex,
                    const render::SamplerDescription& description);

    // Fails with "Root parameter {name} was not set" for a null pointer.
    static void CheckPtr(std::string_view name, const void* pointer);

    render::Device& GetDevice() const noexcept { return *mDevice; }
    const std::string& GetName() const noexcept { return mName; }
    size_t GetDescriptorTableCacheCount() const noexcept { return mDescriptorTableCaches.size(); }

protected:
    ShaderWrapperBase(render::Device& device, std::string_view name);

private:
    render::Device* mDevice;
    std::string mName;
    std::unordered_map<render::CommandList*, std::unique_ptr<DescriptorTableCache>> mDescriptorTableCaches;
};

}  // namespace nq
