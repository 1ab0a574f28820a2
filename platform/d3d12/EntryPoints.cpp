// The Direct3D 12 and DXGI entry points, forwarded to the installed runtime.

#include <atomic>

#include <dxgi1_6.h>

#include <NqD3D12/Runtime.h>

namespace nq::d3d12 {

namespace {
// The installed runtime, swapped atomically so installing one and forwarding calls need no lock;
// null means none is installed.
std::atomic<Runtime*> gRuntime{nullptr};
}  // namespace

// Hands back the previous runtime so the caller can restore it afterwards, such as a test putting
// nullptr back once it is done.
Runtime* SetRuntime(Runtime* runtime) noexcept { return gRuntime.exchange(runtime); }

}  // namespace nq::d3d12

namespace {

// Nulls an out pointer only when the caller passed one, so a null out argument is tolerated and a
// failed call leaves no stale pointer.
template <typename T>
void ClearOut(T** out) {
    if (out) {
        *out = nullptr;
    }
}

}  // namespace

// Forwards with flags 0.
HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** ppFactory) { return CreateDXGIFactory2(0, riid, ppFactory); }

HRESULT WINAPI CreateDXGIFactory2(UINT Flags, REFIID riid, void** ppFactory) {
    // Cleared before the lookup, so the caller sees null even when no runtime answers.
    ClearOut(ppFactory);
    if (auto* runtime = nq::d3d12::gRuntime.load()) {
        return runtime->CreateFactory(Flags, riid, ppFactory);
    }
    return DXGI_ERROR_UNSUPPORTED;
}

HRESULT WINAPI D3D12CreateDevice(IUnknown* pAdapter, D3D_FEATURE_LEVEL MinimumFeatureLevel, REFIID riid,
                                 void** ppDevice) {
    ClearOut(ppDevice);
    if (auto* runtime = nq::d3d12::gRuntime.load()) {
        return runtime->CreateDevice(pAdapter, MinimumFeatureLevel, riid, ppDevice);
    }
    return D3D12_ERROR_ADAPTER_NOT_FOUND;
}

HRESULT WINAPI D3D12SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* pRootSignature,
                                           D3D_ROOT_SIGNATURE_VERSION Version, ID3DBlob** ppBlob,
                                           ID3DBlob** ppErrorBlob) {
    // The error blob is cleared too, so both outputs are null unless the runtime fills them.
    ClearOut(ppBlob);
    ClearOut(ppErrorBlob);
    if (auto* runtime = nq::d3d12::gRuntime.load()) {
        return runtime->SerializeRootSignature(pRootSignature, Version, ppBlob, ppErrorBlob);
    }
    return E_NOTIMPL;
}

HRESULT WINAPI D3D12SerializeVersionedRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* pRootSignature,
                                                    ID3DBlob** ppBlob, ID3DBlob** ppErrorBlob) {
    ClearOut(ppBlob);
    ClearOut(ppErrorBlob);
    if (auto* runtime = nq::d3d12::gRuntime.load()) {
        return runtime->SerializeVersionedRootSignature(pRootSignature, ppBlob, ppErrorBlob);
    }
    return E_NOTIMPL;
}
