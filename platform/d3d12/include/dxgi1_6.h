/*
 * Declares the DXGI flags, enumerations, records and COM interfaces, each interface bound to an
 * interface ID so __uuidof and QueryInterface can name it, plus the two factory creation
 * functions. A factory requested from CreateDXGIFactory1 or CreateDXGIFactory2 is an IDXGIFactory4
 * or IDXGIFactory6; the latter enumerates adapters by GPU preference, and an adapter describes
 * itself through DXGI_ADAPTER_DESC1 and, as IDXGIAdapter3, reports memory budgets.
 * CreateSwapChainForHwnd turns a DXGI_SWAP_CHAIN_DESC1 into an IDXGISwapChain1, from which
 * IDXGISwapChain3 is reached by QueryInterface for frame latency and the back-buffer index. Calls
 * go through vtable slots in declaration order, so any object handed out must derive from these
 * structs, and adding a method shifts every later slot.
 */
#pragma once

// Stand-in for the DXGI header on machines without Windows: the factory,
// adapter and swap-chain interfaces the Direct3D 12 backend calls, with the
// records and constants of those calls, and the factory entry points. Each
// interface declares only the methods the backend uses, under their Windows
// names and signatures; the entry points forward to the runtime installed
// with nq::d3d12::SetRuntime (NqD3D12/Runtime.h).

#include <windows.h>

#include <d3d12.h>
#include <dxgicommon.h>
#include <dxgiformat.h>
// The interface IDs of d3d12.h and d3dcommon.h for __uuidof here.
#include <dxguids.h>

// The blob interface ID, which DirectX-Headers does not declare here.
__CRT_UUID_DECL(ID3D10Blob, 0x8ba5fb08, 0x5195, 0x40e2, 0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02)

typedef UINT DXGI_USAGE;
// A bit for DXGI_SWAP_CHAIN_DESC1::BufferUsage, which holds DXGI_USAGE bits.
#define DXGI_USAGE_RENDER_TARGET_OUTPUT 0x00000020u

// A bit for the Flags argument of IDXGISwapChain1::Present.
#define DXGI_PRESENT_TEST 0x00000001u

// A bit for the Flags of CreateDXGIFactory2; CreateDXGIFactory1 takes no flags.
#define DXGI_CREATE_FACTORY_DEBUG 0x1u

// Bits tested against DXGI_ADAPTER_DESC1::Flags, which is a plain UINT, so the enumerators are
// combined and compared as integers.
enum DXGI_ADAPTER_FLAG {
    DXGI_ADAPTER_FLAG_NONE = 0,
    DXGI_ADAPTER_FLAG_REMOTE = 1,
    DXGI_ADAPTER_FLAG_SOFTWARE = 2,
};

enum DXGI_GPU_PREFERENCE {
    DXGI_GPU_PREFERENCE_UNSPECIFIED = 0,
    DXGI_GPU_PREFERENCE_MINIMUM_POWER = 1,
    DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE = 2,
};

enum DXGI_MEMORY_SEGMENT_GROUP {
    DXGI_MEMORY_SEGMENT_GROUP_LOCAL = 0,
    DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL = 1,
};

enum DXGI_SCALING {
    DXGI_SCALING_STRETCH = 0,
    DXGI_SCALING_NONE = 1,
    DXGI_SCALING_ASPECT_RATIO_STRETCH = 2,
};

enum DXGI_SWAP_EFFECT {
    DXGI_SWAP_EFFECT_DISCARD = 0,
    DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
    DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};

enum DXGI_ALPHA_MODE {
    DXGI_ALPHA_MODE_UNSPECIFIED = 0,
    DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
    DXGI_ALPHA_MODE_STRAIGHT = 2,
    DXGI_ALPHA_MODE_IGNORE = 3,
};

// Bits ORed into the UINT Flags of DXGI_SWAP_CHAIN_DESC1 and into the SwapChainFlags argument of
// ResizeBuffers.
enum DXGI_SWAP_CHAIN_FLAG {
    DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 2,
    DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT = 64,
};

