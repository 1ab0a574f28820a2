// Queues, fences, allocators, command lists and swap chains of the
// recording device. A queue's Signal reaches its fence at once (autoComplete)
// or when the test completes the pending signals; lists record their
// commands as text.

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "RecordingObjects.h"

namespace nq::d3d12::recording {

namespace {

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (const wchar_t c : text) {
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

// A fence whose value moves only through Complete, either straight from CommandQueue::Signal or
// later from Journal::CompletePending; SetEventOnCompletion parks events in mWaits until Complete
// reaches their value.
class Fence : public Recorded<StubID3D12Fence, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable, ID3D12Fence> {
public:
    Fence(std::shared_ptr<Journal> journal, UINT64 initialValue) : Recorded(std::move(journal)), mValue(initialValue) {}

    UINT64 STDMETHODCALLTYPE GetCompletedValue() override {
        // Takes the fence mutex before the journal mutex, the same order Complete uses, so the two
        // cannot deadlock against each other.
        std::lock_guard lock(mMutex);
        {
            std::lock_guard journalLock(mJournal->mutex);
            // Once the journal marks the device lost, every read reports the maximum UINT64
            // whatever value was last completed.
            if (mJournal->deviceLost) {
                return std::numeric_limits<UINT64>::max();
            }
        }
        return mValue;
    }

    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override {
        // A failure scripted for "SetEventOnCompletion" returns before the lock, so no wait is
        // stored and the event is never set.
        if (const HRESULT result = mJournal->Result("SetEventOnCompletion"); FAILED(result)) {
            return result;
        }
        std::lock_guard lock(mMutex);
        // A value already reached sets the event at once; otherwise the pair waits for a later
        // Complete. Equal values count as reached.
        if (mValue >= value) {
            SetEvent(event);
        } else {
            mWaits.push_back({value, event});
        }
        return S_OK;
    }

    // The GPU sets the fence to `value`, as a queue's signal does, even below
    // the current value.
    void Complete(UINT64 value) {
        // Fence mutex first, then the journal mutex inside, matching GetCompletedValue's lock
        // order.
        std::lock_guard lock(mMutex);
        {
            std::lock_guard journalLock(mJournal->mutex);
            // A lower value is still applied, but the journal flags it so a test can detect it: at
            // 5, Complete(3) sets fenceWentBackwards and leaves the fence at 3.
            if (value < mValue) {
                mJournal->fenceWentBackwards = true;
            }
            // Every completed value is appended in completion order, including repeats and
            // backward steps.
            mJournal->fenceValues.push_back(value);
        }
        mValue = value;
        // Fires and removes each wait whose target is at or below the new value and keeps the
        // rest: waits {2, 7} and Complete(5) set the event for 2 and leave 7 queued.
        for (auto it = mWaits.begin(); it != mWaits.end();) {
            if (it->first <= mValue) {
                SetEvent(it->second);
                it = mWaits.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    std::mutex mMutex;
    UINT64 mValue;
    // Pairs of target value and event handle. The handles are only set, never closed here.
    std::vector<std::pair<UINT64, HANDLE>> mWaits;
};

// Its only behaviour is Reset, which appends the allocator's name to the journal's
// allocatorResets.
class CommandAllocator : public Recorded<StubID3D12CommandAllocator, ID3D12Object, ID3D12DeviceChild,
                                         ID3D12Pageable, ID3D12CommandAllocator> {
public:
    using Recorded::Recorded;

    HRESULT STDMETHODCALLTYPE Reset() override {
        // A scripted failure returns before anything is logged, so allocatorResets lists only
        // successful resets.
        if (const HRESULT result = mJournal->Result("Reset"); FAILED(result)) {
            return result;
        }
        std::lock_guard lock(mJournal->mutex);
        mJournal->allocatorResets.push_back(GetName());
        return S_OK;
    }
};

// Stands in for a graphics command list: each recording method appends one or more text lines to
// mCommands. Resources print through NameOf, GPU addresses and descriptor handles are resolved
// against the journal's resource and heap records, and Close only flips mClosed. The list holds a
// reference on its allocator from construction until destruction.
class CommandList : public Recorded<StubID3D12GraphicsCommandList, ID3D12Object, ID3D12DeviceChild,
                                    ID3D12CommandList, ID3D12GraphicsCommandList> {
public:
    CommandList(std::shared_ptr<Journal> journal, ID3D12CommandAllocator* allocator)
        : Recorded(std::move(journal)), mAllocator(allocator) {
        // The allocator must be non-null; this reference is dropped in the destructor.
        mAllocator->AddRef();
    }

    // Reports the direct type for every list.
    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override { return D3D12_COMMAND_LIST_TYPE_DIRECT; }

    HRESULT STDMETHODCALLTYPE Close() override {
        // A scripted failure returns before mClosed changes, so the list stays open and a later
        // Close can still succeed.
        if (const HRESULT result = mJournal->Result("Close"); FAILED(result)) {
            return result;
        }
        // Closing a closed list is an error of the runtime too.
        if (mClosed) {
            return E_FAIL;
        }
        mClosed = true;
        return S_OK;
    }

    void STDMETHODCALLTYPE DrawInstanced(UINT vertices, UINT instances, UINT startVertex, UINT startInstance) override {
        // Arguments print in call order, separated by spaces: DrawInstanced(3, 1, 0, 0) records
        // "DrawInstanced 3 1 0 0".
        Add(fmt::format("DrawInstanced {} {} {} {}", vertices, instances, startVertex, startInstance));
    }
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT indices, UINT instances, UINT startIndex, INT baseVertex,
                                                UINT startInstance) override {
        Add(fmt::format("DrawIndexedInstanced {} {} {} {} {}", indices, instances, startIndex, baseVertex,
                        startInstance));
    }
    void STDMETHODCALLTYPE Dispatch(UINT x, UINT y, UINT z) override { Add(fmt::format("Dispatch {} {} {}", x, y, z)); }
    void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource* dst, UINT64 dstOffset, ID3D12Resource* src,
                                            UINT64 srcOffset, UINT64 bytes) override {
        Add(fmt::format("CopyBufferRegion {} {} {} {} {}", NameOf(dst), dstOffset, NameOf(src), srcOffset, bytes));
    }
    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dst, UINT x, UINT y, UINT z,
                                             const D3D12_TEXTURE_COPY_LOCATION* src, const D3D12_BOX* box) override {
        // Both locations are dereferenced, so dst and src must be non-null; only the box is
        // optional.
        std::string text =
            fmt::format("CopyTextureRegion {} at {} {} {} from {}", Location(*dst), x, y, z, Location(*src));
        if (box) {
            // The box prints in left, top, front, right, bottom, back order.
            text += fmt::format(" box {} {} {} {} {} {}", box->left, box->top, box->front, box->right, box->bottom,
                                box->back);
        }
        Add(text);
    }
    void STDMETHODCALLTYPE CopyResource(ID3D12Resource* dst, ID3D12Resource* src) override {
        Add(fmt::format("CopyResource {} {}", NameOf(dst), NameOf(src)));
    }
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY topology) override {
        // The topology is logged as its integer value, not as a name.
        Add(fmt::format("IASetPrimitiveTopology {}", static_cast<int>(topology)));
    }
    void STDMETHODCALLTYPE RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports) override {
        // One line per viewport, so two viewports give two lines and a count of zero records
        // nothing.
        for (UINT i = 0; i < count; ++i) {
            const D3D12_VIEWPORT& v = viewports[i];
            Add(fmt::format("RSSetViewports {} {} {} {} {} {}", v.TopLeftX, v.TopLeftY, v.Width, v.Height, v.MinDepth,
                            v.MaxDepth));
        }
    }
    void STDMETHODCALLTYPE RSSetScissorRects(UINT count, const D3D12_RECT* rects) override {
        for (UINT i = 0; i < count; ++i) {
            Add(fmt::format("RSSetScissorRects {} {} {} {}", rects[i].left, rects[i].top, rects[i].right,
                            rects[i].bottom));
        }
    }
    void STDMETHODCALLTYPE SetPipelineState(ID3D12PipelineState* pipeline) override {
        Add("SetPipelineState " + NameOf(pipeline));
    }
    // Writes one line per barrier, in array order.
    void STDMETHODCALLTYPE ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) override {
        for (UINT i = 0; i < count; ++i) {
            const D3D12_RESOURCE_BARRIER& barrier = barriers[i];
            if (barrier.Type == D3D12_RESOURCE_BARRIER_TYPE_TRANSITION) {
                // States print in hex; the subresource appears only when it is not the
                // all-subresources value, and " flags" marks any non-zero flags without saying
                // which. A transition of "Target" from 0x0 to 0x4 with no flags reads
                // "ResourceBarrier transition Target 0x0 -> 0x4".
                Add(fmt::format("ResourceBarrier transition {} 0x{:x} -> 0x{:x}{}{}",
                                NameOf(barrier.Transition.pResource),
                                static_cast<unsigned>(barrier.Transition.StateBefore),
                                static_cast<unsigned>(barrier.Transition.StateAfter),
                                barrier.Transition.Subresource == D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES
                                    ? ""
                                    : " subresource " + std::to_string(barrier.Transition.Subresource),
                                barrier.Flags == D3D12_RESOURCE_BARRIER_FLAG_NONE ? "" : " flags"));
            } else if (barrier.Type == D3D12_RESOURCE_BARRIER_TYPE_UAV) {
                Add("ResourceBarrier uav " + NameOf(barrier.UAV.pResource));
            } else {
                // Any type other than transition or UAV is logged with no resource names.
                Add("ResourceBarrier aliasing");
            }
        }
    }
    void STDMETHODCALLTYPE SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps) override {
        // All heaps go on one line, in the order passed.
        std::string text = "SetDescriptorHeaps";
        for (UINT i = 0; i < count; ++i) {
            text += " " + NameOf(heaps[i]);
        }
        Add(text);
    }
    void STDMETHODCALLTYPE SetComputeRootSignature(ID3D12RootSignature* signature) override {
        Add("SetComputeRootSignature " + NameOf(signature));
    }
    void STDMETHODCALLTYPE SetGraphicsRootSignature(ID3D12RootSignature* signature) override {
        Add("SetGraphicsRootSignature " + NameOf(signature));
    }
    void STDMETHODCALLTYPE SetComputeRootDescriptorTable(UINT root, D3D12_GPU_DESCRIPTOR_HANDLE handle) override {
        // The true argument resolves the handle against each heap's GPU start rather than its CPU
        // start.
        Add(fmt::format("SetComputeRootDescriptorTable {} {}", root, Descriptor(handle.ptr, true)));
    }
    void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT root, D3D12_GPU_DESCRIPTOR_HANDLE handle) override {
        Add(fmt::format("SetGraphicsRootDescriptorTable {} {}", root, Descriptor(handle.ptr, true)));
    }
    void STDMETHODCALLTYPE SetComputeRootConstantBufferView(UINT root, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        // The address prints as "Name+offset" when it falls inside a recorded buffer, else as raw
        // hex.
        Add(fmt::format("SetComputeRootConstantBufferView {} {}", root, Address(address)));
    }
    void STDMETHODCALLTYPE SetGraphicsRootConstantBufferView(UINT root, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        Add(fmt::format("SetGraphicsRootConstantBufferView {} {}", root, Address(address)));
    }
    void STDMETHODCALLTYPE SetComputeRootShaderResourceView(UINT root, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        Add(fmt::format("SetComputeRootShaderResourceView {} {}", root, Address(address)));
    }
    void STDMETHODCALLTYPE SetGraphicsRootShaderResourceView(UINT root, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        Add(fmt::format("SetGraphicsRootShaderResourceView {} {}", root, Address(address)));
    }
    void STDMETHODCALLTYPE SetComputeRootUnorderedAccessView(UINT root, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        Add(fmt::format("SetComputeRootUnorderedAccessView {} {}", root, Address(address)));
    }
    void STDMETHODCALLTYPE SetGraphicsRootUnorderedAccessView(UINT root, D3D12_GPU_VIRTUAL_ADDRESS address) override {
        Add(fmt::format("SetGraphicsRootUnorderedAccessView {} {}", root, Address(address)));
    }
    void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) override {
        // The view is dereferenced, so it must be non-null; the format is logged as its integer
        // value.
        Add(fmt::format("IASetIndexBuffer {} size {} format {}", Address(view->BufferLocation), view->SizeInBytes,
                        static_cast<int>(view->Format)));
    }
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT slot, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views) override {
        for (UINT i = 0; i < count; ++i) {
            // Slots number from the first slot: slot 2 with two views logs slots 2 and 3.
            Add(fmt::format("IASetVertexBuffers {} {} size {} stride {}", slot + i, Address(views[i].BufferLocation),
                            views[i].SizeInBytes, views[i].StrideInBytes));
        }
    }
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE* targets, BOOL contiguous,
                                              const D3D12_CPU_DESCRIPTOR_HANDLE* depth) override {
        // Only the count and the first target handle are logged, not the rest of the array; a null
        // target array or a null depth handle prints "none".
        Add(fmt::format("OMSetRenderTargets {} {} {} depth {}", count,
                        targets ? Descriptor(targets[0].ptr, false) : std::string("none"),
                        contiguous ? "contiguous" : "separate",
                        depth ? Descriptor(depth->ptr, false) : std::string("none")));
    }
    void STDMETHODCALLTYPE ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, D3D12_CLEAR_FLAGS flags, FLOAT depth,
                                                 UINT8 stencil, UINT rects, const D3D12_RECT* /*pRects*/) override {
        // Only the number of rects is logged; the rects themselves are not read.
        Add(fmt::format("ClearDepthStencilView {} flags {} depth {} stencil {} rects {}", Descriptor(view.ptr, false),
                        static_cast<int>(flags), depth, stencil, rects));
    }
    void STDMETHODCALLTYPE ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT rects,
                                                 const D3D12_RECT* /*pRects*/) override {
        Add(fmt::format("ClearRenderTargetView {} {} {} {} {} rects {}", Descriptor(view.ptr, false), color[0],
                        color[1], color[2], color[3], rects));
    }
    void STDMETHODCALLTYPE ExecuteIndirect(ID3D12CommandSignature* signature, UINT maxCount, ID3D12Resource* arguments,
                                           UINT64 offset, ID3D12Resource* countBuffer, UINT64 /*countOffset*/) override {
        UINT stride = 0;
        {
            std::lock_guard lock(mJournal->mutex);
            // The stride comes from the journal's commandSignatures matched by pointer; if several
            // records match, the last one wins, and an unknown signature gives stride 0.
            for (const CommandSignatureRecord& record : mJournal->commandSignatures) {
                if (record.signature == signature) {
                    stride = record.byteStride;
                }
            }
        }
        Add(fmt::format("ExecuteIndirect stride {} max {} {}+{} count {}", stride, maxCount, NameOf(arguments), offset,
                        countBuffer ? NameOf(countBuffer) : std::string("none")));
    }

    // Read by RecordedCommands, IsClosed and CommandQueue::ExecuteCommandLists.
    const std::vector<std::string>& GetCommands() const noexcept { return mCommands; }
    bool IsClosedList() const noexcept { return mClosed; }

