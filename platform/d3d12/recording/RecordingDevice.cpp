/*
 * Implements the recording Direct3D 12 device and the resource, root signature, pipeline, command
 * signature and descriptor heap objects it creates, each counted in and logged to a shared
 * Journal. Most create methods first clear the out pointer, then ask the journal for a result
 * injected under the method's name and return it on failure, then copy their arguments into a
 * record appended to the journal under its mutex, and finally hand the object out through Hand as
 * the requested interface. Feature queries answer from the DeviceSpec, GPU addresses and
 * descriptor handle ranges come from counters on the device, and queues, fences, allocators and
 * lists are made by the Make functions declared in RecordingObjects.h.
 */
#include <algorithm>
#include <cstring>

#include "RecordingObjects.h"

namespace nq::d3d12::recording {

namespace {

// Bytes per element of the formats the tests use; 4 for the others.
UINT BytesPerElement(DXGI_FORMAT format) {
    switch (format) {
    case DXGI_FORMAT_R32G32B32A32_FLOAT:
    case DXGI_FORMAT_R32G32B32A32_UINT:
    case DXGI_FORMAT_R32G32B32A32_SINT: return 16;
    case DXGI_FORMAT_R32G32B32_FLOAT: return 12;
    case DXGI_FORMAT_R16G16B16A16_FLOAT:
    case DXGI_FORMAT_R16G16B16A16_UNORM:
    case DXGI_FORMAT_R32G32_FLOAT: return 8;
    case DXGI_FORMAT_R16_FLOAT:
    case DXGI_FORMAT_R16_UNORM:
    case DXGI_FORMAT_D16_UNORM: return 2;
    case DXGI_FORMAT_R8_UNORM:
    case DXGI_FORMAT_A8_UNORM: return 1;
    // Four-byte formats such as R32_FLOAT land here along with every other unlisted format.
    default: return 4;
    }
}

// A buffer or texture that keeps its description and a fixed GPU address; only buffers can be
// mapped, and a buffer gets host memory of its full width on the first Map, which later maps
// reuse.
class Resource : public Recorded<StubID3D12Resource, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable,
                                 ID3D12Resource> {
public:
    Resource(std::shared_ptr<Journal> journal, const D3D12_RESOURCE_DESC& desc, D3D12_GPU_VIRTUAL_ADDRESS address)
        : Recorded(std::move(journal)), mDesc(desc), mAddress(address) {}

    HRESULT STDMETHODCALLTYPE Map(UINT subresource, const D3D12_RANGE* readRange, void** data) override {
        // An injected "Map" failure returns before the read range is logged, so a failed map
        // leaves no mapReadRanges entry.
        if (const HRESULT result = mJournal->Result("Map"); FAILED(result)) {
            return result;
        }
        {
            std::lock_guard lock(mJournal->mutex);
            // The range is logged before the subresource and dimension checks, so a rejected
            // texture map still leaves an entry; a null range is logged as {0, SIZE_MAX}, the
            // whole resource.
            mJournal->mapReadRanges.push_back(readRange != nullptr ? *readRange : D3D12_RANGE{0, SIZE_MAX});
        }
        if (subresource != 0 || mDesc.Dimension != D3D12_RESOURCE_DIMENSION_BUFFER) {
            return E_INVALIDARG;
        }
        // Memory only for buffers that a test maps, and only small ones.
        if (mDesc.Width > (uint64_t{64} << 20)) {
            return E_OUTOFMEMORY;
        }
        // resize keeps earlier contents when the width is unchanged, so data written under one map
        // is still there under the next; widths above 64 MiB were refused just above, e.g. a 65
        // MiB buffer gets E_OUTOFMEMORY.
        mMemory.resize(static_cast<size_t>(mDesc.Width));
        // Counts open maps; Unmap lowers it but never below zero, so an extra Unmap has no effect.
        ++mMapCount;
        // A null data pointer still counts as a map.
        if (data) {
            *data = mMemory.data();
        }
        return S_OK;
    }
    void STDMETHODCALLTYPE Unmap(UINT /*subresource*/, const D3D12_RANGE* /*writtenRange*/) override {
        if (mMapCount > 0) {
            --mMapCount;
        }
    }
    D3D12_RESOURCE_DESC STDMETHODCALLTYPE GetDesc() override { return mDesc; }
    D3D12_GPU_VIRTUAL_ADDRESS STDMETHODCALLTYPE GetGPUVirtualAddress() override {
        // Textures report 0, matching the 0 the device logs in ResourceRecord::address for them.
        return mDesc.Dimension == D3D12_RESOURCE_DIMENSION_BUFFER ? mAddress : 0;
    }

    // Number of Map calls not yet matched by an Unmap.
    int GetMapCount() const noexcept { return mMapCount; }

private:
    D3D12_RESOURCE_DESC mDesc;
    D3D12_GPU_VIRTUAL_ADDRESS mAddress;
    // Backing store for Map, empty until the first successful map.
    std::vector<uint8_t> mMemory;
    int mMapCount = 0;
};

// Holds no state beyond the name and journal count from Recorded; the journal's rootSignatures
// entry keeps the blob.
class RootSignature : public Recorded<StubID3D12RootSignature, ID3D12Object, ID3D12DeviceChild,
                                      ID3D12RootSignature> {
public:
    using Recorded::Recorded;
};

class PipelineState : public Recorded<StubID3D12PipelineState, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable,
                                      ID3D12PipelineState> {
public:
    using Recorded::Recorded;
};

class CommandSignature : public Recorded<StubID3D12CommandSignature, ID3D12Object, ID3D12DeviceChild,
                                         ID3D12Pageable, ID3D12CommandSignature> {
public:
    using Recorded::Recorded;
};

// Reports the description and the handle starts the device assigned; the handles are numbers in a
// private range and are never dereferenced here.
class DescriptorHeap : public Recorded<StubID3D12DescriptorHeap, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable,
                                       ID3D12DescriptorHeap> {
public:
    DescriptorHeap(std::shared_ptr<Journal> journal, const D3D12_DESCRIPTOR_HEAP_DESC& desc, SIZE_T cpuStart,
                   UINT64 gpuStart)
        : Recorded(std::move(journal)), mDesc(desc), mCpuStart(cpuStart), mGpuStart(gpuStart) {}

    D3D12_DESCRIPTOR_HEAP_DESC STDMETHODCALLTYPE GetDesc() override { return mDesc; }
    D3D12_CPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetCPUDescriptorHandleForHeapStart() override {
        return D3D12_CPU_DESCRIPTOR_HANDLE{mCpuStart};
    }
    D3D12_GPU_DESCRIPTOR_HANDLE STDMETHODCALLTYPE GetGPUDescriptorHandleForHeapStart() override {
        // Heaps that are not shader visible have no GPU handles.
        return D3D12_GPU_DESCRIPTOR_HANDLE{
            (mDesc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE) != 0 ? mGpuStart : 0};
    }

private:
    D3D12_DESCRIPTOR_HEAP_DESC mDesc;
    SIZE_T mCpuStart;
    UINT64 mGpuStart;
};

}  // namespace

// Answers feature queries from its DeviceSpec and advances two counters, one spacing resource GPU
// addresses and one spacing descriptor heap starts; both only grow for the device's lifetime.
class Device : public Recorded<StubID3D12Device, ID3D12Object, ID3D12Device> {
public:
    Device(std::shared_ptr<Journal> journal, const DeviceSpec& spec) : Recorded(std::move(journal)), mSpec(spec) {}

