/*
 * Provides the recording runtime's entry points: a DXGI factory that enumerates scripted adapter
 * specs and creates swap chains, device creation gated on each adapter's spec, and root-signature
 * serialization that turns a description into readable text. Journal::Result lets a test script an
 * HRESULT per method name, and each entry point checks it before doing its work. Successful calls,
 * and some failed ones, append their arguments or outcome to the shared journal under its mutex.
 * Serialized text travels in Blob objects, and destroying the runtime completes any fence signals
 * still pending.
 */
#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "RecordingObjects.h"

namespace nq::d3d12::recording {

// Looks up the method name, such as "Signal" or "QueryInterface IDXGIFactory6", in the scripted
// results; a name with no entry returns S_OK.
HRESULT Journal::Result(const std::string& method) {
    std::lock_guard lock(mutex);
    const auto found = results.find(method);
    return found == results.end() ? S_OK : found->second;
}

namespace {

// Owns its bytes as a std::string, so the pointer from GetBufferPointer stays valid as long as the
// blob lives, and the size excludes the string's terminator.
class Blob : public ComObject<StubID3D10Blob, ID3D10Blob> {
public:
    explicit Blob(std::string bytes) : mBytes(std::move(bytes)) {}
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return mBytes.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return mBytes.size(); }

private:
    std::string mBytes;
};

class Adapter : public ComObject<IDXGIAdapter3, IDXGIAdapter1, IDXGIAdapter3> {
public:
    Adapter(std::shared_ptr<Journal> journal, AdapterSpec spec, UINT index)
        : mJournal(std::move(journal)), mSpec(std::move(spec)), mIndex(index) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // When the spec says the adapter has no IDXGIAdapter3, the query fails with E_NOINTERFACE
        // and a nulled output, while IDXGIAdapter1 still resolves.
        if (!mSpec.adapter3 && riid == __uuidof(IDXGIAdapter3)) {
            if (out) {
                *out = nullptr;
            }
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, out);
    }

    HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* description) override {
        if (FAILED(mSpec.descriptionResult)) {
            return mSpec.descriptionResult;
        }
        *description = DXGI_ADAPTER_DESC1{};
        // Copies at most the array length minus one characters, so the name always keeps a zero
        // terminator: the 128-element Description array holds 127 characters of a 200-character
        // name.
        const size_t length = std::min(mSpec.description.size(), std::size(description->Description) - 1);
        std::copy_n(mSpec.description.begin(), length, description->Description);
        description->VendorId = mSpec.vendorId;
        description->DeviceId = mSpec.deviceId;
        description->DedicatedVideoMemory = mSpec.dedicatedVideoMemory;
        description->Flags = mSpec.flags;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryVideoMemoryInfo(UINT /*node*/, DXGI_MEMORY_SEGMENT_GROUP group,
                                                   DXGI_QUERY_VIDEO_MEMORY_INFO* info) override {
        // Only the local segment group is served; any other group fails before the scripted memory
        // result is checked.
        if (group != DXGI_MEMORY_SEGMENT_GROUP_LOCAL) {
            return E_INVALIDARG;
        }
        if (FAILED(mSpec.memoryResult)) {
            return mSpec.memoryResult;
        }
        *info = mSpec.memory;
        return S_OK;
    }

    const AdapterSpec& GetSpec() const noexcept { return mSpec; }
    UINT GetIndex() const noexcept { return mIndex; }

private:
    std::shared_ptr<Journal> mJournal;
    AdapterSpec mSpec;
    UINT mIndex;
};

class Factory : public ComObject<IDXGIFactory6, IDXGIFactory4, IDXGIFactory6> {
public:
    Factory(std::shared_ptr<Journal> journal, std::vector<AdapterSpec> adapters)
        : mJournal(std::move(journal)), mAdapters(std::move(adapters)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        // A failure scripted under "QueryInterface IDXGIFactory6" makes only that interface fail;
        // every other interface still resolves through the base.
        if (riid == __uuidof(IDXGIFactory6)) {
            if (const HRESULT result = mJournal->Result("QueryInterface IDXGIFactory6"); FAILED(result)) {
                *out = nullptr;
                return result;
            }
        }
        return ComObject::QueryInterface(riid, out);
    }

    HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* queue, HWND window,
                                                     const DXGI_SWAP_CHAIN_DESC1* description,
                                                     const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* fullscreen,
                                                     IDXGIOutput* output, IDXGISwapChain1** swapChain) override {
        *swapChain = nullptr;
        if (const HRESULT result = mJournal->Result("CreateSwapChainForHwnd"); FAILED(result)) {
            return result;
        }
        // The scripted result is checked first, so a scripted failure wins even when the arguments
        // are null.
        if (queue == nullptr || description == nullptr) {
            return DXGI_ERROR_INVALID_CALL;
        }
        const HRESULT result = MakeSwapChain(mJournal, queue, window, *description, swapChain);
        if (SUCCEEDED(result)) {
            std::lock_guard lock(mJournal->mutex);
            // Patches the entry MakeSwapChain just appended with whether a fullscreen description
            // and an output were supplied.
            mJournal->swapChains.back().fullscreenDescGiven = fullscreen != nullptr;
            mJournal->swapChains.back().outputGiven = output != nullptr;
        }
        return result;
    }

    HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT index, DXGI_GPU_PREFERENCE preference, REFIID riid,
                                                         void** adapter) override {
        *adapter = nullptr;
        // Only the high-performance preference is accepted; any other returns E_INVALIDARG before
        // the index is logged.
        if (preference != DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE) {
            return E_INVALIDARG;
        }
        {
            std::lock_guard lock(mJournal->mutex);
            // The index is logged before the scripted result, so enumeratedAdapters shows failed
            // attempts too.
            mJournal->enumeratedAdapters.push_back(index);
        }
        if (const HRESULT result = mJournal->Result("EnumAdapterByGpuPreference"); FAILED(result)) {
            return result;
        }
        // An index past the scripted list returns DXGI_ERROR_NOT_FOUND, the result that ends an
        // enumeration loop.
        if (index >= mAdapters.size()) {
            return DXGI_ERROR_NOT_FOUND;
        }
        // Each call builds a new Adapter from a copy of the spec; the creation reference is
        // released after QueryInterface, so only the caller's reference remains, or none if the
        // query failed.
        auto* created = new Adapter(mJournal, mAdapters[index], index);
        const HRESULT result = created->QueryInterface(riid, adapter);
        created->Release();
        return result;
    }

private:
    std::shared_ptr<Journal> mJournal;
    std::vector<AdapterSpec> mAdapters;
};

const char* RangeTypeName(D3D12_DESCRIPTOR_RANGE_TYPE type) {
    switch (type) {
    case D3D12_DESCRIPTOR_RANGE_TYPE_SRV: return "SRV";
    case D3D12_DESCRIPTOR_RANGE_TYPE_UAV: return "UAV";
    case D3D12_DESCRIPTOR_RANGE_TYPE_CBV: return "CBV";
    case D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER: return "SAMPLER";
    }
    // An unknown enumerator value prints "?".
    return "?";
}

const char* ParameterTypeName(D3D12_ROOT_PARAMETER_TYPE type) {
    switch (type) {
    case D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE: return "TABLE";
    case D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS: return "CONSTANTS";
    case D3D12_ROOT_PARAMETER_TYPE_CBV: return "CBV";
    case D3D12_ROOT_PARAMETER_TYPE_SRV: return "SRV";
    case D3D12_ROOT_PARAMETER_TYPE_UAV: return "UAV";
    }
    return "?";
}

std::string Offset(UINT offset) {
    // The append sentinel prints as "append" rather than as its large numeric value.
    return offset == D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND ? std::string("append") : std::to_string(offset);
}

}  // namespace