protected:
    // Protected so the object is destroyed only through Release; it drops the allocator reference
    // taken by the constructor.
    ~CommandList() override { mAllocator->Release(); }

private:
    void Add(std::string command) {
        // Commands recorded after Close are still kept, but the prefix lets a test tell them
        // apart.
        if (mClosed) {
            command = "(after Close) " + command;
        }
        mCommands.push_back(std::move(command));
    }

    // "Name+offset" of the buffer holding the address.
    std::string Address(D3D12_GPU_VIRTUAL_ADDRESS address) {
        ID3D12Resource* owner = nullptr;
        UINT64 offset = 0;
        {
            std::lock_guard lock(mJournal->mutex);
            for (const ResourceRecord& record : mJournal->resources) {
                // The match is half-open, [address, address + Width), and records with address 0
                // are skipped; a buffer at 0x1000 of width 256 maps 0x1010 to "Name+16", while
                // 0x1100 falls outside and prints "0x1100". If ranges overlap, the last record
                // wins.
                if (record.address != 0 && address >= record.address && address < record.address + record.desc.Width) {
                    owner = record.resource;
                    offset = address - record.address;
                }
            }
        }
        return owner ? fmt::format("{}+{}", NameOf(owner), offset) : fmt::format("0x{:x}", address);
    }

    // "Heap[index]" of the heap holding the handle.
    std::string Descriptor(UINT64 handle, bool gpu) {
        ID3D12DescriptorHeap* owner = nullptr;
        UINT64 index = 0;
        {
            std::lock_guard lock(mJournal->mutex);
            for (const DescriptorHeapRecord& record : mJournal->descriptorHeaps) {
                const UINT64 start = gpu ? record.gpuStart : record.cpuStart;
                // The heap covers NumDescriptors slots of size increment from its start: start
                // 0x5000, increment 32 and 8 descriptors span [0x5000, 0x5100), and handle 0x5040
                // gives index (0x40 / 32) = 2, printed "Heap[2]".
                const UINT64 end = start + UINT64{record.desc.NumDescriptors} * record.increment;
                // A record with increment 0 never matches, so the division below never divides by
                // zero.
                if (handle >= start && handle < end && record.increment != 0) {
                    owner = record.heap;
                    index = (handle - start) / record.increment;
                }
            }
        }
        return owner ? fmt::format("{}[{}]", NameOf(owner), index) : fmt::format("0x{:x}", handle);
    }

    std::string Location(const D3D12_TEXTURE_COPY_LOCATION& location) {
        // A subresource-index location prints the resource and index; any other type is read as a
        // placed footprint with offset, format number, width x height x depth and row pitch.
        if (location.Type == D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX) {
            return fmt::format("{} subresource {}", NameOf(location.pResource), location.SubresourceIndex);
        }
        const D3D12_SUBRESOURCE_FOOTPRINT& footprint = location.PlacedFootprint.Footprint;
        return fmt::format("{}+{} format {} {}x{}x{} pitch {}", NameOf(location.pResource),
                           location.PlacedFootprint.Offset, static_cast<int>(footprint.Format), footprint.Width,
                           footprint.Height, footprint.Depth, footprint.RowPitch);
    }

    ID3D12CommandAllocator* mAllocator;
    std::vector<std::string> mCommands;
    // Only Close sets this, and nothing in this class clears it.
    bool mClosed = false;
};

