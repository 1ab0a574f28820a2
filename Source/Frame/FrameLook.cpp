/*
 * Turns the parameters into a frame's look and writes a look's blending and depth choices into
 * pipeline state descriptions. MakeFrameLook picks the wire draw and the wires' blend and depth
 * from the depth pass, the blend mode and the environment map. ApplyWireState and ApplyOverState
 * then set a draw's blend factors and depth test from those choices.
 */
#include "FrameLook.h"

using nq::render::BlendFactor;
using nq::render::BlendOp;
using nq::render::ComparisonFunc;

FrameLook MakeFrameLook(const AllParameters& parameters, bool environmentPresent) {
    FrameLook look;
    look.depthPass = parameters.renderSettings_drawDepth_enabled != 0;
    // The depth pass wins over the environment map: with both on, the tubes use the depth draw.
    look.wireDraw = look.depthPass        ? WireDraw::Depth
                    : environmentPresent ? WireDraw::EnvironmentMap
                                         : WireDraw::Plain;
    // Normal blending is opaque with the depth test and shows the source
    // layer over the wires; Add blends additively without the depth test
    // and leaves the source layer out. The depth pass always draws Normal.
    const bool add = parameters.blendMode == static_cast<int32_t>(BlendMode::Add);
    look.wires = add && !look.depthPass ? BlendAndDepth{true, false} : BlendAndDepth{false, true};
    // Only Normal puts the source layer in the scene; Add, and any other mode value, leave it out.
    look.sourceInScene = parameters.blendMode == static_cast<int32_t>(BlendMode::Normal);
    return look;
}

void ApplyWireState(nq::render::GraphicsPipelineStateDescription& settings, const BlendAndDepth& state) {
    settings.blendEnable = state.blend;
    // Without blending, One and Zero make the new colour replace the old. With blending, colour
    // adds source times alpha onto the target, while alpha still goes over with InvSrcAlpha.
    settings.srcBlend = state.blend ? BlendFactor::SrcAlpha : BlendFactor::One;
    settings.destBlend = state.blend ? BlendFactor::One : BlendFactor::Zero;
    settings.blendOp = BlendOp::Add;
    settings.srcBlendAlpha = BlendFactor::One;
    settings.destBlendAlpha = state.blend ? BlendFactor::InvSrcAlpha : BlendFactor::Zero;
    settings.blendOpAlpha = BlendOp::Add;
    settings.depthEnable = state.depth;
    settings.depthWriteEnable = state.depth;
    settings.depthFunc = state.depth ? ComparisonFunc::Less : ComparisonFunc::None;
}

// Standard alpha-over for both colour and alpha. The flag switches the depth test and write
// together, and sets the comparison to None when off, as ApplyWireState does.
void ApplyOverState(nq::render::GraphicsPipelineStateDescription& settings, bool depth) {
    settings.blendEnable = true;
    settings.srcBlend = BlendFactor::SrcAlpha;
    settings.destBlend = BlendFactor::InvSrcAlpha;
    settings.blendOp = BlendOp::Add;
    settings.srcBlendAlpha = BlendFactor::One;
    settings.destBlendAlpha = BlendFactor::InvSrcAlpha;
    settings.blendOpAlpha = BlendOp::Add;
    settings.depthEnable = depth;
    settings.depthWriteEnable = depth;
    settings.depthFunc = depth ? ComparisonFunc::Less : ComparisonFunc::None;
}
