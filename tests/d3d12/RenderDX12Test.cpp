// The Direct3D 12 render and device against the recording runtime: adapter
// choice, feature probes, memory, result texts and checked casts.

#include <PluginBase/Render/DX12/RenderDX12.h>

#include <limits>

#include <gtest/gtest.h>

#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/ResultDX12.h>

#include "ExpectThrow.h"
#include "RecordingFixture.h"

namespace nq::test {
namespace {

using nq::d3d12::recording::AdapterSpec;
using namespace nq::render;

// Builds an adapter description for the recording runtime; by default it is a hardware adapter
// that can make a feature level 11.0 device.
AdapterSpec Adapter(const wchar_t* name, UINT id, UINT flags = DXGI_ADAPTER_FLAG_NONE, bool level11 = true) {
    AdapterSpec spec;
    spec.description = name;
    spec.deviceId = id;
    spec.flags = flags;
    spec.featureLevel11 = level11;
    return spec;
}

using RenderDX12Test = RecordingDX12Test;

// Adapters are tried in order: software ones are skipped without a device probe, one that cannot
// make a level 11.0 device is probed and passed over, and the first that succeeds is chosen.
// probed lists the indices tried, and with no adapter chosen Init throws.
TEST_F(RenderDX12Test, AdapterChoiceTakesTheFirstHardwareAdapterThatMakesALevel11Device) {
    const AdapterSpec software = Adapter(L"Basic Render Driver", 10, DXGI_ADAPTER_FLAG_SOFTWARE);
    const AdapterSpec discrete = Adapter(L"Discrete GPU", 20);
    const AdapterSpec integrated = Adapter(L"Integrated GPU", 30);
    const AdapterSpec noLevel = Adapter(L"Old GPU", 40, DXGI_ADAPTER_FLAG_NONE, false);
    struct Case {
        const char* what;
        std::vector<AdapterSpec> adapters;
        std::string chosen;  // empty: no adapter
        std::vector<UINT> probed;
    };
    const std::vector<Case> cases = {
        {"discrete first", {discrete, integrated}, "Discrete GPU", {0}},
        {"software skipped without a probe", {software, integrated}, "Integrated GPU", {1}},
        {"no feature level 11.0", {noLevel, integrated}, "Integrated GPU", {0, 1}},
        {"only software", {software}, "", {}},
        {"software, then no level", {software, noLevel}, "", {1}},
        {"none", {}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh runtime for each case, so that its adapters and its journal hold only this
        // case's data.
        nq::d3d12::recording::ScopedRecordingRuntime runtime;
        runtime->adapters = c.adapters;
        if (c.chosen.empty()) {
            EXPECT_TRUE(Throws([] { Render::Create(kRenderTypeDX12, 0, 0); },
                               InFunction("nq::render::RenderDX12::Init",
                                          "Failed to get compatible DX12 hardware adapter.")));
        } else {
            auto render = Render::Create(kRenderTypeDX12Alternate, 0, 0);
            ASSERT_EQ(render->GetDevices().size(), 1u);
            EXPECT_EQ(render->GetAnyDevice().GetName(), c.chosen);
            // Exactly one device is created, for the chosen adapter only.
            EXPECT_EQ(runtime.journal().createdDevices.size(), 1u);
        }
        EXPECT_EQ(runtime.journal().probedAdapters, c.probed);
    }
}

TEST_F(RenderDX12Test, DeviceIsKeyedByDeviceIdAndDescribesItself) {
    // The adapter description is wide text; the device name is its UTF-8 form, and the devices map
    // is keyed by the adapter's device id.
    mRuntime->adapters = {Adapter(L"GPU \u00e9t\u00e9", 0x1234)};
    MakeRender();
    EXPECT_EQ(mRender->GetDevices().count(0x1234), 1u);
    EXPECT_EQ(Device().GetName(), "GPU \u00e9t\u00e9");
    EXPECT_EQ(mRender->GetDefines(), (std::vector<std::string>{"NQ_API_AE", "NQ_GAPI_DX12"}));
    EXPECT_EQ(mRender->GetDevicesDescription(), Device().GetDescription());
    // Frame capture is unavailable here, and beginning and ending one must still not throw.
    EXPECT_FALSE(Device().IsFrameCaptureAvailable());
    Device().BeginFrameCapture();
    Device().EndFrameCapture();
}

// Each case fails one step of Init; the RenderException names the result and the failing call, and
// no Direct3D object is left alive afterwards.
TEST_F(RenderDX12Test, FailedEntryPointsNameTheirCall) {
    struct Case {
        const char* method;
        HRESULT result;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"CreateDXGIFactory2", E_FAIL,
         "Failed to call DX12 function (E_FAIL): CreateDXGIFactory2(dxgiFactoryFlags, IID_PPV_ARGS(&factory))"},
        {"QueryInterface IDXGIFactory6", E_NOINTERFACE,
         "Failed to call DX12 function (code -2147467262): factory->QueryInterface(IID_PPV_ARGS(&factory6))"},
        {"D3D12CreateDevice", E_OUTOFMEMORY,
         "Failed to call DX12 function (E_OUTOFMEMORY): D3D12CreateDevice( hardwareAdapter.Get(), "
         "D3D_FEATURE_LEVEL_11_0, IID_PPV_ARGS(&device))"},
        // Only DXGI_ERROR_NOT_FOUND ends the adapter list; any other failure is reported.
        {"EnumAdapterByGpuPreference", DXGI_ERROR_DEVICE_RESET,
         "Failed to call DX12 function (DXGI_ERROR_DEVICE_RESET): factory6->EnumAdapterByGpuPreference("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        nq::d3d12::recording::ScopedRecordingRuntime runtime;
        runtime.journal().results[c.method] = c.result;
        // Only part of the message is matched because some texts stop at the open parenthesis of a
        // longer call.
        EXPECT_TRUE(Throws<RenderException>([] { Render::Create(kRenderTypeDX12, 0, 0); }, TextPart(c.text)));
        // Whatever Init made before the failure has been released.
        EXPECT_EQ(runtime.journal().liveObjects, 0u);
    }
}

// A GetDesc1 failure on the first adapter ends Init with an error rather than moving on to the
// second, usable one.
TEST_F(RenderDX12Test, AnAdapterThatCannotDescribeItselfIsReported) {
    AdapterSpec broken = Adapter(L"Broken", 1);
    broken.descriptionResult = E_FAIL;
    mRuntime->adapters = {broken, Adapter(L"Fine", 2)};
    EXPECT_TRUE(Throws<RenderException>([] { Render::Create(kRenderTypeDX12, 0, 0); },
                                        InFunction("nq::render::RenderDX12::Init",
                                                   "Failed to call DX12 function (E_FAIL): adapter->GetDesc1(&desc)")));
}

TEST_F(RenderDX12Test, WithoutARuntimeTheFactoryIsUnsupported) {
    // SetRuntime returns the runtime it replaces; with no runtime, factory creation reports
    // DXGI_ERROR_UNSUPPORTED.
    auto* previous = nq::d3d12::SetRuntime(nullptr);
    EXPECT_TRUE(Throws<RenderException>(
        [] { Render::Create(kRenderTypeDX12, 0, 0); },
        InFunction("nq::render::RenderDX12::Init",
                   "Failed to call DX12 function (DXGI_ERROR_UNSUPPORTED): CreateDXGIFactory2(dxgiFactoryFlags, "
                   "IID_PPV_ARGS(&factory))")));
    // The runtime is restored even when the expectation fails, since EXPECT_TRUE does not abort
    // the test.
    nq::d3d12::SetRuntime(previous);
}

// The maximum buffer size follows the address bits per resource: 40 bits give 2^40 - 1 =
// 1099511627775, 63 bits give the largest uint64_t, and a failed probe gives 134217728 whatever
// the bits. The root signature version is the highest supported one, falling back to 1.0 when the
// query fails. Wave operations need both a successful options query and the flag set.
TEST_F(RenderDX12Test, FeatureProbesAndTheirFallbacks) {
    struct Case {
        const char* what;
        HRESULT addressResult;
        UINT bits;
        uint64_t maxBuffer;
        HRESULT rootResult;
        D3D_ROOT_SIGNATURE_VERSION highest;
        D3D_ROOT_SIGNATURE_VERSION version;
        HRESULT optionsResult;
        BOOL waveOps;
        bool waves;
    };
    const std::vector<Case> cases = {
        {"40 bits", S_OK, 40, 1099511627775ull, S_OK, D3D_ROOT_SIGNATURE_VERSION_1_1, D3D_ROOT_SIGNATURE_VERSION_1_1,
         S_OK, TRUE, true},
        {"63 bits", S_OK, 63, std::numeric_limits<uint64_t>::max(), S_OK, D3D_ROOT_SIGNATURE_VERSION_1_0,
         D3D_ROOT_SIGNATURE_VERSION_1_0, S_OK, FALSE, false},
        {"probes fail", E_FAIL, 40, 134217728ull, E_INVALIDARG, D3D_ROOT_SIGNATURE_VERSION_1_1,
         D3D_ROOT_SIGNATURE_VERSION_1_0, E_FAIL, TRUE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nq::d3d12::recording::ScopedRecordingRuntime runtime;
        runtime->device.addressResult = c.addressResult;
        runtime->device.addressBitsPerResource = c.bits;
        runtime->device.rootSignatureResult = c.rootResult;
        runtime->device.highestRootSignatureVersion = c.highest;
        runtime->device.options1Result = c.optionsResult;
        runtime->device.waveOps = c.waveOps;
        auto render = Render::Create(kRenderTypeDX12, 0, 0);
        auto& device = dynamic_cast<DeviceDX12&>(render->GetAnyDevice());
        EXPECT_EQ(device.GetMaxBufferSize(), c.maxBuffer);
        EXPECT_EQ(device.GetRootSignatureVersion(), c.version);
        EXPECT_EQ(device.GetWaveOperationsSupported(), c.waves);
        // The texture limit of 16384 does not depend on any probe.
        EXPECT_EQ(device.GetMaxTextureSize(), 16384u);
    }
}

// With a budget, the total is the budget and the available memory is budget minus usage (8000 -
// 3000 = 5000). With no budget, dedicated video memory is the total (4000 - 1000 = 3000), and
// usage above the total gives 0. No figures at all, a failed query or an adapter without
// IDXGIAdapter3 give an invalid result.
TEST_F(RenderDX12Test, VideoMemory) {
    struct Case {
        const char* what;
        bool adapter3;
        HRESULT result;
        UINT64 budget;
        UINT64 usage;
        SIZE_T dedicated;
        MemoryInfo expected;
    };
    const std::vector<Case> cases = {
        {"budget", true, S_OK, 8000, 3000, 0, {5000, 8000, true}},
        {"dedicated when no budget", true, S_OK, 0, 1000, 4000, {3000, 4000, true}},
        {"usage above total", true, S_OK, 1000, 2000, 0, {0, 1000, true}},
        {"nothing known", true, S_OK, 0, 0, 0, {0, 0, false}},
        {"query fails", true, E_FAIL, 8000, 0, 0, {0, 0, false}},
        {"no IDXGIAdapter3", false, S_OK, 8000, 0, 0, {0, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nq::d3d12::recording::ScopedRecordingRuntime runtime;
        AdapterSpec spec = Adapter(L"GPU", 1);
        spec.adapter3 = c.adapter3;
        spec.memoryResult = c.result;
        spec.memory.Budget = c.budget;
        spec.memory.CurrentUsage = c.usage;
        spec.dedicatedVideoMemory = c.dedicated;
        runtime->adapters = {spec};
        auto render = Render::Create(kRenderTypeDX12, 0, 0);
        const MemoryInfo info = render->GetAnyDevice().GetMemoryInfo();
        EXPECT_EQ(info.available, c.expected.available);
        EXPECT_EQ(info.total, c.expected.total);
        EXPECT_EQ(info.valid, c.expected.valid);
        if (!c.expected.valid) {
            // An invalid result leaves the video memory line out of the description.
            EXPECT_EQ(render->GetAnyDevice().GetDescription().find("Video Memory"), std::string::npos);
        }
    }
}

TEST(ResultTextsDX12, EveryNamedCodeAndOthers) {
    const std::vector<std::pair<HRESULT, std::string>> named = {
        {S_FALSE, "S_FALSE"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_FAIL, "E_FAIL"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {E_INVALIDARG, "E_INVALIDARG"},
        {static_cast<HRESULT>(0x887A0001), "DXGI_ERROR_INVALID_CALL"},
        {static_cast<HRESULT>(0x887A0002), "DXGI_ERROR_NOT_FOUND"},
        {static_cast<HRESULT>(0x887A0003), "DXGI_ERROR_MORE_DATA"},
        {static_cast<HRESULT>(0x887A0004), "DXGI_ERROR_UNSUPPORTED"},
        {static_cast<HRESULT>(0x887A0005), "DXGI_ERROR_DEVICE_REMOVED"},
        {static_cast<HRESULT>(0x887A0006), "DXGI_ERROR_DEVICE_HUNG"},
        {static_cast<HRESULT>(0x887A0007), "DXGI_ERROR_DEVICE_RESET"},
        {static_cast<HRESULT>(0x887A000A), "DXGI_ERROR_WAS_STILL_DRAWING"},
        {static_cast<HRESULT>(0x887A000B), "DXGI_ERROR_FRAME_STATISTICS_DISJOINT"},
        {static_cast<HRESULT>(0x887A000C), "DXGI_ERROR_GRAPHICS_VIDPN_SOURCE_IN_USE"},
        {static_cast<HRESULT>(0x887A0020), "DXGI_ERROR_DRIVER_INTERNAL_ERROR"},
        {static_cast<HRESULT>(0x887A0021), "DXGI_ERROR_NONEXCLUSIVE"},
        {static_cast<HRESULT>(0x887A0022), "DXGI_ERROR_NOT_CURRENTLY_AVAILABLE"},
        {static_cast<HRESULT>(0x887A0023), "DXGI_ERROR_REMOTE_CLIENT_DISCONNECTED"},
        {static_cast<HRESULT>(0x887A0024), "DXGI_ERROR_REMOTE_OUTOFMEMORY"},
        {static_cast<HRESULT>(0x887A0026), "DXGI_ERROR_ACCESS_LOST"},
        {static_cast<HRESULT>(0x887A0027), "DXGI_ERROR_WAIT_TIMEOUT"},
        {static_cast<HRESULT>(0x887A0028), "DXGI_ERROR_SESSION_DISCONNECTED"},
        {static_cast<HRESULT>(0x887A0029), "DXGI_ERROR_RESTRICT_TO_OUTPUT_STALE"},
        {static_cast<HRESULT>(0x887A002A), "DXGI_ERROR_CANNOT_PROTECT_CONTENT"},
        {static_cast<HRESULT>(0x887A002B), "DXGI_ERROR_ACCESS_DENIED"},
        {static_cast<HRESULT>(0x887A002C), "DXGI_ERROR_NAME_ALREADY_EXISTS"},
        {static_cast<HRESULT>(0x887A002D), "DXGI_ERROR_SDK_COMPONENT_MISSING"},
        {static_cast<HRESULT>(0x887A0036), "DXGI_ERROR_ALREADY_EXISTS"},
        {static_cast<HRESULT>(0x887E0001), "D3D12_ERROR_ADAPTER_NOT_FOUND"},
        {static_cast<HRESULT>(0x887E0002), "D3D12_ERROR_DRIVER_VERSION_MISMATCH"},
    };
    // Counting the entries keeps the table from silently losing a name.
    EXPECT_EQ(named.size(), 31u);
    for (const auto& [code, name] : named) {
        EXPECT_EQ(GetDXErrorText(code), name);
    }
    // A code without a name prints as "code " followed by its HRESULT as a signed decimal, and
    // S_OK is printed that way too.
    EXPECT_EQ(GetDXErrorText(E_NOINTERFACE), "code -2147467262");
    EXPECT_EQ(GetDXErrorText(static_cast<HRESULT>(0x887A0025)), "code -2005270491");
    EXPECT_EQ(GetDXErrorText(S_OK), "code 0");
    // The call text follows the result text, after a colon.
    EXPECT_EQ(FormatDX12CallError("E_FAIL", "x->Y()"), "Failed to call DX12 function (E_FAIL): x->Y()");
}

// Only DXGI_ERROR_DEVICE_REMOVED is expanded with the device's removal reason, and other codes
// give their plain text; an unnamed reason prints as a code.
TEST_F(RenderDX12Test, RemovedDeviceTellsWhy) {
    mRuntime->device.removedReason = DXGI_ERROR_DEVICE_RESET;
    MakeRender();
    EXPECT_EQ(GetDeviceErrorText(Device(), DXGI_ERROR_DEVICE_REMOVED), "Device removed DXGI_ERROR_DEVICE_RESET");
    EXPECT_EQ(GetDeviceErrorText(Device(), E_FAIL), "E_FAIL");
    // The first render is destroyed before the second is made with the new reason.
    mRender.reset();
    mRuntime->device.removedReason = static_cast<HRESULT>(0x887A0025);
    MakeRender();
    EXPECT_EQ(GetDeviceErrorText(Device(), DXGI_ERROR_DEVICE_REMOVED), "Device removed code -2005270491");
}

}  // namespace
}  // namespace nq::test
