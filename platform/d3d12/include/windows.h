#pragma once

// Stand-in for the Windows system header on machines without Windows. The COM
// base types come from DirectX-Headers' adapter (winadapter.h); this adds what
// the Direct3D 12 backend calls beyond them: the result codes the adapter
// lacks, event objects and waits, and module release. Events are real: a
// waiting thread blocks until another thread sets the event.

#if defined(_WIN32)
#error "platform/d3d12 stands in for Windows headers on other systems only"
#endif

#include <winadapter.h>

// Result codes (winerror.h on Windows) that the adapter does not define.
#define DXGI_STATUS_OCCLUDED ((HRESULT)0x087A0001L)
#define DXGI_ERROR_WAS_STILL_DRAWING ((HRESULT)0x887A000AL)
#define DXGI_ERROR_FRAME_STATISTICS_DISJOINT ((HRESULT)0x887A000BL)
#define DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE ((HRESULT)0x887A000CL)
#define DXGI_ERROR_NONEXCLUSIVE ((HRESULT)0x887A0021L)
#define DXGI_ERROR_NOT_CURRENTLY_AVAILABLE ((HRESULT)0x887A0022L)
#define DXGI_ERROR_REMOTE_CLIENT_DISCONNECTED ((HRESULT)0x887A0023L)
#define DXGI_ERROR_REMOTE_OUTOFMEMORY ((HRESULT)0x887A0024L)
#define DXGI_ERROR_MODE_CHANGE_IN_PROGRESS ((HRESULT)0x887A0025L)
#define DXGI_ERROR_ACCESS_LOST ((HRESULT)0x887A0026L)
#define DXGI_ERROR_WAIT_TIMEOUT ((HRESULT)0x887A0027L)
#define DXGI_ERROR_SESSION_DISCONNECTED ((HRESULT)0x887A0028L)
#define DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE ((HRESULT)0x887A0029L)
#define DXGI_ERROR_CANNOT_PROTECT_CONTENT ((HRESULT)0x887A002AL)
#define DXGI_ERROR_ACCESS_DENIED ((HRESULT)0x887A002BL)
#define DXGI_ERROR_NAME_ALREADY_EXISTS ((HRESULT)0x887A002CL)
#define DXGI_ERROR_SDK_COMPONENT_MISSING ((HRESULT)0x887A002DL)
#define DXGI_ERROR_ALREADY_EXISTS ((HRESULT)0x887A0036L)
#define D3D12_ERROR_ADAPTER_NOT_FOUND ((HRESULT)0x887E0001L)
#define D3D12_ERROR_DRIVER_VERSION_MISMATCH ((HRESULT)0x887E0002L)

// Waits.
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// Event access and creation flags.
#define SYNCHRONIZE 0x00100000u
#define EVENT_MODIFY_STATE 0x00000002u
#define CREATE_EVENT_MANUAL_RESET 0x00000001u
#define CREATE_EVENT_INITIAL_SET 0x00000002u

typedef void* HMODULE;

// An event object: auto-reset unless CREATE_EVENT_MANUAL_RESET is given. The
// name is not supported (named events fail with null). Closed by CloseHandle.
HANDLE CreateEventExA(SECURITY_ATTRIBUTES* attributes, LPCSTR name, DWORD flags, DWORD desiredAccess);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// WAIT_OBJECT_0 once the event is set (an auto-reset event is then reset),
// WAIT_TIMEOUT after `milliseconds` (INFINITE waits for ever), WAIT_FAILED
// for a null handle. The alertable flag is accepted and has no effect.
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Only waitAll over one handle, or any of several, as the backend needs.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);
// No module is ever loaded here: releasing one fails.
BOOL FreeLibrary(HMODULE module);