// Logs executed lists by name, and for Signal either completes the fence at once or queues the
// signal in the journal until Journal::CompletePending runs.
class CommandQueue : public Recorded<StubID3D12CommandQueue, ID3D12Object, ID3D12DeviceChild, ID3D12Pageable,
                                     ID3D12CommandQueue> {
public:
    CommandQueue(std::shared_ptr<Journal> journal, const D3D12_COMMAND_QUEUE_DESC& desc)
        : Recorded(std::move(journal)), mDesc(desc) {}

    D3D12_COMMAND_QUEUE_DESC STDMETHODCALLTYPE GetDesc() override { return mDesc; }

    void STDMETHODCALLTYPE ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override {
        std::vector<std::wstring> names;
        for (UINT i = 0; i < count; ++i) {
            // A null entry or a list not made here prints "?"; a list still open gets " (open)"
            // after its name.
            auto* list = dynamic_cast<CommandList*>(lists[i]);
            names.push_back(list ? list->GetName() + (list->IsClosedList() ? L"" : L" (open)") : L"?");
        }
        std::lock_guard lock(mJournal->mutex);
        // Each call adds one entry holding all of its lists, even when the count is zero.
        mJournal->executions.push_back(std::move(names));
    }

    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) override {
        if (const HRESULT result = mJournal->Result("Signal"); FAILED(result)) {
            return result;
        }
        // Only fences made by MakeFence are accepted; any other fence fails with E_INVALIDARG,
        // after the scripted result check.
        auto* recorded = dynamic_cast<Fence*>(fence);
        if (recorded == nullptr) {
            return E_INVALIDARG;
        }
        bool now = false;
        {
            std::lock_guard lock(mJournal->mutex);
            // Every signalled value is logged, whether it completes now or is queued.
            mJournal->signals.push_back(value);
            // Completes at once only when autoComplete is on and nothing is queued, which keeps
            // signals completing in submission order: with (A, 1) pending, Signal(B, 2) queues
            // behind it even under autoComplete.
            now = mJournal->autoComplete && mJournal->pending.empty();
            if (!now) {
                // The queued entry holds its own reference, released by CompletePending or by the
                // journal's destructor.
                fence->AddRef();
                mJournal->pending.push_back({fence, value});
            }
        }
        if (now) {
            // Runs after the journal lock is released, because Complete takes the journal mutex
            // itself.
            recorded->Complete(value);
        }
        return S_OK;
    }