    // Each feature checks the exact size of its record first and only then returns the spec's
    // failure for that feature, so a wrong size wins over an injected failure.
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override {
        switch (feature) {
        case D3D12_FEATURE_ROOT_SIGNATURE: {
            if (size != sizeof(D3D12_FEATURE_DATA_ROOT_SIGNATURE)) {
                return E_INVALIDARG;
            }
            if (FAILED(mSpec.rootSignatureResult)) {
                return mSpec.rootSignatureResult;
            }
            auto* answer = static_cast<D3D12_FEATURE_DATA_ROOT_SIGNATURE*>(data);
            // The caller passes the highest version it knows in HighestVersion; this only ever
            // lowers it to the spec's, e.g. asking 1.1 of a spec limited to 1.0 answers 1.0, while
            // asking 1.0 stays 1.0.
            if (answer->HighestVersion > mSpec.highestRootSignatureVersion) {
                answer->HighestVersion = mSpec.highestRootSignatureVersion;
            }
            return S_OK;
        }
        case D3D12_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT: {
            if (size != sizeof(D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT)) {
                return E_INVALIDARG;
            }
            if (FAILED(mSpec.addressResult)) {
                return mSpec.addressResult;
            }
            auto* answer = static_cast<D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT*>(data);
            answer->MaxGPUVirtualAddressBitsPerResource = mSpec.addressBitsPerResource;
            // Both limits come from addressBitsPerResource; the spec has no separate per-process
            // value.
            answer->MaxGPUVirtualAddressBitsPerProcess = mSpec.addressBitsPerResource;
            return S_OK;
        }
        case D3D12_FEATURE_D3D12_OPTIONS1: {
            if (size != sizeof(D3D12_FEATURE_DATA_D3D12_OPTIONS1)) {
                return E_INVALIDARG;
            }
            if (FAILED(mSpec.options1Result)) {
                return mSpec.options1Result;
            }
            auto* answer = static_cast<D3D12_FEATURE_DATA_D3D12_OPTIONS1*>(data);
            *answer = D3D12_FEATURE_DATA_D3D12_OPTIONS1{};
            answer->WaveOps = mSpec.waveOps;
            return S_OK;
        }
        // Any other feature is refused with E_INVALIDARG.
        default: return E_INVALIDARG;
        }
    }

