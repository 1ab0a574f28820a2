/*
 * Two wrappers, one per pipeline kind, with the same shape: each keeps the device as a plain
 * pointer that adds no reference and owns its native pipeline state through a reference-counted
 * ComPtr, which is released when the wrapper is destroyed.
 */
#pragma once

// Pipeline state objects of the Direct3D 12 backend, built at creation from
// their description (root signature and shaders through the checked casts).

#include <string_view>

#include <PluginBase/Render/DX12/NativeDX12.h>
#include <PluginBase/Render/PipelineState.h>

namespace nq::render {

class ComputePipelineStateDX12 : public ComputePipelineState {
public:
    static constexpr std::string_view kTypeName = "ComputePipelineStateDX12";

    ComputePipelineStateDX12(ID3D12Device* device, std::string_view name,
                             const ComputePipelineStateDescription& description);

    // Returns the raw pointer without adding a reference, so callers must not release it, and it
    // is valid only while this wrapper lives; it is null until the native object has been created.
    ID3D12PipelineState* GetNativePipelineState() const noexcept { return mPipelineState.Get(); }

private:
    void Init();

    ID3D12Device* mDevice;
    ComPtr<ID3D12PipelineState> mPipelineState;
};

class GraphicsPipelineStateDX12 : public GraphicsPipelineState {
public:
    static constexpr std::string_view kTypeName = "GraphicsPipelineStateDX12";

    GraphicsPipelineStateDX12(ID3D12Device* device, std::string_view name,
                              const GraphicsPipelineStateDescription& description);

    ID3D12PipelineState* GetNativePipelineState() const noexcept { return mPipelineState.Get(); }

private:
    void Init();

    ID3D12Device* mDevice;
    ComPtr<ID3D12PipelineState> mPipelineState;
};

}  // namespace nq::render
