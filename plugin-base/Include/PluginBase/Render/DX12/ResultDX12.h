#pragma once

// Texts of failed Direct3D 12 and DXGI calls. Every call of the backend that
// returns an HRESULT goes through NQ_DX12_CHECK (or NQ_DX12_DEVICE_CHECK when
// a device can tell why it was removed) with the call written out as a
// literal, so the message names the call as the source reads.

#include <string>
#include <string_view>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/NativeDX12.h>

namespace nq::render {

class DeviceDX12;

// The published name of one of the 31 result codes the backend names
// ("E_FAIL", "DXGI_ERROR_DEVICE_HUNG", ...), or "code {}" with the code as a
// signed decimal number.
std::string GetDXErrorText(HRESULT result);

// GetDXErrorText, except that DXGI_ERROR_DEVICE_REMOVED asks the device why:
// "Device removed " followed by the text of the removal reason.
std::string GetDeviceErrorText(ID3D12Device* device, HRESULT result);
std::string GetDeviceErrorText(const DeviceDX12& device, HRESULT result);

// "Failed to call DX12 function ({}): {}" with the result's text and the call.
std::string FormatDX12CallError(std::string_view resultText, std::string_view callText);

}  // namespace nq::render

// Runs a call returning an HRESULT; a failed result throws
// nq::RenderException (512) with its text and callText.
#define NQ_DX12_CHECK(call, callText)                                                                    \
    do {                                                                                                 \
        const HRESULT nqDxResult_ = (call);                                                              \
        if (FAILED(nqDxResult_)) {                                                                       \
            NQ_THROW_TYPE(::nq::RenderException, ::nq::kErrInternalStructDamaged, "{}",                 \
                          ::nq::render::FormatDX12CallError(::nq::render::GetDXErrorText(nqDxResult_),   \
                                                            (callText)));                                \
        }                                                                                                \
    } while (false)

// As NQ_DX12_CHECK, with the device asked for its removal reason.
#define NQ_DX12_DEVICE_CHECK(device, call, callText)                                                     \
    do {                                                                                                 \
        const HRESULT nqDxResult_ = (call);                                                              \
        if (FAILED(nqDxResult_)) {                                                                       \
            NQ_THROW_TYPE(::nq::RenderException, ::nq::kErrInternalStructDamaged, "{}",                 \
                          ::nq::render::FormatDX12CallError(                                             \
                              ::nq::render::GetDeviceErrorText((device), nqDxResult_), (callText)));     \
        }                                                                                                \
    } while (false)
