/*
 * Turns HRESULT codes into readable text for error messages. Known codes map to their macro names
 * through a fixed table, and any other code maps to its signed decimal value. GetDeviceErrorText
 * adds the device's removal reason when a call failed because the device was removed.
 * FormatDX12CallError joins result text and the text of the failed call into one message.
 * SetDebugNameDX12 converts a UTF-8 name to wide text and attaches it to a Direct3D 12 object.
 */
#include <PluginBase/Render/DX12/ResultDX12.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include <PluginBase/UtfText.h>

#include <PluginBase/Render/DX12/DeviceDX12.h>

namespace nq::render {

namespace {

struct NamedResult {
    HRESULT code;
    const char* name;
};

// In order of value, as unsigned numbers.
constexpr std::array<NamedResult, 31> kNamedResults = {{
    {S_FALSE, "S_FALSE"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_FAIL, "E_FAIL"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {DXGI_ERROR_INVALID_CALL, "DXGI_ERROR_INVALID_CALL"},
    {DXGI_ERROR_NOT_FOUND, "DXGI_ERROR_NOT_FOUND"},
    {DXGI_ERROR_MORE_DATA, "DXGI_ERROR_MORE_DATA"},
    {DXGI_ERROR_UNSUPPORTED, "DXGI_ERROR_UNSUPPORTED"},
    {DXGI_ERROR_DEVICE_REMOVED, "DXGI_ERROR_DEVICE_REMOVED"},
    {DXGI_ERROR_DEVICE_HUNG, "DXGI_ERROR_DEVICE_HUNG"},
    {DXGI_ERROR_DEVICE_RESET, "DXGI_ERROR_DEVICE_RESET"},
    {DXGI_ERROR_WAS_STILL_DRAWING, "DXGI_ERROR_WAS_STILL_DRAWING"},
    {DXGI_ERROR_FRAME_STATISTICS_DISJOINT, "DXGI_ERROR_FRAME_STATISTICS_DISJOINT"},
    {DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE, "DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE"},
    {DXGI_ERROR_DRIVER_INTERNAL_ERROR, "DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
    {DXGI_ERROR_NONEXCLUSIVE, "DXGI_ERROR_NONEXCLUSIVE"},
    {DXGI_ERROR_NOT_CURRENTLY_AVAILABLE, "DXGI_ERROR_NOT_CURRENTLY_AVAILABLE"},
    {DXGI_ERROR_REMOTE_CLIENT_DISCONNECTED, "DXGI_ERROR_REMOTE_CLIENT_DISCONNECTED"},
    {DXGI_ERROR_REMOTE_OUTOFMEMORY, "DXGI_ERROR_REMOTE_OUTOFMEMORY"},
    {DXGI_ERROR_ACCESS_LOST, "DXGI_ERROR_ACCESS_LOST"},
    {DXGI_ERROR_WAIT_TIMEOUT, "DXGI_ERROR_WAIT_TIMEOUT"},
    {DXGI_ERROR_SESSION_DISCONNECTED, "DXGI_ERROR_SESSION_DISCONNECTED"},
    {DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE, "DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE"},
    {DXGI_ERROR_CANNOT_PROTECT_CONTENT, "DXGI_ERROR_CANNOT_PROTECT_CONTENT"},
    {DXGI_ERROR_ACCESS_DENIED, "DXGI_ERROR_ACCESS_DENIED"},
    {DXGI_ERROR_NAME_ALREADY_EXISTS, "DXGI_ERROR_NAME_ALREADY_EXISTS"},
    {DXGI_ERROR_SDK_COMPONENT_MISSING, "DXGI_ERROR_SDK_COMPONENT_MISSING"},
    {DXGI_ERROR_ALREADY_EXISTS, "DXGI_ERROR_ALREADY_EXISTS"},
    {D3D12_ERROR_ADAPTER_NOT_FOUND, "D3D12_ERROR_ADAPTER_NOT_FOUND"},
    {D3D12_ERROR_DRIVER_VERSION_MISMATCH, "D3D12_ERROR_DRIVER_VERSION_MISMATCH"},
}};

}  // namespace

std::string GetDXErrorText(HRESULT result) {
    // This is a linear search over the 31 entries. The table's order does not affect the result.
    for (const NamedResult& named : kNamedResults) {
        if (named.code == result) {
            return named.name;
        }
    }
    // Unknown codes are printed as signed 32-bit values, so failure codes, which have the top bit
    // set, come out negative.
    return fmt::format("code {}", static_cast<int32_t>(result));
}

std::string GetDeviceErrorText(ID3D12Device* device, HRESULT result) {
    // Only for DEVICE_REMOVED with a device given: the call's own code adds nothing, but the
    // device's removal reason, named through the same table, does.
    if (result == DXGI_ERROR_DEVICE_REMOVED && device != nullptr) {
        return "Device removed " + GetDXErrorText(device->GetDeviceRemovedReason());
    }
    return GetDXErrorText(result);
}

std::string GetDeviceErrorText(const DeviceDX12& device, HRESULT result) {
    // Same text as the pointer overload, using the device's native interface.
    return GetDeviceErrorText(device.GetNativeDevice(), result);
}

std::string FormatDX12CallError(std::string_view resultText, std::string_view callText) {
    return fmt::format("Failed to call DX12 function ({}): {}", resultText, callText);
}

void SetDebugNameDX12(ID3D12Object* object, std::string_view name) {
    const std::wstring wide = ToWString(name);
    // A failing SetName throws like any other checked call.
    NQ_DX12_CHECK(object->SetName(wide.c_str()), "object->SetName(name)");
}

}  // namespace nq::render