std::string DescribeRootSignature(const D3D12_ROOT_SIGNATURE_DESC& description) {
    // Output is a header line with version, flags and static sampler count, then one line per
    // parameter; static samplers are counted but not described.
    std::string text = fmt::format("version 1.0 flags 0x{:x} samplers {}\n", static_cast<unsigned>(description.Flags),
                                   description.NumStaticSamplers);
    for (UINT i = 0; i < description.NumParameters; ++i) {
        const D3D12_ROOT_PARAMETER& parameter = description.pParameters[i];
        text += fmt::format("{} {} visibility {}", i, ParameterTypeName(parameter.ParameterType),
                            static_cast<int>(parameter.ShaderVisibility));
        // A table lists each of its ranges after " | ", a descriptor parameter gives its register
        // and space, and 32-bit constants get no detail. A table with one SRV range of 4 at
        // register 0 reads "0 TABLE visibility 0 | SRV count 4 register 0 space 0 offset append".
        if (parameter.ParameterType == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE) {
            for (UINT r = 0; r < parameter.DescriptorTable.NumDescriptorRanges; ++r) {
                const D3D12_DESCRIPTOR_RANGE& range = parameter.DescriptorTable.pDescriptorRanges[r];
                text += fmt::format(" | {} count {} register {} space {} offset {}", RangeTypeName(range.RangeType),
                                    range.NumDescriptors, range.BaseShaderRegister, range.RegisterSpace,
                                    Offset(range.OffsetInDescriptorsFromTableStart));
            }
        } else if (parameter.ParameterType != D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS) {
            text += fmt::format(" register {} space {}", parameter.Descriptor.ShaderRegister,
                                parameter.Descriptor.RegisterSpace);
        }
        text += "\n";
    }
    return text;
}

std::string DescribeRootSignature(const D3D12_ROOT_SIGNATURE_DESC1& description) {
    // Same layout as the 1.0 form, except that each range and each descriptor parameter also ends
    // with its flags in hex.
    std::string text = fmt::format("version 1.1 flags 0x{:x} samplers {}\n", static_cast<unsigned>(description.Flags),
                                   description.NumStaticSamplers);
    for (UINT i = 0; i < description.NumParameters; ++i) {
        const D3D12_ROOT_PARAMETER1& parameter = description.pParameters[i];
        text += fmt::format("{} {} visibility {}", i, ParameterTypeName(parameter.ParameterType),
                            static_cast<int>(parameter.ShaderVisibility));
        if (parameter.ParameterType == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE) {
            for (UINT r = 0; r < parameter.DescriptorTable.NumDescriptorRanges; ++r) {
                const D3D12_DESCRIPTOR_RANGE1& range = parameter.DescriptorTable.pDescriptorRanges[r];
                text += fmt::format(" | {} count {} register {} space {} offset {} flags 0x{:x}",
                                    RangeTypeName(range.RangeType), range.NumDescriptors, range.BaseShaderRegister,
                                    range.RegisterSpace, Offset(range.OffsetInDescriptorsFromTableStart),
                                    static_cast<unsigned>(range.Flags));
            }
        } else if (parameter.ParameterType != D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS) {
            text += fmt::format(" register {} space {} flags 0x{:x}", parameter.Descriptor.ShaderRegister,
                                parameter.Descriptor.RegisterSpace, static_cast<unsigned>(parameter.Descriptor.Flags));
        }
        text += "\n";
    }
    return text;
}

ID3DBlob* MakeBlob(const std::string& bytes) { return new Blob(bytes); }

RecordingRuntime::RecordingRuntime() = default;
// Pending signals hold their fences: the GPU finishes everything when the
// runtime goes.
RecordingRuntime::~RecordingRuntime() { mJournal->CompletePending(); }

// The flags are ignored; each factory gets its own copy of the adapter list as it is at creation.
HRESULT RecordingRuntime::CreateFactory(UINT /*flags*/, REFIID riid, void** factory) {
    if (const HRESULT result = mJournal->Result("CreateDXGIFactory2"); FAILED(result)) {
        return result;
    }
    auto* created = new Factory(mJournal, adapters);
    const HRESULT result = created->QueryInterface(riid, factory);
    created->Release();
    return result;
}

