#pragma once

// The wire effect's plug-in object: the one object CreatePlugin makes at
// global setup. It holds nothing of its own; it answers the hooks of the
// framework's plug-in base for this effect (pixel format, input layers,
// model matrix, camera planes, per-render data, host flags, sequence data).
// The hooks read parameters only through the getters they are given and keep
// no state, so the host may call them from several render threads at once.

#include <PluginBase/PluginBase.h>

#include <AE_Effect.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

namespace nq {

// "RGB" for RGB and "sRGB" for sRGB; any other value is written as "RGB".
// Reading takes the other direction; a string that is neither reads as RGB.
void to_json(nlohmann::json& j, const ColorSpace& space);
void from_json(const nlohmann::json& j, ColorSpace& space);

}  // namespace nq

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

    // Clip-request result types of the framework.
    static constexpr int32_t kClipToTexture = 0;
    static constexpr int32_t kClipToImage = 2;

    Plugin();
    ~Plugin() override;

    // The base's initialisation (render mode 0), then the compute cache (the
    // host's, else the framework's own) with the OBJ model class registered.
    void Init() override;

    nq::HostEditor GetHostEditor() const override;
    bool GetParametersManagerInitFlag() const override { return false; }
    nq::Owner<nq::ParametersManagerBase> CreateParametersManager() override;
    nq::RenderSettings GetRenderSettings() const override;
    bool SkipOverlayComponents() const override { return true; }
    bool UseOverlayComponents() const override { return true; }
    std::string GetImportFolderName() const override { return {}; }

    A_long GetOutFlags() const override { return kOutFlags; }

    // The frame of one tile (PluginDraw.cpp).
    void Draw(nq::render::UniquePtr<nq::render::CommandList>& commandList, nq::render::Device& device,
              nq::DrawContext& context, nq::render::Texture& target) override;
    A_long GetOutFlags2() const override { return kOutFlags2; }

    bool NeedCamera(nq::ParameterCurrentValueGetter&, nq::ParameterTemporalValueGetter&) override { return true; }
    bool NeedLights(nq::ParameterCurrentValueGetter&, nq::ParameterTemporalValueGetter&) override { return false; }

    // U8 -> R8G8B8A8 unorm, U16 -> R16G16B16A16 unorm, F16 -> R16G16B16A16
    // float, anything else (the host's 16-bit I16, F32) -> R32G32B32A32 float.
    nq::render::Format GetRenderFormat(nq::PixelChannels channels, nq::ChannelFormat format, int tileSize) override;

    // The whole frame of the layer at the current downsampling.
    nq::OutputRectRequest GetOutputRectRequest(const nlohmann::json& preDraw, nq::ClipInfoGetter& clips,
                                               const glm::dvec2& downsample) override;
    // The source layer as a texture; the source layer's pixels for the
    // contour tracer when the source type extrudes contours; the environment
    // map, gradient image and model texture layers, each Empty when the
    // pre-draw data says it is not used.
    std::vector<nq::ClipRequest> GetClipRequests(const nlohmann::json& preDraw, nq::ClipInfoGetter& clips,
                                                 const glm::dvec2& downsample) override;

    // Model matrix of the Transform group: T(translation) * T(anchor) *
    // R(rotation x, y, z) * S(scale) * T(-anchor).
    glm::mat4 GetGlobalTransform(nq::ParameterCurrentValueGetter& current,
                                 nq::ParameterTemporalValueGetter& temporal) override;
    ClipPlanes GetClipPlanes(nq::ParameterCurrentValueGetter& current,
                             nq::ParameterTemporalValueGetter& temporal) override;
    bool IsAntiAliasingEnabled(nq::ParameterCurrentValueGetter& current,
                               nq::ParameterTemporalValueGetter& temporal) override;

    // {"UseEnvMap", "UseGradientTexture", "UseSeparateModelTexture",
    //  "UseSourceContoursImageInfo", "ColorSpace"}.
    nlohmann::json GetPreDrawData(nq::ParameterCurrentValueGetter& current,
                                  nq::ParameterTemporalValueGetter& temporal) override;
    // {} or, for the 3D Model source type, {"ObjModel": UTF-8 path}.
    nlohmann::json GetDrawData(nq::ParameterCurrentValueGetter& current,
                               nq::ParameterTemporalValueGetter& temporal) override;

    // Sequence data: a one-byte placeholder per instance, flattened into a
    // fixed 16-byte record (SequenceData.h). A failure throws with the code.
    void SequenceSetup() override;
    void SequenceSetdown() override;
    void GetFlattenedSequenceData() override;
    void SequenceFlatten() override;
    void SequenceResetup() override;

    // The two hooks above over a current-value getter alone.
    static nlohmann::json MakePreDrawData(nq::ParameterCurrentValueGetter& current);
    static nlohmann::json MakeDrawData(nq::ParameterCurrentValueGetter& current);

    // The scale vector of the Transform group (fractions: 100 % is 1).
    static glm::vec3 GetScaleVector(nq::ParameterCurrentValueGetter& current);
    // M = T(t) * T(a) * R(r) * S(s) * T(-a).
    static glm::mat4 MakeModelMatrix(const glm::vec3& anchor, const glm::vec3& translation,
                                     const glm::vec3& rotation, const glm::vec3& scale);
};
