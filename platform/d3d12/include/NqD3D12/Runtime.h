#pragma once

// What answers the Direct3D 12 and DXGI entry points on machines without
// Windows (CreateDXGIFactory1/2, D3D12CreateDevice and the root-signature
// serialisers). No runtime is installed by default: the factories then fail
// with DXGI_ERROR_UNSUPPORTED, device creation with
// D3D12_ERROR_ADAPTER_NOT_FOUND and serialisation with E_NOTIMPL, as on a
// machine without Direct3D 12. Tests install a recording runtime.

#include <windows.h>

#include <d3d12.h>

namespace nq::d3d12 {

class Runtime {
public:
    virtual ~Runtime() = default;

    virtual HRESULT CreateFactory(UINT flags, REFIID riid, void** factory) = 0;
    virtual HRESULT CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumFeatureLevel, REFIID riid,
                                 void** device) = 0;
    virtual HRESULT SerializeRootSignature(const D3D12_ROOT_SIGNATURE_DESC* description,
                                           D3D_ROOT_SIGNATURE_VERSION version, ID3DBlob** blob,
                                           ID3DBlob** errorBlob) = 0;
    virtual HRESULT SerializeVersionedRootSignature(const D3D12_VERSIONED_ROOT_SIGNATURE_DESC* description,
                                                    ID3DBlob** blob, ID3DBlob** errorBlob) = 0;
};

// Installs the runtime every entry point forwards to and returns the one it
// replaces; nullptr removes it. The runtime must outlive its use.
Runtime* SetRuntime(Runtime* runtime) noexcept;

}  // namespace nq::d3d12
