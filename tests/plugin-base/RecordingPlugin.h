#pragma once

// A plug-in object over the real plug-in base that records, in one log, the
// hooks the base calls, the renders it makes through the test render factory
// and what of its members exists when a render or the settings are released.
// The effect-supplied functions of the framework (CreatePlugin, the name
// texts, the embedded-file registrars) resolve to RecordingPlugin.cpp.

#include <PluginBase/PluginBase.h>
#include <PluginBase/Render/Render.h>

#include <functional>
#include <string>
#include <vector>

namespace recording {

class RecordingPlugin;

struct Record {
    std::vector<std::string> log;
    RecordingPlugin* plugin = nullptr;
    int32_t secondRenderType = 0;
    int renderCount = 0;
    bool inSetdown = false;
    // Runs in the render factory before a render is made (a test may throw).
    std::function<void()> beforeRender;
};

Record& Get();
void Reset();
void Log(std::string entry);

// The factory the plug-in base makes its renders with in these tests: fake
// renders without devices, named by the order they were made in ("main",
// then "second"), that log when they go.
nq::render::UniquePtr<nq::render::Render> MakeTestRender(int32_t type, int32_t vulkanArgument, int32_t mode);

class RecordingPlugin final : public nq::PluginBase {
public:
    RecordingPlugin();
    ~RecordingPlugin() override;

    nq::Owner<nq::ParametersManagerBase> CreateParametersManager() override;
    nq::RenderSettings GetRenderSettings() const override;
    A_long GetOutFlags() const override;
    A_long GetOutFlags2() const override;
    void GlobalSetdown() override;

    // The members that exist, in this order: "second", "main", "manager",
    // "text", "bin", "settings", "cache".
    std::string Members() const;

    nq::render::Render* MainRender() const { return mRender.get(); }
    nq::render::Render* SecondRender() const { return mSecondRender.get(); }
    int32_t GetRenderType() const { return mRenderType; }
};

}  // namespace recording
