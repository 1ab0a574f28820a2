/*
 * Sets up the Direct3D 12 back end of the renderer. On construction it picks a hardware adapter,
 * creates a device on it and registers the device with the base Render as a DeviceDX12, keyed by
 * the adapter's device id. Cleanup runs both when Init throws and in the destructor, so devices,
 * the event-marker functions and the loaded tool module are released on either path. BeginEvent
 * and EndEvent forward to optional marker functions and do nothing without them. GetDefines adds
 * the API define to the base list.
 */
#include <PluginBase/Render/DX12/RenderDX12.h>

#include <iterator>

#include <utf8.h>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/DX12/DeviceDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

namespace nq::render {

namespace {

// The adapter's description text, UTF-16 (or the wide text of the platform)
// up to its terminator, as UTF-8.
std::string AdapterName(const DXGI_ADAPTER_DESC1& description) {
    std::u32string text32;
    std::u16string text16;
    std::string name;
    size_t length = 0;
    // Scans for the terminator but never past the fixed-size array, so an unterminated description
    // stays bounded.
    while (length < std::size(description.Description) && description.Description[length] != 0) {
        ++length;
    }
    // Two-byte wide characters are read as UTF-16. Wider ones are taken as code points.
    if constexpr (sizeof(WCHAR) == 2) {
        text16.assign(description.Description, description.Description + length);
        utf8::utf16to8(text16.begin(), text16.end(), std::back_inserter(name));
    } else {
        for (size_t i = 0; i < length; ++i) {
            const auto code = static_cast<char32_t>(description.Description[i]);
            // A code that is not a scalar value becomes the replacement character.
            text32.push_back(code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) ? code : U'\uFFFD');
        }
        utf8::utf32to8(text32.begin(), text32.end(), std::back_inserter(name));
    }
    return name;
}

}  // namespace

RenderDX12::RenderDX12(int32_t mode) : Render(mode) {
    try {
        // A throwing constructor means the destructor never runs, so Cleanup must run here before
        // rethrowing.
        Init();
    } catch (...) {
        Cleanup();
        throw;
    }
}

RenderDX12::~RenderDX12() { Cleanup(); }

// It is noexcept so it can run from the destructor and from the constructor's catch block. Devices
// are cleared first, then the markers, then the module.
void RenderDX12::Cleanup() noexcept {
    ClearDevices();
    mEventMarkers.reset();
    // Setting the handle to null lets Cleanup run more than once without freeing the module twice.
    if (mToolModule != nullptr) {
        FreeLibrary(mToolModule);
        mToolModule = nullptr;
    }
}

std::vector<std::string> RenderDX12::GetDefines() const {
    std::vector<std::string> defines = Render::GetDefines();
    defines.emplace_back("NQ_GAPI_DX12");
    return defines;
}

void RenderDX12::BeginEvent(ID3D12GraphicsCommandList* commandList, const std::string& name) const {
    // Markers are optional. With no function loaded, the event is skipped without error.
    if (mEventMarkers && mEventMarkers->mBeginEvent) {
        mEventMarkers->mBeginEvent(commandList, 0, name.c_str());
    }
}

void RenderDX12::EndEvent(ID3D12GraphicsCommandList* commandList) const {
    if (mEventMarkers && mEventMarkers->mEndEvent) {
        mEventMarkers->mEndEvent(commandList);
    }
}

void RenderDX12::Init() {
    // No factory flags are set, so no debug factory is requested.
    UINT dxgiFactoryFlags = 0;
    ComPtr<IDXGIFactory4> factory;
    NQ_DX12_CHECK(CreateDXGIFactory2(dxgiFactoryFlags, IID_PPV_ARGS(&factory)),
                  "CreateDXGIFactory2(dxgiFactoryFlags, IID_PPV_ARGS(&factory))");
    ComPtr<IDXGIFactory6> factory6;
    // IDXGIFactory6 provides EnumAdapterByGpuPreference. A system without it fails here with a
    // thrown error.
    NQ_DX12_CHECK(factory->QueryInterface(IID_PPV_ARGS(&factory6)),
                  "factory->QueryInterface(IID_PPV_ARGS(&factory6))");

    // The first adapter of the high-performance order that is hardware and
    // can make a feature-level 11.0 device.
    ComPtr<IDXGIAdapter1> hardwareAdapter;
    for (UINT index = 0;; ++index) {
        ComPtr<IDXGIAdapter1> adapter;
        const HRESULT found = factory6->EnumAdapterByGpuPreference(index, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE,
                                                                   IID_PPV_ARGS(&adapter));
        // NOT_FOUND marks the end of the adapter list.
        if (found == DXGI_ERROR_NOT_FOUND) {
            break;
        }
        // Any other failure is not the end of the list: it is reported.
        NQ_DX12_CHECK(found,
                      "factory6->EnumAdapterByGpuPreference(adapterIndex, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, "
                      "IID_PPV_ARGS(&adapter))");
        DXGI_ADAPTER_DESC1 description{};
        NQ_DX12_CHECK(adapter->GetDesc1(&description), "adapter->GetDesc1(&desc)");
        if ((description.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0) {
            continue;
        }
        // A null output pointer only tests whether a device could be created, without keeping one.
        if (SUCCEEDED(D3D12CreateDevice(adapter.Get(), D3D_FEATURE_LEVEL_11_0, __uuidof(ID3D12Device), nullptr))) {
            hardwareAdapter = adapter;
            break;
        }
    }
    // Reached when the list ends with no adapter that is both hardware and able to make a
    // feature-level 11.0 device.
    if (!hardwareAdapter) {
        NQ_THROW("Failed to get compatible DX12 hardware adapter.");
    }

    ComPtr<ID3D12Device> device;
    // The real device is created on the chosen adapter at the same feature level that was tested.
    NQ_DX12_CHECK(D3D12CreateDevice(hardwareAdapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device)),
                  "D3D12CreateDevice( hardwareAdapter.Get(), D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device))");

    DXGI_ADAPTER_DESC1 description{};
    NQ_DX12_CHECK(hardwareAdapter->GetDesc1(&description), "hardwareAdapter->GetDesc1(&desc)");
    auto deviceDX12 =
        MakeUnique<Device, DeviceDX12>(AdapterName(description), *this, std::move(device), hardwareAdapter.Get());
    // Heap sizes configured on the render are passed on before the device is registered.
    deviceDX12->SetDescriptorHeapSizes(mDescriptorHeapSizes);
    AddDevice(description.DeviceId, std::move(deviceDX12));
}

}  // namespace nq::render
