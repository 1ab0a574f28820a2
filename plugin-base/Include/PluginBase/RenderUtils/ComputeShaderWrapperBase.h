#pragma once

// The base of every compute pass: the kernel's thread-group size and one set
// of pipeline objects per shader variant, made on first use and kept.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include <PluginBase/Render/PipelineState.h>
#include <PluginBase/Render/RootSignature.h>
#include <PluginBase/Render/Shader.h>
#include <PluginBase/RenderUtils/ShaderWrapperBase.h>

namespace nq {

// The objects of one compute variant, destroyed in reverse order.
struct ComputePipelineObjects {
    render::UniquePtr<render::ShaderLibrary> mShaderLibrary;
    render::UniquePtr<render::Shader> mComputeShader;
    render::UniquePtr<render::RootSignature> mRootSignature;
    render::UniquePtr<render::ComputePipelineState> mPipelineState;
};

class ComputeShaderWrapperBase : public ShaderWrapperBase {
public:
    // Groups covering `threads` with groups of `groupSize` (0 threads, 0 groups).
    static constexpr int32_t GetGroupCount(int32_t threads, int32_t groupSize) {
        return (threads + groupSize - 1) / groupSize;
    }

    // One dispatch covering at least the given numbers of threads.
    void Dispatch(CommandListWrapper& list, int32_t threadsX, int32_t threadsY, int32_t threadsZ);
    // One dispatch whose group counts the GPU reads at `offset` of `arguments`.
    void DispatchIndirect(CommandListWrapper& list, render::Buffer& arguments, int32_t offset);

    // The pipeline objects of the current variant, made on first use; a
    // failure while making them leaves the variant unmade.
    ComputePipelineObjects& GetPipeline();

    int32_t GetGroupSizeX() const noexcept { return mGroupSizeX; }
    int32_t GetGroupSizeY() const noexcept { return mGroupSizeY; }
    int32_t GetGroupSizeZ() const noexcept { return mGroupSizeZ; }
    size_t GetVariantCount() const noexcept { return mComputeVariants.size(); }

protected:
    ComputeShaderWrapperBase(render::Device& device, std::string_view name, int32_t groupSizeX, int32_t groupSizeY,
                             int32_t groupSizeZ);

private:
    int32_t mGroupSizeX;
    int32_t mGroupSizeY;
    int32_t mGroupSizeZ;
    std::unordered_map<std::string, ComputePipelineObjects> mComputeVariants;
};

}  // namespace nq