HRESULT RecordingRuntime::CreateDevice(IUnknown* adapterUnknown, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid,
                                       void** device) {
    auto* adapter = dynamic_cast<Adapter*>(adapterUnknown);
    // Only adapters made by this runtime's factory are accepted, and a minimum feature level above
    // 12_1 fails before anything is logged.
    if (adapter == nullptr || minimumFeatureLevel > D3D_FEATURE_LEVEL_12_1) {
        return E_INVALIDARG;
    }
    const AdapterSpec& spec = adapter->GetSpec();
    // A null device pointer is a probe: it is logged in probedAdapters and answered from the spec
    // alone, S_FALSE if the adapter supports the required level, and it never consults the
    // scripted result.
    if (device == nullptr) {
        std::lock_guard lock(mJournal->mutex);
        mJournal->probedAdapters.push_back(adapter->GetIndex());
        return spec.featureLevel11 ? S_FALSE : DXGI_ERROR_UNSUPPORTED;
    }
    if (!spec.featureLevel11) {
        return DXGI_ERROR_UNSUPPORTED;
    }
    // For a real creation, the spec check comes before the scripted result, so an unsupported
    // adapter reports DXGI_ERROR_UNSUPPORTED even when a failure is scripted.
    if (const HRESULT result = mJournal->Result("D3D12CreateDevice"); FAILED(result)) {
        return result;
    }
    {
        std::lock_guard lock(mJournal->mutex);
        mJournal->createdDevices.push_back(adapter->GetIndex());
    }
    // The recording device is built on this runtime's own device member; after the query only the
    // caller's reference remains.
    ID3D12Device* created = MakeRecordingDevice(mJournal, this->device);
    const HRESULT result = created->QueryInterface(riid, device);
    created->Release();
    return result;
}

HRESULT RecordingRuntime::SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* description,
                                                 D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob** blob,
                                                 ID3DBlob** errorBlob) {
    // Only version 1.0 is accepted here; 1.1 descriptions must come through
    // SerializeVersionedRootSignature.
    if (description == nullptr || blob == nullptr || version != D3D_ROOT_SIGNATURE_VERSION_1_0) {
        return E_INVALIDARG;
    }
    if (const HRESULT result = mJournal->Result("SerializeRootSignature"); FAILED(result)) {
        // On a scripted failure, an error blob carrying serializeErrorText is produced only when
        // the caller asked for one and the text is non-empty.
        if (errorBlob && !mJournal->serializeErrorText.empty()) {
            *errorBlob = MakeBlob(mJournal->serializeErrorText);
        }
        return result;
    }
    // The same text is logged in serializedRootSignatures and returned as the blob, so a test can
    // compare the two directly.
    const std::string text = DescribeRootSignature(*description);
    {
        std::lock_guard lock(mJournal->mutex);
        mJournal->serializedRootSignatures.push_back(text);
    }
    *blob = MakeBlob(text);
    return S_OK;
}

HRESULT RecordingRuntime::SerializeVersionedRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* description,
                                                          ID3DBlob** blob, ID3DBlob** errorBlob) {
    if (description == nullptr || blob == nullptr) {
        return E_INVALIDARG;
    }
    if (const HRESULT result = mJournal->Result("SerializeVersionedRootSignature"); FAILED(result)) {
        if (errorBlob && !mJournal->serializeErrorText.empty()) {
            *errorBlob = MakeBlob(mJournal->serializeErrorText);
        }
        return result;
    }
    std::string text;
    // Versions 1.0 and 1.1 are described; any other version fails with E_INVALIDARG after the
    // scripted check, and nothing is logged.
    if (description->Version == D3D_ROOT_SIGNATURE_VERSION_1_1) {
        text = DescribeRootSignature(description->Desc_1_1);
    } else if (description->Version == D3D_ROOT_SIGNATURE_VERSION_1_0) {
        text = DescribeRootSignature(description->Desc_1_0);
    } else {
        return E_INVALIDARG;
    }
    {
        std::lock_guard lock(mJournal->mutex);
        mJournal->serializedRootSignatures.push_back(text);
    }
    *blob = MakeBlob(text);
    return S_OK;
}

}  // namespace nq::d3d12::recording
