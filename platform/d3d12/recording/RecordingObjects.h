#pragma once

// The recording objects shared by the runtime and the device sources.

#include <memory>
#include <string>
#include <vector>

#include <NqD3D12Recording/Recording.h>

namespace nq::d3d12::recording {

// What a recorded object is called, for the command texts.
class NamedRecord {
public:
    virtual ~NamedRecord() = default;
    virtual std::wstring RecordedName() const = 0;
};

// Keeps the names given with SetName and counts itself in the journal.
template <typename Base, typename... Interfaces>
class Recorded : public ComObject<Base, Interfaces...>, public NamedRecord {
public:
    explicit Recorded(std::shared_ptr<Journal> journal) : mJournal(std::move(journal)) {
        std::lock_guard lock(mJournal->mutex);
        ++mJournal->liveObjects;
    }

    HRESULT STDMETHODCALLTYPE SetName(LPCWSTR name) override {
        if (const HRESULT result = mJournal->Result("SetName"); FAILED(result)) {
            return result;
        }
        std::lock_guard lock(mJournal->mutex);
        mName = name ? name : L"";
        mJournal->names.push_back(mName);
        return S_OK;
    }

    const std::wstring& GetName() const noexcept { return mName; }
    std::wstring RecordedName() const override { return mName; }

protected:
    ~Recorded() override {
        std::lock_guard lock(mJournal->mutex);
        --mJournal->liveObjects;
    }

    std::shared_ptr<Journal> mJournal;
    std::wstring mName;
};

// Hands a newly made object out as `riid`: the caller's reference is the one
// QueryInterface adds, the maker's own is released (so a refused interface
// frees the object).
template <typename T>
HRESULT Hand(T* object, REFIID riid, void** out) {
    const HRESULT result = object->QueryInterface(riid, out);
    object->Release();
    return result;
}

// Makes a device that answers as `spec`.
ID3D12Device* MakeRecordingDevice(std::shared_ptr<Journal> journal, const DeviceSpec& spec);

// Queues, fences, allocators, lists and swap chains (RecordingQueue.cpp),
// handed out as `riid`.
HRESULT MakeCommandQueue(std::shared_ptr<Journal> journal, const D3D12_COMMAND_QUEUE_DESC& desc, REFIID riid,
                         void** out);
HRESULT MakeFence(std::shared_ptr<Journal> journal, UINT64 initialValue, REFIID riid, void** out);
HRESULT MakeCommandAllocator(std::shared_ptr<Journal> journal, REFIID riid, void** out);
HRESULT MakeCommandList(std::shared_ptr<Journal> journal, ID3D12CommandAllocator* allocator, REFIID riid, void** out);
HRESULT MakeSwapChain(std::shared_ptr<Journal> journal, IUnknown* queue, HWND window,
                      const DXGI_SWAP_CHAIN_DESC1& desc, IDXGISwapChain1** out);

// A texture resource that no device journal lists (a swap chain's buffer).
HRESULT MakeResource(std::shared_ptr<Journal> journal, const D3D12_RESOURCE_DESC& desc, REFIID riid, void** out);

// "Name" of a recorded object, "?" for others.
std::string NameOf(IUnknown* object);

}  // namespace nq::d3d12::recording