private:
    D3D12_COMMAND_QUEUE_DESC mDesc;
};

// Makes one render-target resource per BufferCount through MakeResource and rebuilds them on
// ResizeBuffers. Present returns scripted results in order, and the current back-buffer index is
// derived from the number of presents logged.
class SwapChain : public ComObject<IDXGISwapChain3, IDXGISwapChain1, IDXGISwapChain3> {
public:
    SwapChain(std::shared_ptr<Journal> journal, const DXGI_SWAP_CHAIN_DESC1& desc)
        : mJournal(std::move(journal)), mDesc(desc) {
        // Set and never reset: frame-latency waits return at once.
        mLatencyEvent = CreateEventExA(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET | CREATE_EVENT_INITIAL_SET, 0);
        // Buffers are built from the initial description; a BufferCount of 0 leaves none.
        MakeBuffers();
    }

    HRESULT STDMETHODCALLTYPE Present(UINT syncInterval, UINT flags) override {
        std::lock_guard lock(mJournal->mutex);
        // Every call is logged, including those that return a scripted error; presentResults is
        // read here, not the per-method results table.
        mJournal->presents.emplace_back(syncInterval, flags);
        if (mJournal->presentResults.empty()) {
            return S_OK;
        }
        // Results are consumed first in, first out: with {DXGI_ERROR_DEVICE_REMOVED} queued, the
        // first Present returns it and every later one returns S_OK.
        const HRESULT result = mJournal->presentResults.front();
        mJournal->presentResults.pop_front();
        return result;
    }
    HRESULT STDMETHODCALLTYPE GetBuffer(UINT index, REFIID riid, void** surface) override {
        *surface = nullptr;
        if (const HRESULT result = mJournal->Result("GetBuffer"); FAILED(result)) {
            return result;
        }
        // An index past the current buffer count, including any index after a resize to zero
        // buffers, fails with DXGI_ERROR_INVALID_CALL.
        if (index >= mBuffers.size()) {
            return DXGI_ERROR_INVALID_CALL;
        }
        return mBuffers[index]->QueryInterface(riid, surface);
    }
    HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL fullscreen, IDXGIOutput* output) override {
        Call(fmt::format("SetFullscreenState {} {}", fullscreen, output ? "output" : "none"));
        return mJournal->Result("SetFullscreenState");
    }
    HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format,
                                            UINT flags) override {
        // The call is logged before the scripted result, so failed resizes still show in
        // swapChainCalls.
        Call(fmt::format("ResizeBuffers {} {} {} {} {}", count, width, height, static_cast<int>(format), flags));
        if (const HRESULT result = mJournal->Result("ResizeBuffers"); FAILED(result)) {
            return result;
        }
        // On success the stored description takes the new count and size, while
        // DXGI_FORMAT_UNKNOWN keeps the previous format.
        mDesc.BufferCount = count;
        mDesc.Width = width;
        mDesc.Height = height;
        if (format != DXGI_FORMAT_UNKNOWN) {
            mDesc.Format = format;
        }
        // The old buffers are released and new ones made, so references that callers got from
        // GetBuffer point at the old resources.
        MakeBuffers();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT latency) override {
        Call(fmt::format("SetMaximumFrameLatency {}", latency));
        return mJournal->Result("SetMaximumFrameLatency");
    }
    HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() override {
        // The caller owns and closes it: a new handle to the same state.
        Call("GetFrameLatencyWaitableObject");
        return CreateEventExA(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET | CREATE_EVENT_INITIAL_SET, 0);
    }
    UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() override {
        Call("GetCurrentBackBufferIndex");
        std::lock_guard lock(mJournal->mutex);
        // The index is the count of presents in the whole journal modulo the buffer count,
        // counting failed presents and presents from any swap chain sharing the journal: 3 buffers
        // after 4 presents give 1. A count of 0 returns 0 rather than taking a modulo by zero.
        return mDesc.BufferCount == 0 ? 0 : static_cast<UINT>(mJournal->presents.size() % mDesc.BufferCount);
    }

