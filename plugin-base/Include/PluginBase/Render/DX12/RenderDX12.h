#pragma once

// The Direct3D 12 render: picks one hardware adapter (the first of the
// high-performance order that is not a software adapter and can make a
// feature-level 11.0 device) and makes one DeviceDX12 on it. Made and
// destroyed on one thread; read by every rendering thread afterwards.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <PluginBase/Render/DX12/NativeDX12.h>
#include <PluginBase/Render/Render.h>

namespace nq::render {

// The optional event functions of a debugging tool: begin takes the native
// list, a colour byte and the name; end takes the native list.
struct EventMarkerTableDX12 {
    void (*mBeginEvent)(ID3D12GraphicsCommandList* commandList, uint8_t color, const char* name) = nullptr;
    void (*mEndEvent)(ID3D12GraphicsCommandList* commandList) = nullptr;
};

class RenderDX12 : public Render {
public:
    // Any failure propagates and leaves nothing behind.
    explicit RenderDX12(int32_t mode);
    ~RenderDX12() override;

    // The base's defines and "NQ_GAPI_DX12".
    std::vector<std::string> GetDefines() const override;

    // Forward a command list's debug events to the tool; nothing without one.
    void BeginEvent(ID3D12GraphicsCommandList* commandList, const std::string& name) const;
    void EndEvent(ID3D12GraphicsCommandList* commandList) const;

    // True when a frame-capture tool module is loaded (never, in this build).
    bool HasToolModule() const noexcept { return mToolModule != nullptr; }

private:
    void Init();
    void Cleanup() noexcept;

    HMODULE mToolModule = nullptr;
    std::unique_ptr<EventMarkerTableDX12> mEventMarkers;
};

}  // namespace nq::render
