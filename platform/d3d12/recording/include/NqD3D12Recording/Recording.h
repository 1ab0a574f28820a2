#pragma once

// A recording Direct3D 12 runtime for tests on machines without one. Installed
// with nq::d3d12::SetRuntime, it hands out DXGI factories whose adapters come
// from a table (in high-performance order) and devices that keep what they
// were asked to create (descriptions, names, states, views, serialised root
// signatures, pipelines) in a journal, answering with the results a test
// chooses (Journal::results, by method name). Objects are counted COM
// objects; the journal is shared, so it outlives every object.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <dxgi1_6.h>

#include <NqD3D12/Runtime.h>
#include <NqD3D12Recording/Stubs.h>

namespace nq::d3d12::recording {

// Counted COM object answering QueryInterface for IUnknown and `Interfaces`
// (ancestors of Base along its single line of inheritance).
template <typename Base, typename... Interfaces>
class ComObject : public Base {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        bool found = riid == __uuidof(IUnknown);
        if (found) {
            *out = static_cast<IUnknown*>(this);
        } else {
            found = ((riid == __uuidof(Interfaces) ? (*out = static_cast<Interfaces*>(this), true) : false) || ...);
        }
        if (!found) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mReferences; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --mReferences;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    ULONG GetReferenceCount() const noexcept { return mReferences; }

protected:
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> mReferences{1};
};

// One adapter of the factory's table.
struct AdapterSpec {
    std::wstring description = L"Recording Adapter";
    UINT vendorId = 0x10DE;
    UINT deviceId = 1;
    UINT flags = DXGI_ADAPTER_FLAG_NONE;
    SIZE_T dedicatedVideoMemory = 0;
    // Whether a feature-level 11.0 device can be made on it.
    bool featureLevel11 = true;
    // Whether it offers IDXGIAdapter3 (video-memory queries).
    bool adapter3 = true;
    HRESULT memoryResult = S_OK;
    DXGI_QUERY_VIDEO_MEMORY_INFO memory{};
    HRESULT descriptionResult = S_OK;
};

// What a device answers to its feature probes.
struct DeviceSpec {
    HRESULT rootSignatureResult = S_OK;
    D3D_ROOT_SIGNATURE_VERSION highestRootSignatureVersion = D3D_ROOT_SIGNATURE_VERSION_1_1;
    HRESULT addressResult = S_OK;
    UINT addressBitsPerResource = 40;
    HRESULT options1Result = S_OK;
    BOOL waveOps = TRUE;
    // GetDeviceRemovedReason.
    HRESULT removedReason = S_OK;
    UINT descriptorIncrement = 32;
};

struct ResourceRecord {
    ID3D12Resource* resource = nullptr;
    D3D12_GPU_VIRTUAL_ADDRESS address = 0;
    std::wstring name;
    D3D12_HEAP_PROPERTIES heap{};
    D3D12_HEAP_FLAGS heapFlags = D3D12_HEAP_FLAG_NONE;
    D3D12_RESOURCE_DESC desc{};
    D3D12_RESOURCE_STATES state = D3D12_RESOURCE_STATE_COMMON;
    bool hasClearValue = false;
    D3D12_CLEAR_VALUE clearValue{};
};

enum class ViewKind { ConstantBuffer, ShaderResource, UnorderedAccess, RenderTarget, DepthStencil, Sampler };

struct ViewRecord {
    ViewKind kind = ViewKind::ConstantBuffer;
    SIZE_T handle = 0;
    ID3D12Resource* resource = nullptr;
    D3D12_CONSTANT_BUFFER_VIEW_DESC cbv{};
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
    D3D12_RENDER_TARGET_VIEW_DESC rtv{};
    D3D12_DEPTH_STENCIL_VIEW_DESC dsv{};
    D3D12_SAMPLER_DESC sampler{};
};

struct InputElementRecord {
    std::string semanticName;
    D3D12_INPUT_ELEMENT_DESC element{};
};

struct PipelineRecord {
    bool graphics = false;
    ID3D12PipelineState* pipeline = nullptr;
    // The graphics description with its pointers cleared; the input layout
    // is kept in inputElements.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC graphicsDesc{};
    std::vector<InputElementRecord> inputElements;
    D3D12_COMPUTE_PIPELINE_STATE_DESC computeDesc{};
    ID3D12RootSignature* rootSignature = nullptr;
    const void* vertexShader = nullptr;
    const void* pixelShader = nullptr;
    const void* computeShader = nullptr;
};

struct RootSignatureRecord {
    ID3D12RootSignature* rootSignature = nullptr;
    // The serialised text it was made from.
    std::string blob;
};

struct CommandSignatureRecord {
    ID3D12CommandSignature* signature = nullptr;
    UINT byteStride = 0;
    std::vector<D3D12_INDIRECT_ARGUMENT_DESC> arguments;
    bool hasRootSignature = false;
};

struct DescriptorHeapRecord {
    ID3D12DescriptorHeap* heap = nullptr;
    UINT increment = 0;
    D3D12_DESCRIPTOR_HEAP_DESC desc{};
    SIZE_T cpuStart = 0;
    UINT64 gpuStart = 0;
};

struct SwapChainRecord {
    IDXGISwapChain1* swapChain = nullptr;
    HWND window{};
    DXGI_SWAP_CHAIN_DESC1 desc{};
    bool fullscreenDescGiven = false;
    bool outputGiven = false;
    IUnknown* queue = nullptr;
};

// A fence signal a queue has submitted and the GPU has not reached yet.
struct PendingSignal {
    ID3D12Fence* fence = nullptr;
    uint64_t value = 0;
};

// Everything the runtime and its objects were asked, and the results a test
// has chosen. Guarded by its mutex; tests read it after the calls.
struct Journal {
    std::mutex mutex;
    // Result of a method, by name ("CreateCommittedResource",
    // "CreateDXGIFactory2", "SerializeVersionedRootSignature", ...); absent
    // means success.
    std::map<std::string, HRESULT> results;
    // Error text of a failing serialisation (none when empty).
    std::string serializeErrorText;