protected:
    ~SwapChain() override {
        // Drops this object's buffer references and closes the latency event made in the
        // constructor.
        for (ID3D12Resource* buffer : mBuffers) {
            buffer->Release();
        }
        CloseHandle(mLatencyEvent);
    }

private:
    void Call(std::string call) {
        // Swap-chain calls are logged under the journal mutex because the journal is shared with
        // the queue, fence and runtime objects.
        std::lock_guard lock(mJournal->mutex);
        mJournal->swapChainCalls.push_back(std::move(call));
    }

    void MakeBuffers() {
        // The old buffers are released before the vector is cleared, so no references are left
        // behind on a rebuild.
        for (ID3D12Resource* buffer : mBuffers) {
            buffer->Release();
        }
        mBuffers.clear();
        for (UINT i = 0; i < mDesc.BufferCount; ++i) {
            // Each buffer is a single-mip, single-layer 2D texture that allows render targets,
            // taking width, height, format and sample description from the swap chain's
            // description.
            D3D12_RESOURCE_DESC desc{};
            desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
            desc.Width = mDesc.Width;
            desc.Height = mDesc.Height;
            desc.DepthOrArraySize = 1;
            desc.MipLevels = 1;
            desc.Format = mDesc.Format;
            desc.SampleDesc = mDesc.SampleDesc;
            desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
            void* resource = nullptr;
            MakeResource(mJournal, desc, __uuidof(ID3D12Resource), &resource);
            mBuffers.push_back(static_cast<ID3D12Resource*>(resource));
        }
    }

    std::shared_ptr<Journal> mJournal;
    // Kept up to date by ResizeBuffers; the journal entry made by MakeSwapChain keeps only the
    // description at creation.
    DXGI_SWAP_CHAIN_DESC1 mDesc;
    std::vector<ID3D12Resource*> mBuffers;
    HANDLE mLatencyEvent = nullptr;
};

}  // namespace

