/*
 * Every recording object keeps a raw pointer to the single Log owned by its FakeDevice, so the
 * device must outlive its buffers, heaps, ranges, root signatures and command lists; a buffer also
 * writes to that log when it is destroyed. A test gets a command list from MakeCommandList, opens
 * encoders on it, and reads the log back with Lines, passing the log size taken before the step
 * under test as `first`. Lines are appended in call order. Textures, descriptor heaps and queues
 * are made without a log line; heaps and queues are counted instead.
 */
#pragma once

// The render interface without a GPU, for every test that needs a render but
// no device work: a FakeRender holds FakeDevices (or none: plug-ins of the
// host-side tests make their renders this way and need no Vulkan device).
// A FakeDevice's objects write every call that matters to the GPU utilities
// into one shared log, as text: barriers, copies, bindings, dispatches,
// draws, created objects and descriptor ranges. Encoders update resource
// states the way the backends do, so barrier decisions can be followed from
// one pass to the next. The device counts its queues and heaps, and can be
// told to refuse a heap type or a number of shader libraries.

#include <cstring>
#include <functional>
#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CommandEncoder.h>
#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/Device.h>
#include <PluginBase/Render/Render.h>
#include <PluginBase/Render/RenderPass.h>
#include <PluginBase/Render/SwapChain.h>
#include <PluginBase/PluginBaseCommon.h>

namespace nq::test {

using namespace nq::render;

using Log = std::vector<std::string>;

// Reads the name through the ObjectWithName base, so buffers, textures, signatures, pipelines and
// samplers all appear in the log the same way.
inline std::string NameOf(const ObjectWithName& object) { return object.GetName(); }

// A buffer backed by CPU memory: mBytes holds `size` bytes, so every map returns the same memory
// and a test can inspect what the code under test wrote there.
class RecordingBuffer : public Buffer {
public:
    // mBytes(size) value-initialises the vector, so a new buffer starts as `size` zero bytes.
    RecordingBuffer(std::string_view name, uint64_t size, HeapType heap, BufferUsages usages, BufferState state,
                    BufferFlags flags, Log* log)
        : Buffer(name, size, heap, std::move(usages), state, flags), mBytes(size), mLog(log) {}
    // Logged as "destroy <name>", so a test can check when the code under test releases a buffer.
    // mLog must still be alive at this point.
    ~RecordingBuffer() override { mLog->push_back(fmt::format("destroy {}", GetName())); }
    // Both range arguments are ignored: every map returns the start of mBytes. Nested maps are
    // allowed, and each one is counted in mMapped.
    void* DoMap(int32_t, int32_t) override {
        ++mMapped;
        return mBytes.data();
    }
    void DoUnmap() override {
        // An Unmap that finds no open map throws rather than letting the count go negative, so an
        // unbalanced Unmap shows up at the call that caused it.
        if (mMapped == 0) {
            throw std::logic_error("unmapped more often than mapped");
        }
        --mMapped;
    }
    std::vector<uint8_t> mBytes;
    // The number of maps not yet undone; a test can check that it is back to 0 once the code under
    // test is done with the buffer.
    int mMapped = 0;
    Log* mLog;
};

// Has no memory of its own. Every footprint it returns is a default-constructed
// SubresourceFootprint, whatever subresource is asked for.
class RecordingTexture : public Texture {
public:
    using Texture::Texture;
    SubresourceFootprint GetSubresourceFootprint(Subresource) override { return {}; }
};

// Carries only a name of the form "heap#n", so views and table bindings that refer to different
// ranges can be told apart in the log.
class RecordingRange : public DescriptorRange {
public:
    RecordingRange(std::string name) : mName(std::move(name)) {}
    std::string mName;
};

// Hands out ranges without checking them against mCount. Each range is named after the heap
// followed by a per-heap counter that starts at 0, so the third range taken from heap "srv" is
// "srv#2". The request is logged with its size, e.g. "range srv#2 of 4".
class FakeDescriptorHeap : public DescriptorHeap {
public:
    FakeDescriptorHeap(std::string_view name, DescriptorHeapType type, int32_t count, Log* log)
        : DescriptorHeap(name), mType(type), mCount(count), mLog(log) {}
    UniquePtr<DescriptorRange> GetDescriptorRange(int32_t count) override {
        auto name = fmt::format("{}#{}", GetName(), mNext++);
        mLog->push_back(fmt::format("range {} of {}", name, count));
        // mLive counts ranges not yet destroyed, and the deleter lowers it again, so a test can
        // spot ranges that were leaked. The deleter captures `this`, so the heap must outlive
        // every range it gave out.
        ++mLive;
        return UniquePtr<DescriptorRange>(new RecordingRange(name), [this](DescriptorRange* range) {
            --mLive;
            delete range;
        });
    }
    // Kept only for tests to read; neither mType nor mCount affects how ranges are handed out.
    DescriptorHeapType mType;
    int32_t mCount;
    Log* mLog;
    int mNext = 0;
    int mLive = 0;
};

// A null range prints "none", as an absent attachment does in graphics.Open. Any non-null range is
// cast to RecordingRange, so only ranges from FakeDescriptorHeap may be passed here.
inline std::string RangeName(DescriptorRange* range) {
    return range ? static_cast<RecordingRange*>(range)->mName : std::string("none");
}

// Shared by all three encoder kinds. Each line is the kind, a dot and the call, e.g.
// "compute.Dispatch(8, 1, 1, 64, 1, 1)", so one log shows how passes interleave.
template <typename Base>
class RecordingEncoderBase : public Base {
public:
    RecordingEncoderBase(std::string kind, Log* log) : mKind(std::move(kind)), mLog(log) {}
    void Record(const std::string& text) { mLog->push_back(mKind + "." + text); }

