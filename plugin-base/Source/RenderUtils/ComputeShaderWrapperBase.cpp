/*
 * Base for compute shader wrappers. It caches one set of pipeline objects per variant key and
 * dispatches through a CommandListWrapper. Each dispatch first lets the subclass declare the
 * parameters it uses, which records their barriers. It then opens a compute encoder, binds the
 * pipeline, root signature and root parameters, dispatches and ends the encoder.
 */
#include <PluginBase/RenderUtils/ComputeShaderWrapperBase.h>

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/RenderUtils/CommandListWrapper.h>

namespace nq {

ComputeShaderWrapperBase::ComputeShaderWrapperBase(render::Device& device, std::string_view name, int32_t groupSizeX,
                                                   int32_t groupSizeY, int32_t groupSizeZ)
    : ShaderWrapperBase(device, name), mGroupSizeX(groupSizeX), mGroupSizeY(groupSizeY), mGroupSizeZ(groupSizeZ) {}

ComputePipelineObjects& ComputeShaderWrapperBase::GetPipeline() {
    // The first call for a key builds the shader library from GetDefines, the root signature and
    // the pipeline state; later calls with that key return the cached set.
    const std::string key = GetVariantKey();
    if (const auto found = mComputeVariants.find(key); found != mComputeVariants.end()) {
        return found->second;
    }
    auto& device = GetDevice();
    ComputePipelineObjects objects;
    objects.mShaderLibrary = device.CreateShaderLibraryFromEmbeddedData(GetName(), GetDefines());
    objects.mComputeShader = objects.mShaderLibrary->GetShader(render::ShaderType::Compute);
    objects.mRootSignature = device.CreateRootSignature(GetName() + "RootSignature");
    // The root signature is filled in before the pipeline state that points to it is created.
    DefineRootSignature(*objects.mRootSignature);
    render::ComputePipelineStateDescription description;
    description.mRootSignature = objects.mRootSignature.get();
    description.mComputeShader = objects.mComputeShader.get();
    objects.mPipelineState = device.CreateComputePipelineState(GetName() + "PipelineState", description);
    return mComputeVariants.emplace(key, std::move(objects)).first->second;
}

void ComputeShaderWrapperBase::Dispatch(CommandListWrapper& list, int32_t threadsX, int32_t threadsY,
                                        int32_t threadsZ) {
    {
        // The block ends parametersUsing before the compute encoder opens, so the barriers Apply
        // records come before the dispatch.
        ParametersUsing parametersUsing(list);
        DeclareParametersUsing(parametersUsing);
        parametersUsing.Apply();
    }
    auto& objects = GetPipeline();
    auto encoder = list.GetCommandList().CreateComputeCommandEncoder();
    encoder->SetPipelineState(*objects.mPipelineState);
    encoder->SetRootSignature(*objects.mRootSignature);
    SetRootParameters(*encoder);
    // Group counts come from GetGroupCount of each thread count and group size; the group sizes
    // are passed along with them.
    encoder->Dispatch(static_cast<uint32_t>(GetGroupCount(threadsX, mGroupSizeX)),
                      static_cast<uint32_t>(GetGroupCount(threadsY, mGroupSizeY)),
                      static_cast<uint32_t>(GetGroupCount(threadsZ, mGroupSizeZ)), static_cast<uint32_t>(mGroupSizeX),
                      static_cast<uint32_t>(mGroupSizeY), static_cast<uint32_t>(mGroupSizeZ));
    encoder->EndEncoding();
}

void ComputeShaderWrapperBase::DispatchIndirect(CommandListWrapper& list, render::Buffer& arguments, int32_t offset) {
    {
        ParametersUsing parametersUsing(list);
        DeclareParametersUsing(parametersUsing);
        // The arguments buffer is transitioned inside the same block, so it is ready before Apply
        // and before the dispatch reads it.
        list.TransitionBuffer(&arguments, render::BufferState::IndirectArgument, render::PipelineStage::DrawIndirect);
        parametersUsing.Apply();
    }
    auto& objects = GetPipeline();
    auto encoder = list.GetCommandList().CreateComputeCommandEncoder();
    encoder->SetPipelineState(*objects.mPipelineState);
    encoder->SetRootSignature(*objects.mRootSignature);
    SetRootParameters(*encoder);
    // The group counts are read on the GPU from arguments at offset.
    encoder->DispatchIndirect(arguments, offset, static_cast<uint32_t>(mGroupSizeX),
                              static_cast<uint32_t>(mGroupSizeY), static_cast<uint32_t>(mGroupSizeZ));
    encoder->EndEncoding();
}

}  // namespace nq