std::string NameOf(IUnknown* object) {
    // Recorded objects return their name with non-ASCII characters replaced; any other non-null
    // object gives "?", and a null pointer, which dynamic_cast passes through as null, gives
    // "null".
    if (auto* named = dynamic_cast<NamedRecord*>(object)) {
        return Narrow(named->RecordedName());
    }
    return object ? "?" : "null";
}

HRESULT MakeCommandQueue(std::shared_ptr<Journal> journal, const D3D12_COMMAND_QUEUE_DESC& desc, REFIID riid,
                         void** out) {
    // Each factory hands a newly built object to Hand together with the requested interface and
    // output pointer.
    return Hand(new CommandQueue(std::move(journal), desc), riid, out);
}

HRESULT MakeFence(std::shared_ptr<Journal> journal, UINT64 initialValue, REFIID riid, void** out) {
    return Hand(new Fence(std::move(journal), initialValue), riid, out);
}

HRESULT MakeCommandAllocator(std::shared_ptr<Journal> journal, REFIID riid, void** out) {
    return Hand(new CommandAllocator(std::move(journal)), riid, out);
}

HRESULT MakeCommandList(std::shared_ptr<Journal> journal, ID3D12CommandAllocator* allocator, REFIID riid,
                        void** out) {
    return Hand(new CommandList(std::move(journal), allocator), riid, out);
}