    // The state is logged as its enum's integer and then stored on the texture, as a backend would
    // do, so a later barrier request for the same texture sees the state this one left.
    void DoTextureTransitionBarrier(Texture& texture, TextureState state) override {
        Record(fmt::format("TextureTransition({}, {})", NameOf(texture), static_cast<int>(state)));
        texture.SetState(state);
    }
    // Logs the buffer, the new state and both pipeline stages, all as integers, and then stores
    // the state on the buffer for later barrier requests.
    void DoBufferTransitionBarrier(Buffer& buffer, BufferState state, PipelineStage source,
                                 PipelineStage destination) override {
        Record(fmt::format("BufferTransition({}, {}, {}, {})", NameOf(buffer), static_cast<int>(state),
                           static_cast<int>(source), static_cast<int>(destination)));
        buffer.SetState(state);
    }
    // Unordered-access barriers change no state; they are only logged.
    void TextureUnorderedAccessBarrier(Texture& texture) override {
        Record(fmt::format("TextureUAV({})", NameOf(texture)));
    }
    void BufferUnorderedAccessBarrier(Buffer& buffer) override { Record(fmt::format("BufferUAV({})", NameOf(buffer))); }
    void EndEncoding() override { Record("End"); }

protected:
    std::string mKind;
    Log* mLog;
};

// Adds root bindings and access to the command list to the base. The copy encoder derives from
// RecordingEncoderBase directly and gets neither.
template <typename Base>
class RecordingBindingEncoder : public RecordingEncoderBase<Base> {
public:
    RecordingBindingEncoder(std::string kind, Log* log, CommandList* list)
        : RecordingEncoderBase<Base>(std::move(kind), log), mList(list) {}
    // Returns the list that opened this encoder. The pointer is not owned, so the list must
    // outlive the encoder.
    CommandList& GetCommandList() override { return *mList; }
    // The logged index is the position within the range, written after the range's name, e.g.
    // "Table(0, srv#0, 3)".
    void SetRootDescriptorTable(uint32_t root, DescriptorRange& range, int32_t index) override {
        this->Record(fmt::format("Table({}, {}, {})", root, RangeName(&range), index));
    }
    void DoSetRootConstantBufferView(uint32_t root, Buffer& buffer, int32_t offset) override {
        this->Record(fmt::format("CBV({}, {}, {})", root, NameOf(buffer), offset));
    }
    void DoSetRootShaderResourceBufferView(uint32_t root, Buffer& buffer, int32_t offset) override {
        this->Record(fmt::format("SRV({}, {}, {})", root, NameOf(buffer), offset));
    }
    void DoSetRootUnorderedAccessBufferView(uint32_t root, Buffer& buffer, int32_t offset) override {
        this->Record(fmt::format("UAV({}, {}, {})", root, NameOf(buffer), offset));
    }
    // Descriptor heaps set on an encoder are neither logged nor stored.
    void SetDescriptorHeaps(DescriptorHeap&, DescriptorHeap*) override {}
    void SetRootSignature(RootSignature& signature) override {
        this->Record(fmt::format("RootSignature({})", NameOf(signature)));
    }

protected:
    CommandList* mList;
};

class RecordingComputeEncoder : public RecordingBindingEncoder<ComputeCommandEncoder> {
public:
    using RecordingBindingEncoder::RecordingBindingEncoder;
    void SetPipelineState(ComputePipelineState& state) override { Record(fmt::format("Pipeline({})", NameOf(state))); }
    // All six arguments are logged in the order given: three group counts followed by three sizes.
    void Dispatch(uint32_t x, uint32_t y, uint32_t z, uint32_t sx, uint32_t sy, uint32_t sz) override {
        Record(fmt::format("Dispatch({}, {}, {}, {}, {}, {})", x, y, z, sx, sy, sz));
    }
    // Only the arguments buffer and its offset are logged. The three trailing counts are dropped,
    // so a test cannot check them in the log.
    void DoDispatchIndirect(Buffer& arguments, int32_t offset, uint32_t, uint32_t, uint32_t) override {
        Record(fmt::format("DispatchIndirect({}, {})", NameOf(arguments), offset));
    }
};

class RecordingGraphicsEncoder : public RecordingBindingEncoder<GraphicsCommandEncoder> {
public:
    using RecordingBindingEncoder::RecordingBindingEncoder;
    // view.mBuffer is dereferenced without a check, so every vertex or index view passed here must
    // name a buffer.
    void DoSetVertexBuffer(const VertexBufferView& view, uint32_t slot) override {
        Record(fmt::format("VertexBuffer({}, {}, {}, {}, {})", NameOf(*view.mBuffer), view.offset, view.size,
                           view.stride, slot));
    }
    void DoSetIndexBuffer(const IndexBufferView& view) override {
        Record(fmt::format("IndexBuffer({}, {}, {}, {})", NameOf(*view.mBuffer), view.offset, view.size,
                           static_cast<int>(view.format)));
    }
    // Only width and height are logged, and for scissors only right and bottom, so origins do not
    // show in the log.
    void SetViewport(const Viewport& v) override { Record(fmt::format("Viewport({}, {})", v.width, v.height)); }
    void SetScissorRect(const ScissorRect& r) override { Record(fmt::format("Scissor({}, {})", r.right, r.bottom)); }
    void SetPipelineState(GraphicsPipelineState& state) override {
        Record(fmt::format("Pipeline({})", NameOf(state)));
    }
    void Draw(uint32_t start, uint32_t count) override { Record(fmt::format("Draw({}, {})", start, count)); }
    // Instanced and non-indexed indirect draws are logged by name only, without their arguments.
    void DrawInstanced(uint32_t, uint32_t, uint32_t, uint32_t) override { Record("DrawInstanced"); }
    void DrawIndexed(uint32_t start, uint32_t count) override {
        Record(fmt::format("DrawIndexed({}, {})", start, count));
    }
    void DrawIndexedInstanced(uint32_t, uint32_t, uint32_t, uint32_t) override { Record("DrawIndexedInstanced"); }
    void DoDrawInstancedIndirect(Buffer&, int32_t) override { Record("DrawInstancedIndirect"); }
    void DoDrawIndexedInstancedIndirect(Buffer& arguments, int32_t offset) override {
        Record(fmt::format("DrawIndexedIndirect({}, {})", NameOf(arguments), offset));
    }
};

// Region copies and texture-to-texture copies are logged by name only. The whole-resource copies
// between buffers, and from buffer to texture, also log names and the offset.
class RecordingCopyEncoder : public RecordingEncoderBase<CopyCommandEncoder> {
public:
    using RecordingEncoderBase::RecordingEncoderBase;
    void DoCopyToTextureFromBuffer(Texture&, Subresource, uint32_t, uint32_t, Buffer&, const SubresourceFootprint&,
                                 int32_t) override {
        Record("CopyRegionToTexture");
    }
    void DoCopyToTextureFromBuffer(Texture& dst, Subresource, Buffer& src, int32_t offset) override {
        Record(fmt::format("CopyToTexture({}, {}, {})", NameOf(dst), NameOf(src), offset));
    }
    void DoCopyToBufferFromTexture(Buffer&, const SubresourceFootprint&, int32_t, uint32_t, uint32_t, Texture&,
                                 Subresource, uint32_t, uint32_t, uint32_t, uint32_t) override {
        Record("CopyRegionToBuffer");
    }
    void DoCopyToBufferFromTexture(Buffer&, int32_t, Texture&, Subresource) override { Record("CopyToBuffer"); }
    void CopyTexture(Texture&, Subresource, Texture&, Subresource) override { Record("CopyTexture"); }
    void DoCopyBuffer(Buffer& dst, Buffer& src) override {
        Record(fmt::format("CopyBuffer({}, {})", NameOf(dst), NameOf(src)));
    }
    void DoCopyBufferRegion(Buffer&, int32_t, Buffer&, int32_t, int32_t) override { Record("CopyBufferRegion"); }
};

// Every encoder it opens writes to the same log as the list. The opening is logged before the
// encoder exists, so a pass reads as "compute.Open", then "compute.…" lines, then "compute.End".
class RecordingCommandList : public CommandList {
public:
    RecordingCommandList(std::string_view name, Log* log) : CommandList(name), mLog(log) {}
    UniquePtr<GraphicsCommandEncoder> CreateGraphicsCommandEncoder(
        const GraphicsCommandEncoderDescription& d) override {
        // Logs the render pass name, which requires mRenderPass to be non-null, then the size and
        // the colour, depth and stencil ranges, each "none" when null.
        mLog->push_back(fmt::format("graphics.Open({}, {}x{}, {}, {}, {})", NameOf(*d.mRenderPass), d.width,
                                    d.height, RangeName(d.mColorAttachments), RangeName(d.mDepthAttachment),
                                    RangeName(d.mStencilAttachment)));
        return MakeUnique<GraphicsCommandEncoder, RecordingGraphicsEncoder>("graphics", mLog, this);
    }
    UniquePtr<ComputeCommandEncoder> CreateComputeCommandEncoder() override {
        mLog->push_back("compute.Open");
        return MakeUnique<ComputeCommandEncoder, RecordingComputeEncoder>("compute", mLog, this);
    }
    UniquePtr<CopyCommandEncoder> CreateCopyCommandEncoder() override {
        mLog->push_back("copy.Open");
        // The copy encoder gets no list pointer, since it has no GetCommandList.
        return MakeUnique<CopyCommandEncoder, RecordingCopyEncoder>("copy", mLog);
    }
    void SetDescriptorHeaps(DescriptorHeap&, DescriptorHeap*) override {}
    void BeginEvent(std::string_view name) override { mLog->push_back(fmt::format("BeginEvent({})", name)); }
    void EndEvent() override { mLog->push_back("EndEvent"); }
    Log* mLog;
};

// Exists only so that FakeDevice can count queues. Every call throws logic_error, so code that
// executes command lists on a queue cannot run against this fake.
class RecordingQueue : public CommandQueue {
public:
    using CommandQueue::CommandQueue;
    UniquePtr<CommandList> CreateCommandList(std::string_view) override { throw std::logic_error("not used"); }
    UniquePtr<SwapChain> CreateSwapChain(const SwapChainDescription&) override { throw std::logic_error("not used"); }

protected:
    UniquePtr<CommandQueueCompletionEvent> DoExecute(CommandList&) override { throw std::logic_error("not used"); }
};

class RecordingShaderLibrary : public ShaderLibrary {
public:
    using ShaderLibrary::ShaderLibrary;
    // Any shader type yields a fresh, empty Shader.
    UniquePtr<Shader> GetShader(ShaderType) override { return MakeUnique<Shader>(); }
};

// Each root parameter becomes a line "root <name>: …"; descriptor tables are logged only as
// "table", without their ranges.
class RecordingRootSignature : public RootSignature {
public:
    RecordingRootSignature(std::string_view name, Log* log) : RootSignature(name), mLog(log) {}
    void Add(const std::string& text) { mLog->push_back(fmt::format("root {}: {}", GetName(), text)); }
    void AddDescriptorTable(const std::vector<DescriptorRangeDescription>&, ShaderVisibility) override {
        Add("table");
    }
    void AddConstantBufferView(int32_t reg, int32_t binding, ShaderVisibility v) override {
        Add(fmt::format("CBV b{} binding {} visibility {}", reg, binding, static_cast<int>(v)));
    }
    // The overload without a binding uses the register as the binding, so AddConstantBufferView(2,
    // v) logs "CBV b2 binding 2 visibility …". The SRV and UAV overloads below do the same.
    void AddConstantBufferView(int32_t reg, ShaderVisibility v) override { AddConstantBufferView(reg, reg, v); }
    void AddShaderResourceBufferView(int32_t reg, int32_t binding, ShaderVisibility v) override {
        Add(fmt::format("SRV t{} binding {} visibility {}", reg, binding, static_cast<int>(v)));
    }
    void AddShaderResourceBufferView(int32_t reg, ShaderVisibility v) override {
        AddShaderResourceBufferView(reg, reg, v);
    }
    void AddUnorderedAccessBufferView(int32_t reg, int32_t binding, ShaderVisibility v) override {
        Add(fmt::format("UAV u{} binding {} visibility {}", reg, binding, static_cast<int>(v)));
    }
    void AddUnorderedAccessBufferView(int32_t reg, ShaderVisibility v) override {
        AddUnorderedAccessBufferView(reg, reg, v);
    }
    Log* mLog;
};

class FakeDevice : public Device {
public:
    FakeDevice(std::string_view name, Render& render) : Device(name, render) {}
    // The destructor body runs before members are destroyed, so thread contexts go while mLog and
    // the counters still exist.
    ~FakeDevice() override { DestroyThreadContexts(); }

