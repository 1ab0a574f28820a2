#pragma once

// The look of a frame: how the wires, the model preview and the source layer
// are blended and depth-tested, which wire draw is used and whether the
// source layer is drawn in the scene. Every choice made from the blend mode,
// the depth pass and the environment map is made here, so a new blend mode
// is one case of MakeFrameLook and the pipeline states beside it.

#include <PackedParameters.h>

#include <PluginBase/Render/RenderTypes.h>

struct BlendAndDepth {
    bool blend = false;
    bool depth = true;
};

// The shader that draws the tubes.
enum class WireDraw { Plain, EnvironmentMap, Depth };

struct FrameLook {
    // The wires and the model preview.
    BlendAndDepth wires;
    // The frame shows depth as grey over the depth background.
    bool depthPass = false;
    WireDraw wireDraw = WireDraw::Plain;
    // The source layer, when asked for, is drawn in the scene over the
    // wires.
    bool sourceInScene = true;
};

// `environmentPresent`: the environment map is on and its layer has pixels.
FrameLook MakeFrameLook(const AllParameters& parameters, bool environmentPresent);

// Blending and depth of the wire draws and the model preview.
void ApplyWireState(nq::render::GraphicsPipelineStateDescription& settings, const BlendAndDepth& state);

// Alpha-over blending of the previews, with or without the depth test and
// write.
void ApplyOverState(nq::render::GraphicsPipelineStateDescription& settings, bool depth);