    // The journal's "GetDeviceRemovedReason" result, when a test set one, else the adapter's own removal reason.
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override {
        {
            std::lock_guard lock(mJournal->mutex);
            // Any entry found is returned as it stands, success codes included, in place of the
            // spec's reason.
            if (const auto found = mJournal->results.find("GetDeviceRemovedReason"); found != mJournal->results.end()) {
                return found->second;
            }
        }
        return mSpec.removedReason;
    }

    UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE /*type*/) override {
        // The same increment for every heap type; CreateDescriptorHeap also stores it with each
        // heap record.
        return mSpec.descriptorIncrement;
    }

    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS heapFlags,
                                                      const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                                      const D3D12_CLEAR_VALUE* clearValue, REFIID riid,
                                                      void** resource) override {
        // Cleared first so the out pointer is null on every failure path.
        if (resource) {
            *resource = nullptr;
        }
        if (const HRESULT result = mJournal->Result("CreateCommittedResource"); FAILED(result)) {
            return result;
        }
        ResourceRecord record;
        // heap and desc are read without a null check, so both must be given; the clear value is
        // optional and flagged by hasClearValue.
        record.heap = *heap;
        record.heapFlags = heapFlags;
        record.desc = *desc;
        record.state = state;
        record.hasClearValue = clearValue != nullptr;
        if (clearValue) {
            record.clearValue = *clearValue;
        }
        // Addresses step by 4 GiB per resource, so the first gets 1 << 32, the second 2 << 32,
        // none is 0, and no buffer up to 4 GiB reaches the next one's start.
        mNextAddress += uint64_t{1} << 32;
        auto* created = new Resource(mJournal, *desc, mNextAddress);
        record.resource = created;
        // Textures also consume an address step but are logged with 0, matching
        // Resource::GetGPUVirtualAddress.
        record.address = desc->Dimension == D3D12_RESOURCE_DIMENSION_BUFFER ? mNextAddress : 0;
        {
            std::lock_guard lock(mJournal->mutex);
            mJournal->resources.push_back(record);
        }
        return Hand(created, riid, resource);
    }

    // Lays out subresources first through first + count - 1 of desc; any of layouts, rows,
    // rowSizes and totalBytes may be null and is then skipped.
    void STDMETHODCALLTYPE GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count,
                                                 UINT64 baseOffset, D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts,
                                                 UINT* rows, UINT64* rowSizes, UINT64* totalBytes) override {
        // Row pitches padded to 256 bytes, subresources one after another.
        const UINT mips = desc->MipLevels == 0 ? 1 : desc->MipLevels;
        const UINT bytes = BytesPerElement(desc->Format);
        UINT64 offset = baseOffset;
        UINT64 total = 0;
        for (UINT i = 0; i < count; ++i) {
            // Subresource indices run through the mips of one array slice before the next, so the
            // index modulo the mip count is the mip level, e.g. index 5 of a 4-mip array is mip 1
            // of slice 1.
            const UINT mip = (first + i) % mips;
            // Each dimension halves per mip but never drops below 1, e.g. width 100 at mip 7
            // shifts to 0 and becomes 1.
            const UINT width = std::max<UINT>(1, static_cast<UINT>(desc->Width >> mip));
            const UINT height = std::max<UINT>(1, desc->Height >> mip);
            // Only 3D textures have depth; for arrays DepthOrArraySize counts slices, so depth
            // stays 1.
            const UINT depth = desc->Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D
                                   ? std::max<UINT>(1, desc->DepthOrArraySize >> mip)
                                   : 1;
            const UINT rowSize = width * bytes;
            // Rounds up to a multiple of 256, e.g. a 100-texel four-byte row of 400 bytes gets a
            // pitch of 512.
            const UINT pitch = (rowSize + 255u) & ~255u;
            if (layouts) {
                layouts[i].Offset = offset;
                layouts[i].Footprint.Format = desc->Format;
                layouts[i].Footprint.Width = width;
                layouts[i].Footprint.Height = height;
                layouts[i].Footprint.Depth = depth;
                layouts[i].Footprint.RowPitch = pitch;
            }
            if (rows) {
                rows[i] = height;
            }
            if (rowSizes) {
                rowSizes[i] = rowSize;
            }
            // The last row is counted at its real size, not its pitch: ten 400-byte rows at pitch
            // 512 give 512 * 9 + 400 = 5008 bytes.
            const UINT64 size = UINT64{pitch} * (UINT64{height} * depth - 1) + rowSize;
            // Total runs from baseOffset to the end of the latest subresource, excluding the
            // padding after it; with one subresource of 5008 bytes it is 5008.
            total = offset + size - baseOffset;
            // The next subresource starts on a 512-byte boundary: after 5008 bytes at offset 0 it
            // starts at 5120.
            offset = (offset + size + 511u) & ~UINT64{511};
        }
        if (totalBytes) {
            *totalBytes = total;
        }
    }

    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT nodeMask, const void* blob, SIZE_T length, REFIID riid,
                                                  void** rootSignature) override {
        if (rootSignature) {
            *rootSignature = nullptr;
        }
        // Arguments are checked before the injected result, so a null blob fails with E_INVALIDARG
        // even when a failure is injected.
        if (nodeMask != 0 || blob == nullptr) {
            return E_INVALIDARG;
        }
        if (const HRESULT result = mJournal->Result("CreateRootSignature"); FAILED(result)) {
            return result;
        }
        auto* created = new RootSignature(mJournal);
        {
            std::lock_guard lock(mJournal->mutex);
            // The blob's bytes are copied into the record, so the record does not depend on the
            // caller's blob staying alive.
            mJournal->rootSignatures.push_back({created, std::string(static_cast<const char*>(blob), length)});
        }
        return Hand(created, riid, rootSignature);
    }

    HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                          void** pipeline) override {
        if (pipeline) {
            *pipeline = nullptr;
        }
        if (const HRESULT result = mJournal->Result("CreateGraphicsPipelineState"); FAILED(result)) {
            return result;
        }
        PipelineRecord record;
        record.graphics = true;
        // The whole description is copied, but pointers in it, such as the shader bytecode, still
        // point at caller memory.
        record.graphicsDesc = *desc;
        record.rootSignature = desc->pRootSignature;
        record.vertexShader = desc->VS.pShaderBytecode;
        record.pixelShader = desc->PS.pShaderBytecode;
        for (UINT i = 0; i < desc->InputLayout.NumElements; ++i) {
            const D3D12_INPUT_ELEMENT_DESC& element = desc->InputLayout.pInputElementDescs[i];
            // Each semantic name is copied into the record's string and the element's own pointer
            // cleared, so the record does not point into the caller's layout; a null name becomes
            // empty.
            record.inputElements.push_back({element.SemanticName ? element.SemanticName : "", element});
            record.inputElements.back().element.SemanticName = nullptr;
        }
        // The copy's layout and root signature pointers are cleared; the root signature is kept in
        // record.rootSignature and the elements in inputElements instead.
        record.graphicsDesc.InputLayout = {};
        record.graphicsDesc.pRootSignature = nullptr;
        auto* created = new PipelineState(mJournal);
        record.pipeline = created;
        {
            std::lock_guard lock(mJournal->mutex);
            mJournal->pipelines.push_back(std::move(record));
        }
        return Hand(created, riid, pipeline);
    }

    HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                         void** pipeline) override {
        if (pipeline) {
            *pipeline = nullptr;
        }
        if (const HRESULT result = mJournal->Result("CreateComputePipelineState"); FAILED(result)) {
            return result;
        }
        PipelineRecord record;
        // Compute records leave graphics false; the root signature pointer moves from the copied
        // description to record.rootSignature as for graphics pipelines.
        record.computeDesc = *desc;
        record.rootSignature = desc->pRootSignature;
        record.computeShader = desc->CS.pShaderBytecode;
        record.computeDesc.pRootSignature = nullptr;
        auto* created = new PipelineState(mJournal);
        record.pipeline = created;
        {
            std::lock_guard lock(mJournal->mutex);
            mJournal->pipelines.push_back(std::move(record));
        }
        return Hand(created, riid, pipeline);
    }

    HRESULT STDMETHODCALLTYPE CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC* desc,
                                                     ID3D12RootSignature* rootSignature, REFIID riid,
                                                     void** signature) override {
        if (signature) {
            *signature = nullptr;
        }
        if (const HRESULT result = mJournal->Result("CreateCommandSignature"); FAILED(result)) {
            return result;
        }
        auto* created = new CommandSignature(mJournal);
        CommandSignatureRecord record;
        record.signature = created;
        record.byteStride = desc->ByteStride;
        // Copies NumArgumentDescs entries from pArgumentDescs; only whether a root signature was
        // given is logged, not which.
        record.arguments.assign(desc->pArgumentDescs, desc->pArgumentDescs + desc->NumArgumentDescs);
        record.hasRootSignature = rootSignature != nullptr;
        {
            std::lock_guard lock(mJournal->mutex);
            mJournal->commandSignatures.push_back(record);
        }
        return Hand(created, riid, signature);
    }

    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid,
                                                   void** heap) override {
        if (heap) {
            *heap = nullptr;
        }
        if (const HRESULT result = mJournal->Result("CreateDescriptorHeap"); FAILED(result)) {
            return result;
        }
        // Each heap gets its own handle space, far from the others.
        mNextHeapStart += uint64_t{1} << 24;
        const SIZE_T cpu = static_cast<SIZE_T>(mNextHeapStart);
        const UINT64 gpu = mNextHeapStart + (uint64_t{1} << 40);
        auto* created = new DescriptorHeap(mJournal, *desc, cpu, gpu);
        {
            std::lock_guard lock(mJournal->mutex);
            // The increment stored with the heap lets a handle be turned into a slot index as
            // (handle - cpu) / increment.
            mJournal->descriptorHeaps.push_back({created, mSpec.descriptorIncrement, *desc, cpu, gpu});
        }
        return Hand(created, riid, heap);
    }

    void STDMETHODCALLTYPE CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        // Each view method copies the description and handle and keeps the resource pointer as
        // given; desc must be non-null, and no journal result is consulted, so these calls cannot
        // fail.
        ViewRecord view;
        view.kind = ViewKind::ConstantBuffer;
        view.handle = handle.ptr;
        view.cbv = *desc;
        Record(view);
    }
    void STDMETHODCALLTYPE CreateShaderResourceView(ID3D12Resource* resource,
                                                    const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        ViewRecord view;
        view.kind = ViewKind::ShaderResource;
        view.handle = handle.ptr;
        view.resource = resource;
        view.srv = *desc;
        Record(view);
    }
    // The counter resource is accepted and not logged.
    void STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource* /*counter*/,
                                                     const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                     D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        ViewRecord view;
        view.kind = ViewKind::UnorderedAccess;
        view.handle = handle.ptr;
        view.resource = resource;
        view.uav = *desc;
        Record(view);
    }
    void STDMETHODCALLTYPE CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        ViewRecord view;
        view.kind = ViewKind::RenderTarget;
        view.handle = handle.ptr;
        view.resource = resource;
        view.rtv = *desc;
        Record(view);
    }
    void STDMETHODCALLTYPE CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        ViewRecord view;
        view.kind = ViewKind::DepthStencil;
        view.handle = handle.ptr;
        view.resource = resource;
        view.dsv = *desc;
        Record(view);
    }
    void STDMETHODCALLTYPE CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE handle) override {
        ViewRecord view;
        view.kind = ViewKind::Sampler;
        view.handle = handle.ptr;
        view.sampler = *desc;
        Record(view);
    }

    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid,
                                                 void** queue) override {
        *queue = nullptr;
        if (const HRESULT result = mJournal->Result("CreateCommandQueue"); FAILED(result)) {
            return result;
        }
        return MakeCommandQueue(mJournal, *desc, riid, queue);
    }
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initialValue, D3D12_FENCE_FLAGS flags, REFIID riid,
                                          void** fence) override {
        *fence = nullptr;
        if (const HRESULT result = mJournal->Result("CreateFence"); FAILED(result)) {
            return result;
        }
        // Only fences without flags are made.
        if (flags != D3D12_FENCE_FLAG_NONE) {
            return E_INVALIDARG;
        }
        return MakeFence(mJournal, initialValue, riid, fence);
    }
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid,
                                                     void** allocator) override {
        *allocator = nullptr;
        if (const HRESULT result = mJournal->Result("CreateCommandAllocator"); FAILED(result)) {
            return result;
        }
        // Only direct command allocators are made.
        if (type != D3D12_COMMAND_LIST_TYPE_DIRECT) {
            return E_INVALIDARG;
        }
        return MakeCommandAllocator(mJournal, riid, allocator);
    }
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                ID3D12CommandAllocator* allocator, ID3D12PipelineState* initialState,
                                                REFIID riid, void** list) override {
        *list = nullptr;
        if (const HRESULT result = mJournal->Result("CreateCommandList"); FAILED(result)) {
            return result;
        }
        // Lists are made only for node 0, the direct type, a given allocator and no initial
        // pipeline state.
        if (nodeMask != 0 || type != D3D12_COMMAND_LIST_TYPE_DIRECT || allocator == nullptr ||
            initialState != nullptr) {
            return E_INVALIDARG;
        }
        return MakeCommandList(mJournal, allocator, riid, list);
    }

private:
    // Appends under the journal mutex, as every other journal write here does.
    void Record(const ViewRecord& view) {
        std::lock_guard lock(mJournal->mutex);
        mJournal->views.push_back(view);
    }

    DeviceSpec mSpec;
    // Last resource address handed out; CreateCommittedResource adds 1 << 32 before each use.
    uint64_t mNextAddress = 0;
    // Last descriptor heap CPU start; CreateDescriptorHeap adds 1 << 24 before each use.
    uint64_t mNextHeapStart = 0;
};

// Resources made here get GPU address 0 even if they are buffers, and are not added to the
// journal's resources list.
HRESULT MakeResource(std::shared_ptr<Journal> journal, const D3D12_RESOURCE_DESC& desc, REFIID riid, void** out) {
    return Hand(new Resource(std::move(journal), desc, 0), riid, out);
}

// Returned without Hand, so the caller takes the reference the new object starts with, the same
// one Hand releases for the other objects.
ID3D12Device* MakeRecordingDevice(std::shared_ptr<Journal> journal, const DeviceSpec& spec) {
    return new Device(std::move(journal), spec);
}

}  // namespace nq::d3d12::recording
