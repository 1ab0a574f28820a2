// The key texts under which samplers, render passes and pipelines are cached.

#include <gtest/gtest.h>

#include <functional>

#include <PluginBase/Render/ThreadResourcesCache.h>
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>

namespace {

using namespace nq::render;

struct SamplerCase {
    const char* what;
    std::function<void(SamplerDescription&)> change;
    const char* text;
};

// Each case starts from a default SamplerDescription and applies one change. Only fields that
// differ from the defaults appear, each as name=number followed by a comma, all inside braces, so
// the defaults give an empty text. Setting addressW to Wrap still prints addressW=0. A field is
// therefore listed because it differs from its default, not because its number is non-zero.
TEST(CacheKeyText, Samplers) {
    const std::vector<SamplerCase> cases = {
        {"defaults", [](SamplerDescription&) {}, ""},
        {"magFilter only", [](SamplerDescription& d) { d.magFilter = FilterType::Linear; }, "{magFilter=1,}"},
        {"addressW only", [](SamplerDescription& d) { d.addressW = TextureAddressMode::Wrap; }, "{addressW=0,}"},
        {"all fields",
         [](SamplerDescription& d) {
             // The chained assignment sets all three filters to Linear, so each of them prints as
             // 1 in the expected text.
             d.minFilter = d.magFilter = d.mipFilter = FilterType::Linear;
             d.maxAnisotropy = 8;
             d.addressU = TextureAddressMode::Wrap;
             d.addressV = TextureAddressMode::Mirror;
             d.addressW = TextureAddressMode::Wrap;
         },
         "{minFilter=1,magFilter=1,mipFilter=1,maxAnisotropy=8,addressU=0,addressV=1,addressW=0,}"},
    };
    // A fresh description for each case keeps one case's change from leaking into the next.
    for (const auto& c : cases) {
        SamplerDescription description;
        c.change(description);
        EXPECT_EQ(GetSamplerDescriptionText(description), c.text) << c.what;
    }
}

struct PassCase {
    const char* what;
    std::function<void(RenderPassDescription&)> change;
    const char* text;
};

// Render pass texts separate their entries with ", " and have no trailing comma, unlike sampler
// texts. A colour attachment's clearColor appears only with LoadAction::Clear, even when every
// component is zero. In these expectations an initial state of Common and a final state of
// UnorderedAccess never appear, while RenderTarget and DepthWrite do.
TEST(CacheKeyText, RenderPasses) {
    const std::vector<PassCase> cases = {
        {"no attachments", [](RenderPassDescription&) {}, ""},
        {"loaded colour, final 11",
         [](RenderPassDescription& d) {
             d.colorAttachmentCount = 1;
             // A Load action leaves out clearColor, and the UnorderedAccess final state leaves out
             // finalState, so only format, loadAction and initialState remain.
             d.colorAttachments[0] = {Format::R8G8B8A8Unorm, LoadAction::Load, TextureState::RenderTarget,
                                      TextureState::UnorderedAccess, {}};
         },
         "color0={format=13, loadAction=1, initialState=4}"},
        {"cleared colour",
         [](RenderPassDescription& d) {
             d.colorAttachmentCount = 1;
             d.colorAttachments[0] = {Format::R8G8B8A8Unorm, LoadAction::Clear, TextureState::RenderTarget,
                                      TextureState::RenderTarget, {}};
         },
         "color0={format=13, loadAction=2, initialState=4, finalState=4, clearColor=[0, 0, 0, 0]}"},
        {"cleared colour with a value and a default second",
         [](RenderPassDescription& d) {
             d.colorAttachmentCount = 2;
             // The count is 2 but the second attachment keeps its default contents, and it adds
             // nothing to the text.
             d.colorAttachments[0] = {Format::R32G32B32A32Float, LoadAction::Clear, TextureState::Common,
                                      TextureState::UnorderedAccess, {0.5, 1, 0, 0.25}};
         },
         "color0={format=1, loadAction=2, clearColor=[0.5, 1, 0, 0.25]}"},
        {"depth cleared, stencil without format, samples",
         [](RenderPassDescription& d) {
             d.depthAttachment = {Format::D32Float, LoadAction::Clear, TextureState::DepthWrite,
                                  TextureState::DepthWrite, 1.0};
             // Only the load action is set, with no format, and no stencil entry appears in the
             // expected text.
             d.stencilAttachment.loadAction = LoadAction::Load;
             d.sampleCount = 4;
             d.sampleQuality = 1;
         },
         "depth={format=23, loadAction=2, initialState=5, finalState=5, clearDepth=1}, sampleCount=4, "
         "sampleQuality=1"},
        {"stencil cleared",
         [](RenderPassDescription& d) {
             // Common and UnorderedAccess drop out here as well, leaving format, loadAction and
             // the clear value 7.
             d.stencilAttachment = {Format::D24UnormS8Uint, LoadAction::Clear, TextureState::Common,
                                    TextureState::UnorderedAccess, 7};
         },
         "stencil={format=27, loadAction=2, clearStencil=7}"},
    };
    for (const auto& c : cases) {
        RenderPassDescription description;
        c.change(description);
        EXPECT_EQ(nq::GetRenderPassDescriptionText(description), c.text) << c.what;
    }
}

// Same pattern as the sampler and pass cases: a change applied to a default pipeline description
// and the exact text it must produce.
struct PipelineCase {
    const char* what;
    std::function<void(GraphicsPipelineStateDescription&)> change;
    const char* text;
};

// Pipeline texts nest blend fields in blend={...} and depth fields in depthStencil={...}. A group
// appears only when one of its fields differs from the default, and only those fields are listed.
// Setting depthFunc alone gives a depthStencil group without depthEnable. Pushing an input element
// leaves the text empty, so two descriptions that differ only in input layout share one key text.
TEST(CacheKeyText, Pipelines) {
    const std::vector<PipelineCase> cases = {
        {"defaults", [](GraphicsPipelineStateDescription&) {}, ""},
        {"additive blending",
         [](GraphicsPipelineStateDescription& d) {
             d.blendEnable = true;
             d.destBlend = BlendFactor::One;
         },
         "blend={blendEnable=true, destBlend=1}"},
        {"every field",
         [](GraphicsPipelineStateDescription& d) {
             d.blendEnable = true;
             d.srcBlend = BlendFactor::SrcAlpha;
             d.destBlend = BlendFactor::InvSrcAlpha;
             d.blendOp = BlendOp::Max;
             d.srcBlendAlpha = BlendFactor::Zero;
             d.destBlendAlpha = BlendFactor::One;
             d.blendOpAlpha = BlendOp::Subtract;
             d.fillMode = FillMode::Wireframe;
             d.cullMode = CullMode::Back;
             d.frontFace = FrontFace::CounterClockwise;
             d.depthEnable = true;
             d.depthWriteEnable = true;
             d.depthFunc = ComparisonFunc::LessEqual;
             d.primitiveTopology = PrimitiveTopology::LineList;
         },
         "blend={blendEnable=true, srcBlend=4, destBlend=5, blendOp=4, srcBlendAlpha=0, destBlendAlpha=1, "
         "blendOpAlpha=1}, fillMode=1, cullMode=2, frontFace=1, depthStencil={depthEnable=true, "
         "depthWriteEnable=true, depthFunc=4}, primitiveTopology=2"},
        {"depth function alone", [](GraphicsPipelineStateDescription& d) { d.depthFunc = ComparisonFunc::Less; },
         "depthStencil={depthFunc=2}"},
        {"input layout is not part of the key",
         [](GraphicsPipelineStateDescription& d) { d.inputElements.push_back({"POSITION", 0, Format::R32G32Float}); },
         ""},
    };
    for (const auto& c : cases) {
        GraphicsPipelineStateDescription description;
        c.change(description);
        EXPECT_EQ(nq::GetPipelineDescriptionText(description), c.text) << c.what;
    }
}

}  // namespace