struct DXGI_ADAPTER_DESC1 {
    WCHAR Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    SIZE_T DedicatedVideoMemory;
    SIZE_T DedicatedSystemMemory;
    SIZE_T SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;
};

struct DXGI_QUERY_VIDEO_MEMORY_INFO {
    UINT64 Budget;
    UINT64 CurrentUsage;
    UINT64 AvailableForReservation;
    UINT64 CurrentReservation;
};

struct DXGI_SWAP_CHAIN_DESC1 {
    UINT Width;
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    DXGI_USAGE BufferUsage;
    UINT BufferCount;
    DXGI_SCALING Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    DXGI_ALPHA_MODE AlphaMode;
    UINT Flags;
};

// Only pointers to these pass through the calls below, so incomplete declarations suffice.
struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC;
struct IDXGIOutput;

struct IDXGIAdapter1 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* pDesc) = 0;
};
// Lets __uuidof(IDXGIAdapter1) and QueryInterface requests name this interface; each interface
// below is bound the same way.
__CRT_UUID_DECL(IDXGIAdapter1, 0x29038f61, 0x3839, 0x4626, 0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05)

struct IDXGIAdapter3 : public IDXGIAdapter1 {
    virtual HRESULT STDMETHODCALLTYPE QueryVideoMemoryInfo(UINT NodeIndex, DXGI_MEMORY_SEGMENT_GROUP MemorySegmentGroup,
                                                           DXGI_QUERY_VIDEO_MEMORY_INFO* pVideoMemoryInfo) = 0;
};
__CRT_UUID_DECL(IDXGIAdapter3, 0x645967a4, 0x1392, 0x4310, 0xa7, 0x98, 0x80, 0x53, 0xce, 0x3e, 0x93, 0xfd)

struct IDXGISwapChain1 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Present(UINT SyncInterval, UINT Flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFullscreenState(BOOL Fullscreen, IDXGIOutput* pTarget) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat,
                                                    UINT SwapChainFlags) = 0;
};
__CRT_UUID_DECL(IDXGISwapChain1, 0x790a45f7, 0x0d42, 0x4876, 0x98, 0x3a, 0x0a, 0x55, 0xcf, 0xe6, 0xf4, 0xaa)

struct IDXGISwapChain3 : public IDXGISwapChain1 {
    virtual HRESULT STDMETHODCALLTYPE SetMaximumFrameLatency(UINT MaxLatency) = 0;
    virtual HANDLE STDMETHODCALLTYPE GetFrameLatencyWaitableObject() = 0;
    virtual UINT STDMETHODCALLTYPE GetCurrentBackBufferIndex() = 0;
};
__CRT_UUID_DECL(IDXGISwapChain3, 0x94d99bdb, 0xf1f8, 0x4ab0, 0xb2, 0x36, 0x7d, 0xa0, 0x17, 0x0e, 0xda, 0xb1)

struct IDXGIFactory4 : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* pDevice, HWND hWnd,
                                                             const DXGI_SWAP_CHAIN_DESC1* pDesc,
                                                             const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* pFullscreenDesc,
                                                             IDXGIOutput* pRestrictToOutput,
                                                             IDXGISwapChain1** ppSwapChain) = 0;
};
__CRT_UUID_DECL(IDXGIFactory4, 0x1bc6ea02, 0xef36, 0x464f, 0xbf, 0x0c, 0x21, 0xca, 0x39, 0xe5, 0x16, 0x8a)

struct IDXGIFactory6 : public IDXGIFactory4 {
    // Adapter is a zero-based index in the order the preference gives; riid picks the adapter
    // interface written to ppvAdapter.
    virtual HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT Adapter, DXGI_GPU_PREFERENCE GpuPreference,
                                                                 REFIID riid, void** ppvAdapter) = 0;
};
__CRT_UUID_DECL(IDXGIFactory6, 0xc1b6694f, 0xff09, 0x44a9, 0xb0, 0x3c, 0x77, 0x90, 0x0a, 0x0a, 0x1d, 0x17)

HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** ppFactory);
HRESULT WINAPI CreateDXGIFactory2(UINT Flags, REFIID riid, void** ppFactory);