    using Device::SetMaxBufferSize;
    using Device::SetMaxTextureSize;
    using Device::SetWaveOperationsSupported;

    UniquePtr<RootSignature> CreateRootSignature(std::string_view name) override {
        mLog.push_back(fmt::format("create RootSignature {}", name));
        return MakeUnique<RootSignature, RecordingRootSignature>(name, &mLog);
    }
    UniquePtr<Buffer> CreateBuffer(std::string_view name, uint64_t size, HeapType heap, const BufferUsages& usages,
                                   BufferState state, BufferFlags flags) override {
        // Validation runs before logging, so a size that makes it throw leaves no "create Buffer"
        // line.
        ValidateBufferSizeOrThrow(name, static_cast<int64_t>(size));
        mLog.push_back(fmt::format("create Buffer {} of {}", name, size));
        return MakeUnique<Buffer, RecordingBuffer>(name, size, heap, usages, state, flags, &mLog);
    }
    UniquePtr<Texture> CreateTexture(std::string_view name, const TextureDescription& description, HeapType heap,
                                     TextureState state) override {
        // Textures are created without a log line.
        return MakeUnique<Texture, RecordingTexture>(name, heap, description, state);
    }
    UniquePtr<Sampler> CreateSampler(std::string_view name, const SamplerDescription& description) override {
        mLog.push_back(fmt::format("create Sampler '{}'", name));
        return MakeUnique<Sampler>(name, description);
    }
    UniquePtr<ShaderLibrary> CreateShaderLibraryFromSource(std::string_view, const std::string&,
                                                           const ShaderCompileOptionsMap&) override {
        throw std::logic_error("not used");
    }
    UniquePtr<ShaderLibrary> CreateShaderLibraryFromEmbeddedData(std::string_view name,
                                                                 const DefineSet& defines) override {
        // Defines are joined with commas in the set's iteration order, so two defines A and B give
        // "create ShaderLibrary name [A,B]", and an empty set gives "[]".
        std::string text;
        for (const auto& define : defines) {
            text += (text.empty() ? "" : ",") + define;
        }
        mLog.push_back(fmt::format("create ShaderLibrary {} [{}]", name, text));
        // The attempt is logged even when it is refused. mFailLibraries counts down, so setting it
        // to 2 refuses the next two libraries and lets the third through.
        if (mFailLibraries > 0) {
            --mFailLibraries;
            NQ_THROW("library refused");
        }
        return MakeUnique<ShaderLibrary, RecordingShaderLibrary>(name);
    }
    UniquePtr<DescriptorHeap> CreateDescriptorHeap(std::string_view name, DescriptorHeapType type,
                                                   int32_t count) override {
        // Refuses only the chosen type. A refused heap is not counted in mHeapsMade, and no heap
        // creation writes a log line.
        if (mFailHeapType && *mFailHeapType == type) {
            NQ_THROW("Heap {} refused", name);
        }
        ++mHeapsMade;
        return MakeUnique<DescriptorHeap, FakeDescriptorHeap>(name, type, count, &mLog);
    }
    // Buffer views are neither logged nor checked; only texture and sampler views are written to
    // the log.
    void CreateConstantBufferView(DescriptorRange&, int32_t, Buffer&, int32_t, int32_t) override {}
    void CreateShaderResourceBufferView(DescriptorRange&, int32_t, Buffer&, int32_t, int32_t, int32_t) override {}
    void CreateUnorderedAccessBufferView(DescriptorRange&, int32_t, Buffer&, int32_t, int32_t, int32_t) override {}
    void CreateTextureView(DescriptorRange& range, int32_t index, Texture& texture) override {
        mLog.push_back(fmt::format("view SRV {}[{}] = {}", RangeName(&range), index, NameOf(texture)));
    }
    void CreateUnorderedAccessTextureView(DescriptorRange& range, int32_t index, Texture& texture) override {
        mLog.push_back(fmt::format("view UAV {}[{}] = {}", RangeName(&range), index, NameOf(texture)));
    }
    void CreateSamplerView(DescriptorRange& range, int32_t index, Sampler& sampler) override {
        mLog.push_back(fmt::format("view Sampler {}[{}] = '{}'", RangeName(&range), index, NameOf(sampler)));
    }
    void CreateRenderTargetView(DescriptorRange& range, int32_t index, Texture& texture) override {
        mLog.push_back(fmt::format("view RTV {}[{}] = {}", RangeName(&range), index, NameOf(texture)));
    }
    void CreateDepthStencilView(DescriptorRange& range, int32_t index, Texture& texture) override {
        mLog.push_back(fmt::format("view DSV {}[{}] = {}", RangeName(&range), index, NameOf(texture)));
    }
    UniquePtr<RenderPass> CreateRenderPass(std::string_view name, const RenderPassDescription& description) override {
        mLog.push_back(fmt::format("create RenderPass {}", name));
        // Logs and then leaves the actual creation to the base Device.
        return Device::CreateRenderPass(name, description);
    }
    UniquePtr<GraphicsPipelineState> CreateGraphicsPipelineState(
        std::string_view name, const GraphicsPipelineStateDescription& description) override {
        mLog.push_back(fmt::format("create GraphicsPipelineState {}", name));
        return MakeUnique<GraphicsPipelineState>(name, description);
    }
    UniquePtr<ComputePipelineState> CreateComputePipelineState(
        std::string_view name, const ComputePipelineStateDescription& description) override {
        mLog.push_back(fmt::format("create ComputePipelineState {}", name));
        return MakeUnique<ComputePipelineState>(name, description);
    }
    // Returns mMemoryInfo when a test has set it; otherwise it asks the base Device.
    MemoryInfo GetMemoryInfo() override { return mMemoryInfo ? *mMemoryInfo : Device::GetMemoryInfo(); }
    bool IsFrameCaptureAvailable() override { return false; }
    void BeginFrameCapture() override {}
    void EndFrameCapture() override {}
    UniquePtr<CommandQueue> CreateCommandQueue(std::string_view name) override {
        ++mQueuesMade;
        return MakeUnique<CommandQueue, RecordingQueue>(name);
    }

