#pragma once

// The recording objects shared by the runtime and the device sources.

#include <memory>
#include <string>
#include <vector>

#include <NqD3D12Recording/Recording.h>

namespace nq::d3d12::recording {

// Keeps the names given with SetName and counts itself in the journal.
template <typename Base, typename... Interfaces>
class Recorded : public ComObject<Base, Interfaces...> {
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

protected:
    ~Recorded() override {
        std::lock_guard lock(mJournal->mutex);
        --mJournal->liveObjects;
    }

    std::shared_ptr<Journal> mJournal;
    std::wstring mName;
};

// Makes a device that answers as `spec`.
ID3D12Device* MakeRecordingDevice(std::shared_ptr<Journal> journal, const DeviceSpec& spec);

}  // namespace nq::d3d12::recording
