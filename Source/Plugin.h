#pragma once

// The wire effect's plug-in object: the one object CreatePlugin makes at
// global setup. It describes the effect to the framework through the hooks
// of the plug-in base.

#include <PluginBase/PluginBase.h>

#include <AE_Effect.h>

class Plugin : public nq::PluginBase {
public:
    // Host output flags: sequence data needs flattening, output extent, custom
    // UI, deep colour.
    static constexpr A_long kOutFlags = PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING | PF_OutFlag_USE_OUTPUT_EXTENT |
                                        PF_OutFlag_CUSTOM_UI | PF_OutFlag_DEEP_COLOR_AWARE;
    // 3-D camera, smart render, float colour, flattened sequence data on
    // request, threaded rendering.
    static constexpr A_long kOutFlags2 = PF_OutFlag2_I_USE_3D_CAMERA | PF_OutFlag2_SUPPORTS_SMART_RENDER |
                                         PF_OutFlag2_FLOAT_COLOR_AWARE |
                                         PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA |
                                         PF_OutFlag2_SUPPORTS_THREADED_RENDERING;
    static_assert(kOutFlags == 0x02008050);
    static_assert(kOutFlags2 == 0x08801402);

    A_long GetOutFlags() const override { return kOutFlags; }

    // The frame of one tile (Source/FrameDriver.cpp).
    void Draw(nq::render::UniquePtr<nq::render::CommandList>& commandList, nq::render::Device& device,
              nq::DrawContext& context, nq::render::Texture& target) override;
    A_long GetOutFlags2() const override { return kOutFlags2; }
};