    // Not an override. Because RecordingQueue::CreateCommandList throws, this is how tests get a
    // command list, and that list writes into this device's log.
    UniquePtr<CommandList> MakeCommandList(std::string_view name) {
        return MakeUnique<CommandList, RecordingCommandList>(name, &mLog);
    }

    // Lines of the log from `first` on that start with `prefix`.
    std::vector<std::string> Lines(size_t first = 0, const std::string& prefix = "") const {
        std::vector<std::string> lines;
        for (size_t i = first; i < mLog.size(); ++i) {
            // rfind(prefix, 0) == 0 is a starts-with test, so an empty prefix keeps every line. A
            // `first` at or beyond the log's end returns no lines.
            if (mLog[i].rfind(prefix, 0) == 0) {
                lines.push_back(mLog[i]);
            }
        }
        return lines;
    }

    Log mLog;
    // Each refused library lowers this count; 0 means none are refused.
    int mFailLibraries = 0;
    std::optional<MemoryInfo> mMemoryInfo;  // the device's own answer when unset
    std::optional<DescriptorHeapType> mFailHeapType;
    // Only the two counters are atomic; mLog has no guard, so logging calls must not race.
    std::atomic<int> mQueuesMade{0};
    std::atomic<int> mHeapsMade{0};
};

// Asks FakeRender for one device at construction.
struct WithOneDevice {};
// A tag value that picks the FakeRender constructor that adds one device.
inline constexpr WithOneDevice kWithOneDevice{};

// A render without a graphics API: no device, one, or any number added by
// the test.
class FakeRender : public Render {
public:
    // The mode is passed on to Render, and no device is added.
    explicit FakeRender(int32_t mode = 0) : Render(mode) {}
    // With one device under key 0, named "FakeDevice", as mDevice.
    explicit FakeRender(WithOneDevice) : Render(0) { mDevice = &AddFakeDevice(0, "FakeDevice"); }
    // mOnDestroy runs before ClearDevices, so the callback still finds the devices in place.
    ~FakeRender() override {
        if (mOnDestroy) {
            mOnDestroy();
        }
        ClearDevices();
    }

