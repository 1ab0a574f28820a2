#pragma once

// The effect of the smart-render tests: a source layer (position 0), a
// second layer parameter "Texture" (position 1) and a slider "Level"
// (position 2) packed into "AllParameters". Its answers to the render hooks
// come from the shared State, so each test sets the requests, rectangles and
// camera it needs; every hook call is logged with the getters it was given.

#include <PluginBase/PluginBase.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace smartrender {

inline constexpr int kSourcePosition = 0;
inline constexpr int kTexturePosition = 1;
inline constexpr int kLevelPosition = 2;

class SmartRenderPlugin;

// What one call of the effect's Draw was given.
struct TileRecord {
    nq::OutputInfo output;
    bool msaa = false;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    nq::render::Format targetFormat = nq::render::Format::Unknown;
    std::map<int, nq::ClipTexture> clips;
    size_t inputContents = 0;
};

struct State {
    nq::OutputRectRequest outputRect;
    std::vector<nq::ClipRequest> clipRequests;
    bool needCamera = false;
    nq::CameraInfo camera;
    bool needLights = false;
    std::vector<nq::LightInfo> lights;
    glm::mat4 globalTransform{1.0f};
    bool antiAliasing = false;
    nlohmann::json drawData;
    std::string drawBinary;
    // Draw the pattern (else record nothing).
    bool drawPattern = false;
    std::vector<TileRecord> tiles;
    // Runs instead of the base's SmartRender when set.
    std::function<void(SmartRenderPlugin&, PF_SmartRenderExtra*)> smartRender;
    // Downsample pair the hooks were given, and the hooks called, in order.
    std::vector<std::string> log;
    glm::dvec2 downsample{0.0};
};

State& Get();
void Reset();
void Log(std::string entry);
void RecordTile(TileRecord record);

class SmartRenderPlugin final : public nq::PluginBase {
public:
    nq::Owner<nq::ParametersManagerBase> CreateParametersManager() override;
    void SmartRender(PF_SmartRenderExtra* extra) override;

    bool NeedCamera(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter& temporal) override;
    nq::CameraInfo GetCamera(nq::ParameterCurrentValueGetter& current,
                             nq::ParameterTemporalValueGetter& temporal) override;
    bool NeedLights(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter& temporal) override;
    std::vector<nq::LightInfo> GetLights() override;
    void PrepareParameterScript(nq::JSContext& context, nq::ParameterCurrentValueGetter& getter) override;
    glm::mat4 GetGlobalTransform(nq::ParameterCurrentValueGetter& current,
                                 nq::ParameterTemporalValueGetter& temporal) override;
    bool IsAntiAliasingEnabled(nq::ParameterCurrentValueGetter& current,
                               nq::ParameterTemporalValueGetter& temporal) override;
    nlohmann::json GetPreDrawData(nq::ParameterCurrentValueGetter& current,
                                  nq::ParameterTemporalValueGetter& temporal) override;
    nlohmann::json GetDrawData(nq::ParameterCurrentValueGetter& current,
                               nq::ParameterTemporalValueGetter& temporal) override;
    void WriteDrawBinary(nq::ParameterCurrentValueGetter& current, nq::ParameterTemporalValueGetter& temporal,
                         nq::PluginState::PartWriter& writer) override;
    nq::OutputRectRequest GetOutputRectRequest(const nlohmann::json& preDraw, nq::ClipInfoGetter& clips,
                                               const glm::dvec2& downsample) override;
    std::vector<nq::ClipRequest> GetClipRequests(const nlohmann::json& preDraw, nq::ClipInfoGetter& clips,
                                                 const glm::dvec2& downsample) override;
    void Draw(nq::render::UniquePtr<nq::render::CommandList>& list, nq::render::Device& device,
              nq::DrawContext& context, nq::render::Texture& target) override;

    // The base's render, for tests that run it from their own behaviour.
    void BaseSmartRender(PF_SmartRenderExtra* extra) { PluginBase::SmartRender(extra); }
};

}  // namespace smartrender