HRESULT MakeSwapChain(std::shared_ptr<Journal> journal, IUnknown* queue, HWND window,
                      const DXGI_SWAP_CHAIN_DESC1& desc, IDXGISwapChain1** out) {
    // The journal is copied here rather than moved because it is still used to register the swap
    // chain below.
    auto* created = new SwapChain(journal, desc);
    {
        std::lock_guard lock(journal->mutex);
        // The entry is appended before Hand runs, so CreateSwapChainForHwnd can fill in its two
        // flags through swapChains.back(); both start as false.
        journal->swapChains.push_back({created, window, desc, false, false, queue});
    }
    return Hand(created, __uuidof(IDXGISwapChain1), reinterpret_cast<void**>(out));
}

void Journal::CompletePending(size_t count) {
    // Completes up to count queued signals in first-in order and stops early once the queue is
    // empty: with three pending, count 2 completes the first two and leaves the third.
    for (size_t i = 0; i < count; ++i) {
        PendingSignal signal;
        {
            std::lock_guard lock(mutex);
            if (pending.empty()) {
                return;
            }
            // The entry is taken out under the lock but completed after it is released, because
            // Fence::Complete locks the journal mutex itself.
            signal = pending.front();
            pending.pop_front();
        }
        if (auto* fence = dynamic_cast<Fence*>(signal.fence)) {
            fence->Complete(signal.value);
        }
        // Releases the reference Signal took when it queued the fence.
        signal.fence->Release();
    }
}

size_t Journal::PendingCount() {
    std::lock_guard lock(mutex);
    return pending.size();
}

Journal::~Journal() {
    // Signals still queued are dropped without completing their fences; only their references are
    // released.
    for (const PendingSignal& signal : pending) {
        signal.fence->Release();
    }
}

std::vector<std::string> RecordedCommands(ID3D12GraphicsCommandList* list) {
    // Lists not made by MakeCommandList give an empty command list.
    if (auto* recorded = dynamic_cast<CommandList*>(list)) {
        return recorded->GetCommands();
    }
    return {};
}

bool IsClosed(ID3D12GraphicsCommandList* list) {
    auto* recorded = dynamic_cast<CommandList*>(list);
    // Lists not made by MakeCommandList, and null lists, count as not closed.
    return recorded != nullptr && recorded->IsClosedList();
}

}  // namespace nq::d3d12::recording