    // Adds (or replaces) the device under `key`.
    FakeDevice& AddFakeDevice(uint64_t key, std::string_view name) {
        // The reference is taken before the UniquePtr is moved into AddDevice, which owns the
        // device from then on. The reference stays valid while that device remains in the render.
        auto device = MakeUnique<Device, FakeDevice>(name, *this);
        auto& result = static_cast<FakeDevice&>(*device);
        AddDevice(key, std::move(device));
        return result;
    }

    // Set only by the WithOneDevice constructor. It is null otherwise, and AddFakeDevice never
    // updates it.
    FakeDevice* mDevice = nullptr;
    // Runs first when the render goes (a test's record of its lifetime).
    std::function<void()> mOnDestroy;
};

// Matches the render factory's signature; the first two arguments are ignored, and only the mode
// reaches the FakeRender, which has no device.
inline UniquePtr<Render> MakeFakeRender(int32_t, int32_t, int32_t mode) {
    return MakeUnique<Render, FakeRender>(mode);
}

// Makes every plug-in object of the program make its renders as FakeRenders
// without a device, so that host-side tests need no Vulkan device (they run
// under `ctest -LE gpu`). Returns true, so that a test plug-in's file can do
// it at start-up:
//   [[maybe_unused]] const bool kFakeRenders = nq::test::UseFakeRenders();
inline bool UseFakeRenders() {
    // Affects every render made after this call through PluginBaseCommon's factory.
    PluginBaseCommon::SetRenderFactory(&MakeFakeRender);
    return true;
}

}  // namespace nq::test
