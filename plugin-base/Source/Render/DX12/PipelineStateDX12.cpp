/*
 * Builds the Direct3D 12 pipeline state objects for compute and graphics pipelines from
 * backend-neutral descriptions. Each constructor stores the device and calls Init at once. Init
 * turns the description into a native descriptor. It compiles the referenced root signature on
 * demand through CompileAndGet, takes bytecode from the ShaderDX12 objects, creates the native
 * object and tags it with the pipeline's name. The graphics path also reads render-target and
 * depth formats and sample settings from the RenderPass the description names, so the pipeline
 * matches the attachments it draws into.
 */
#include <PluginBase/Render/DX12/PipelineStateDX12.h>

#include <climits>
#include <vector>

#include <PluginBase/Exception.h>
#include <PluginBase/Render/CheckedCast.h>
#include <PluginBase/Render/DX12/ConstantsDX12.h>
#include <PluginBase/Render/DX12/ResultDX12.h>
#include <PluginBase/Render/DX12/RootSignatureDX12.h>
#include <PluginBase/Render/DX12/ShaderDX12.h>
#include <PluginBase/Render/RenderPass.h>

namespace nq::render {

ComputePipelineStateDX12::ComputePipelineStateDX12(ID3D12Device* device, std::string_view name,
                                                   const ComputePipelineStateDescription& description)
    : ComputePipelineState(name, description), mDevice(device) {
    // The native object is created during construction, so a failed cast or device call in Init
    // propagates out of the constructor.
    Init();
}

void ComputePipelineStateDX12::Init() {
    const ComputePipelineStateDescription& desc = GetDescription();
    D3D12_COMPUTE_PIPELINE_STATE_DESC psoDesc{};
    // The checked cast requires the DX12 root signature implementation. CompileAndGet serialises
    // and creates the signature only the first time, so pipelines that share it reuse one native
    // object.
    psoDesc.pRootSignature =
        NQ_CHECKED_CAST_NAMED(RootSignatureDX12, desc.mRootSignature, "*desc.mRootSignature").CompileAndGet();
    psoDesc.CS = NQ_CHECKED_CAST_NAMED(ShaderDX12, desc.mComputeShader, "*desc.mComputeShader").GetBytecode();
    psoDesc.NodeMask = 0;
    psoDesc.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    // Releases any object from an earlier Init before the device writes a new one into the same
    // holder.
    mPipelineState.Reset();
    NQ_DX12_DEVICE_CHECK(mDevice, mDevice->CreateComputePipelineState(&psoDesc, IID_PPV_ARGS(&mPipelineState)),
                         "mDevice.CreateComputePipelineState( &psoDesc, IID_PPV_ARGS(&mPipelineState))");
    SetDebugNameDX12(mPipelineState.Get(), GetName());
}

GraphicsPipelineStateDX12::GraphicsPipelineStateDX12(ID3D12Device* device, std::string_view name,
                                                     const GraphicsPipelineStateDescription& description)
    : GraphicsPipelineState(name, description), mDevice(device) {
    Init();
}

void GraphicsPipelineStateDX12::Init() {
    const GraphicsPipelineStateDescription& desc = GetDescription();
    D3D12_GRAPHICS_PIPELINE_STATE_DESC psoDesc{};

    // The semantic names point into the description copy this object keeps.
    std::vector<D3D12_INPUT_ELEMENT_DESC> inputElements;
    // The native array is a local that lives until CreateGraphicsPipelineState has read it.
    inputElements.reserve(desc.inputElements.size());
    for (const InputElementDescription& element : desc.inputElements) {
        D3D12_INPUT_ELEMENT_DESC native{};
        native.SemanticName = element.semanticName.c_str();
        native.SemanticIndex = static_cast<UINT>(element.semanticIndex);
        native.Format = GetFormatDX12(element.format);
        native.InputSlot = static_cast<UINT>(element.inputSlot);
        native.AlignedByteOffset = static_cast<UINT>(element.offset);
        // Every element is per-vertex, and D3D12 requires a step rate of 0 for per-vertex data.
        native.InputSlotClass = D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
        native.InstanceDataStepRate = 0;
        inputElements.push_back(native);
    }
    // An empty description gives a null array with a count of 0, which means no input layout.
    psoDesc.InputLayout.pInputElementDescs = inputElements.empty() ? nullptr : inputElements.data();
    psoDesc.InputLayout.NumElements = static_cast<UINT>(inputElements.size());

    psoDesc.pRootSignature =
        NQ_CHECKED_CAST_NAMED(RootSignatureDX12, desc.mRootSignature, "*desc.mRootSignature").CompileAndGet();
    psoDesc.VS = NQ_CHECKED_CAST_NAMED(ShaderDX12, desc.mVertexShader, "*desc.mVertexShader").GetBytecode();
    psoDesc.PS = NQ_CHECKED_CAST_NAMED(ShaderDX12, desc.mPixelShader, "*desc.mPixelShader").GetBytecode();

    // Only fill mode, culling and winding come from the description. Depth bias, multisampling,
    // line antialiasing and conservative rasterisation are fixed off.
    D3D12_RASTERIZER_DESC& raster = psoDesc.RasterizerState;
    raster.FillMode = GetFillModeDX12(desc.fillMode);
    raster.CullMode = GetCullModeDX12(desc.cullMode);
    raster.FrontCounterClockwise = GetFrontCounterClockwiseDX12(desc.frontFace);
    raster.DepthBias = 0;
    raster.DepthBiasClamp = 0.0f;
    raster.SlopeScaledDepthBias = 0.0f;
    // Depth clipping stays on, so geometry outside the near and far planes is clipped.
    raster.DepthClipEnable = TRUE;
    raster.MultisampleEnable = FALSE;
    raster.AntialiasedLineEnable = FALSE;
    raster.ForcedSampleCount = 0;
    raster.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;

    D3D12_BLEND_DESC& blend = psoDesc.BlendState;
    blend.AlphaToCoverageEnable = FALSE;
    blend.IndependentBlendEnable = FALSE;
    // With IndependentBlendEnable FALSE, D3D12 uses only RenderTarget[0]. All eight entries are
    // filled the same anyway, so they stay consistent.
    for (D3D12_RENDER_TARGET_BLEND_DESC& target : blend.RenderTarget) {
        target.BlendEnable = desc.blendEnable ? TRUE : FALSE;
        target.LogicOpEnable = FALSE;
        target.SrcBlend = GetBlendDX12(desc.srcBlend);
        target.DestBlend = GetBlendDX12(desc.destBlend);
        target.BlendOp = GetBlendOpDX12(desc.blendOp);
        target.SrcBlendAlpha = GetBlendDX12(desc.srcBlendAlpha);
        target.DestBlendAlpha = GetBlendDX12(desc.destBlendAlpha);
        target.BlendOpAlpha = GetBlendOpDX12(desc.blendOpAlpha);
        target.LogicOp = D3D12_LOGIC_OP_NOOP;
        target.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    }

    D3D12_DEPTH_STENCIL_DESC& depth = psoDesc.DepthStencilState;
    depth.DepthEnable = desc.depthEnable ? TRUE : FALSE;
    // Depth testing and depth writing are separate switches, so a pipeline can test against depth
    // without writing it (mask ZERO).
    depth.DepthWriteMask = desc.depthWriteEnable ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    depth.DepthFunc = GetComparisonFuncDX12(desc.depthFunc);
    depth.StencilEnable = FALSE;

    // All bits set means every sample of a multisampled target is written.
    psoDesc.SampleMask = UINT_MAX;
    // The topology, for example a triangle list, is first reduced to its class (triangle), because
    // a D3D12 pipeline state stores only the class and not the list or strip choice.
    psoDesc.PrimitiveTopologyType = GetPrimitiveTopologyTypeDX12(GetPrimitiveTopologyType(desc.primitiveTopology));
    // Strip restart by a cut index is disabled.
    psoDesc.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;

    // The formats and samples the pipeline renders into.
    const RenderPass& renderPass = NQ_CHECKED_CAST_NAMED(RenderPass, desc.mRenderPass, "*desc.mRenderPass");
    // The render-target formats, depth format and sample count and quality must match those of the
    // pass the pipeline is used in, so they are read from that pass rather than repeated in the
    // pipeline description.
    const RenderPassDescription& pass = renderPass.GetDescription();
    psoDesc.NumRenderTargets = static_cast<UINT>(pass.colorAttachmentCount);
    // Only the first colorAttachmentCount entries are set. The rest stay zero from the
    // value-initialised descriptor, which is the unknown format.
    for (int32_t i = 0; i < pass.colorAttachmentCount; ++i) {
        psoDesc.RTVFormats[i] = GetFormatDX12(pass.colorAttachments[static_cast<size_t>(i)].format);
    }
    psoDesc.DSVFormat = GetFormatDX12(pass.depthAttachment.format);
    psoDesc.SampleDesc.Count = static_cast<UINT>(pass.sampleCount);
    psoDesc.SampleDesc.Quality = static_cast<UINT>(pass.sampleQuality);
    psoDesc.NodeMask = 0;
    psoDesc.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;

    mPipelineState.Reset();
    NQ_DX12_DEVICE_CHECK(mDevice, mDevice->CreateGraphicsPipelineState(&psoDesc, IID_PPV_ARGS(&mPipelineState)),
                         "mDevice.CreateGraphicsPipelineState( &psoDesc, IID_PPV_ARGS(&mPipelineState))");
    // The name is attached with SetName, which marks the object for debugging tools.
    SetDebugNameDX12(mPipelineState.Get(), GetName());
}

}  // namespace nq::render