    std::vector<UINT> enumeratedAdapters;
    std::vector<UINT> probedAdapters;
    std::vector<UINT> createdDevices;
    std::vector<std::string> serializedRootSignatures;
    std::vector<ResourceRecord> resources;
    std::vector<ViewRecord> views;
    std::vector<PipelineRecord> pipelines;
    std::vector<RootSignatureRecord> rootSignatures;
    std::vector<CommandSignatureRecord> commandSignatures;
    std::vector<DescriptorHeapRecord> descriptorHeaps;
    // The read range of every Map, in order ({0, SIZE_MAX} when none was
    // given, meaning the whole resource).
    std::vector<D3D12_RANGE> mapReadRanges;
    // Names given with SetName, in order.
    std::vector<std::wstring> names;
    size_t liveObjects = 0;

    // Queues: with autoComplete the GPU reaches every signal at once;
    // without it signals wait in `pending` until CompletePending.
    bool autoComplete = true;
    std::deque<PendingSignal> pending;
    // Values signalled on queues, in submission order.
    std::vector<uint64_t> signals;
    // Values every fence took, in order, and whether one ever moved back.
    std::vector<uint64_t> fenceValues;
    bool fenceWentBackwards = false;
    // Fences report a removed device (every bit set) once this is set.
    bool deviceLost = false;
    // Names of the lists of each ExecuteCommandLists call.
    std::vector<std::vector<std::wstring>> executions;
    std::vector<std::wstring> allocatorResets;
    std::vector<SwapChainRecord> swapChains;
    // Present calls as (sync interval, flags).
    std::vector<std::pair<UINT, UINT>> presents;
    // Present results answered in order; S_OK once empty.
    std::deque<HRESULT> presentResults;
    std::vector<std::string> swapChainCalls;

    HRESULT Result(const std::string& method);
    // The GPU reaches the first `count` pending signals, in order.
    void CompletePending(size_t count = SIZE_MAX);
    size_t PendingCount();

    ~Journal();
};

// The commands recorded into a list of the recording device, one text line
// each ("Dispatch 4 2 1", "ResourceBarrier transition Data 0x0 -> 0x8", ...),
// and whether it was closed. Empty for other lists.
std::vector<std::string> RecordedCommands(ID3D12GraphicsCommandList* list);
bool IsClosed(ID3D12GraphicsCommandList* list);

// The text form of a serialised root signature: a version line, then one
// line per root parameter (descriptor-range and descriptor flags appear only
// in version 1.1).
std::string DescribeRootSignature(const D3D12_ROOT_SIGNATURE_DESC& description);
std::string DescribeRootSignature(const D3D12_ROOT_SIGNATURE_DESC1& description);

class RecordingRuntime : public Runtime {
public:
    RecordingRuntime();
    ~RecordingRuntime() override;

    HRESULT CreateFactory(UINT flags, REFIID riid, void** factory) override;
    HRESULT CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid,
                         void** device) override;
    HRESULT SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* description, D3D_ROOT_SIGNATURE_VERSION version,
                                   ID3DBlob** blob, ID3DBlob** errorBlob) override;
    HRESULT SerializeVersionedRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* description, ID3DBlob** blob,
                                            ID3DBlob** errorBlob) override;

    // The factory's adapters, in high-performance order.
    std::vector<AdapterSpec> adapters = {AdapterSpec{}};
    // What every device made from now on answers.
    DeviceSpec device;
    const std::shared_ptr<Journal>& GetJournal() const noexcept { return mJournal; }

private:
    std::shared_ptr<Journal> mJournal = std::make_shared<Journal>();
};

// Installs a RecordingRuntime for the scope of the object.
class ScopedRecordingRuntime {
public:
    ScopedRecordingRuntime() : mPrevious(SetRuntime(&mRuntime)) {}
    ~ScopedRecordingRuntime() { SetRuntime(mPrevious); }
    ScopedRecordingRuntime(const ScopedRecordingRuntime&) = delete;
    ScopedRecordingRuntime& operator=(const ScopedRecordingRuntime&) = delete;

    RecordingRuntime& operator*() noexcept { return mRuntime; }
    RecordingRuntime* operator->() noexcept { return &mRuntime; }
    Journal& journal() { return *mRuntime.GetJournal(); }

private:
    RecordingRuntime mRuntime;
    Runtime* mPrevious;
};

// A blob holding a copy of bytes.
ID3DBlob* MakeBlob(const std::string& bytes);

}  // namespace nq::d3d12::recording
