/*
 * Wraps a DXGI flip-model swap chain for a window and exposes its buffers as TextureDX12 objects
 * that start in the Present state. The constructor runs Init, which creates the swap chain on the
 * given command queue, takes its frame-latency handle and wraps each buffer; if any step throws,
 * Cleanup releases what was taken. Present records occlusion so IsOccluded can poll with test
 * presents until the window is visible again. DoResizeBuffers drops every buffer wrapper before
 * resizing and rebuilds them afterwards, and Present hands back an object whose Wait blocks on the
 * frame-latency handle.
 */
#include <PluginBase/Render/DX12/SwapChainDX12.h>

#include <cstdint>
#include <stdexcept>

#include <PluginBase/ErrorReport.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/CommandQueueDX12.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/DX12/TextureDX12.h>

namespace nq::render {

namespace {

// The platform description carries the window as an opaque pointer; on Windows it is cast straight
// to HWND, elsewhere it goes through an integer first.
HWND ToWindow(void* window) {
#if defined(_WIN32)
    return static_cast<HWND>(window);
#else
    return static_cast<HWND>(reinterpret_cast<intptr_t>(window));
#endif
}

}  // namespace

SwapChainDX12::SwapChainDX12(DeviceDX12& device, CommandQueue& commandQueue, const SwapChainDescription& description)
    : SwapChain(description), mDevice(&device) {
    try {
        Init(commandQueue);
    } catch (...) {
        // A half-made swap chain closes what it took, its frame-latency handle too.
        Cleanup();
        throw;
    }
}

SwapChainDX12::~SwapChainDX12() { Cleanup(); }

// Back-buffer wrappers go first because they hold the swap chain's buffers. A failed CloseHandle
// is reported rather than thrown, which keeps this noexcept. The handle is then nulled, so a
// second call does nothing.
void SwapChainDX12::Cleanup() noexcept {
    mBackBuffers.clear();
    mSwapChain.Reset();
    if (mFrameLatencyWaitableObject != nullptr) {
        ReportExceptions([this] {
            if (!CloseHandle(mFrameLatencyWaitableObject)) {
                NQ_THROW("Failed to close the frame-latency object of a swap chain");
            }
        });
        mFrameLatencyWaitableObject = nullptr;
    }
}

void SwapChainDX12::Init(CommandQueue& commandQueue) {
    // Flip-model swap chains need a sample count of 1. The frame-latency flag is what makes
    // GetFrameLatencyWaitableObject return a handle, and DoResizeBuffers passes the same flag
    // again.
    DXGI_SWAP_CHAIN_DESC1 sd{};
    sd.Width = static_cast<UINT>(GetWidth());
    sd.Height = static_cast<UINT>(GetHeight());
    sd.Format = GetFormatDX12(GetFormat());
    sd.Stereo = FALSE;
    sd.SampleDesc.Count = 1;
    sd.SampleDesc.Quality = 0;
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = static_cast<UINT>(GetBufferCount());
    sd.Scaling = DXGI_SCALING_STRETCH;
    sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    sd.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    sd.Flags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;

    ComPtr<IDXGIFactory4> dxgiFactory;
    NQ_DX12_CHECK(CreateDXGIFactory1(IID_PPV_ARGS(&dxgiFactory)), "CreateDXGIFactory1(IID_PPV_ARGS(&dxgiFactory))");
    // The checked cast requires a DX12 queue; the swap chain is created on that queue's native
    // queue, not on the device.
    auto& commandQueueDX12 = NQ_CHECKED_CAST(CommandQueueDX12, commandQueue);
    ComPtr<IDXGISwapChain1> swapChain1;
    NQ_DX12_DEVICE_CHECK(*mDevice,
                         dxgiFactory->CreateSwapChainForHwnd(commandQueueDX12.GetNativeQueue(),
                                                             ToWindow(GetPlatformDescription().mHWnd), &sd, nullptr,
                                                             nullptr, &swapChain1),
                         "dxgiFactory->CreateSwapChainForHwnd(commandQueueDX12.Get(), mPlatformDesc.mHWnd, &sd, "
                         "nullptr, nullptr, &swapChain1)");
    // This upgrades to the interface held in mSwapChain, which supplies the frame-latency and
    // back-buffer-index calls used by this class.
    NQ_DX12_DEVICE_CHECK(*mDevice, swapChain1->QueryInterface(IID_PPV_ARGS(&mSwapChain)),
                         "swapChain1->QueryInterface(IID_PPV_ARGS(&mSwapChain))");
    // This object owns the handle from here on and closes it in Cleanup.
    mFrameLatencyWaitableObject = mSwapChain->GetFrameLatencyWaitableObject();
    CreateBackBuffers();
}

void SwapChainDX12::CreateBackBuffers() {
    // A negative buffer count is clamped to zero, so no buffers are wrapped.
    const auto count = static_cast<size_t>(GetBufferCount() < 0 ? 0 : GetBufferCount());
    mBackBuffers.resize(count);
    const std::array<float, 4>& clear = GetClearColor();
    // The float clear colour is widened to doubles, the type TextureDX12 takes.
    const std::array<double, 4> clearColor = {clear[0], clear[1], clear[2], clear[3]};
    for (size_t i = 0; i < count; ++i) {
        ComPtr<ID3D12Resource> buffer;
        // A texture is never made from a missing resource.
        NQ_DX12_DEVICE_CHECK(*mDevice, mSwapChain->GetBuffer(static_cast<UINT>(i), IID_PPV_ARGS(&buffer)),
                             "mSwapChain->GetBuffer(i, IID_PPV_ARGS(&backBuffer))");
        // TextureDX12 throws if the buffer's format differs from GetFormat(). A throw here leaves
        // the later slots null, and GetBackBuffer rejects those.
        mBackBuffers[i] = std::make_unique<TextureDX12>(mDevice->GetNativeDevice(), "BackBuffer", std::move(buffer),
                                                        GetFormat(), TextureState::Present, clearColor);
    }
}

UniquePtr<SwapChainWaitableObject> SwapChainDX12::Present(int32_t syncInterval) {
    const HRESULT presentResult = mSwapChain->Present(static_cast<UINT>(syncInterval), 0);
    // DXGI_STATUS_OCCLUDED is a success status, not an error; it is recorded before the check so
    // the flag reflects every present.
    mOccluded = presentResult == DXGI_STATUS_OCCLUDED;
    NQ_DX12_DEVICE_CHECK(*mDevice, presentResult, "presentResult");
    return MakeUnique<SwapChainWaitableObject, SwapChainWaitableObjectDX12>(*this);
}

// The swap chain is only polled after an occluded Present. DXGI_PRESENT_TEST checks visibility
// without showing a frame, and once visible the flag is cleared so later calls return false
// without polling.
bool SwapChainDX12::IsOccluded() {
    if (!mOccluded) {
        return false;
    }
    if (mSwapChain->Present(0, DXGI_PRESENT_TEST) == DXGI_STATUS_OCCLUDED) {
        return true;
    }
    mOccluded = false;
    return false;
}

void SwapChainDX12::SetMaximumFrameLatency(int32_t maxLatency) {
    NQ_DX12_DEVICE_CHECK(*mDevice, mSwapChain->SetMaximumFrameLatency(static_cast<UINT>(maxLatency)),
                         "mSwapChain->SetMaximumFrameLatency(static_cast<UINT>(maxLatency))");
}

int32_t SwapChainDX12::GetCurrentBackBufferIndex() {
    return static_cast<int32_t>(mSwapChain->GetCurrentBackBufferIndex());
}

Texture& SwapChainDX12::GetBackBuffer(int32_t index) {
    // Rejects negative indices, indices past the end (for example after a failed resize emptied
    // the list) and slots left null by a failed wrap.
    if (index < 0 || static_cast<size_t>(index) >= mBackBuffers.size() || !mBackBuffers[static_cast<size_t>(index)]) {
        throw std::out_of_range("Back buffer index " + std::to_string(index) + " is out of range");
    }
    return *mBackBuffers[static_cast<size_t>(index)];
}

void SwapChainDX12::SetFullscreenState(bool fullscreen) {
    // A null output lets DXGI pick the output for fullscreen.
    NQ_DX12_DEVICE_CHECK(*mDevice, mSwapChain->SetFullscreenState(fullscreen ? 1 : 0, nullptr),
                         "mSwapChain->SetFullscreenState(fullscreen ? 1 : 0, nullptr)");
}

void SwapChainDX12::DoResizeBuffers(bool changeFormat) {
    // Wrappers are released before ResizeBuffers because DXGI refuses to resize while references
    // to the old buffers remain.
    mBackBuffers.clear();
    // With changeFormat false, DXGI_FORMAT_UNKNOWN keeps the current format. The waitable flag
    // must match the one used at creation.
    NQ_DX12_DEVICE_CHECK(*mDevice,
                         mSwapChain->ResizeBuffers(static_cast<UINT>(GetBufferCount()), static_cast<UINT>(GetWidth()),
                                                   static_cast<UINT>(GetHeight()),
                                                   changeFormat ? GetFormatDX12(GetFormat()) : DXGI_FORMAT_UNKNOWN,
                                                   DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT),
                         "mSwapChain->ResizeBuffers( static_cast<UINT>(GetBufferCount()), "
                         "static_cast<UINT>(GetWidth()), static_cast<UINT>(GetHeight()), changeFormat ? "
                         "GetFormatDX12(GetFormat()) : DXGI_FORMAT_UNKNOWN, "
                         "DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT)");
    CreateBackBuffers();
}

void SwapChainWaitableObjectDX12::Wait() {
    // The handle is fetched anew on each call. A wait that returns anything but WAIT_OBJECT_0,
    // such as WAIT_FAILED, throws with the returned code.
    HANDLE handle = mSwapChain->GetFrameLatencyWaitableObject();
    if (handle == nullptr) {
        NQ_THROW("The swap chain has no frame-latency object to wait on");
    }
    if (const DWORD waited = WaitForMultipleObjects(1, &handle, TRUE, INFINITE); waited != WAIT_OBJECT_0) {
        NQ_THROW("Failed to wait for the swap chain's frame-latency object: the wait returned {}", waited);
    }
}

}  // namespace nq::render
