#pragma once

// The system headers of the Direct3D 12 backend. On Windows they are the
// system's own; elsewhere platform/d3d12 stands in for windows.h and
// dxgi1_6.h, and DirectX-Headers gives d3d12.h and ComPtr.

#include <string>
#include <string_view>

#include <windows.h>

#include <d3d12.h>
#include <dxgi1_6.h>
#include <wrl/client.h>

namespace nq::render {

template <typename T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// Gives a Direct3D 12 object its debug name, converted with nq::ToWString
// (a name that is not UTF-8 fails with utfcpp's exception); a failure of
// the call throws nq::RenderException with the result's text and
// "object->SetName(name)".
void SetDebugNameDX12(ID3D12Object* object, std::string_view name);

}  // namespace nq::render
