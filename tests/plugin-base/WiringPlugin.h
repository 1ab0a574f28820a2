#pragma once

// A plug-in over the real plug-in base whose parameters manager reads the
// test's description document. The test chooses what runs inside the
// manager's handlers; the plug-in's camera hooks read the clip planes and the
// anti-aliasing switch from parameters, as an effect does. The
// effect-supplied functions of the framework resolve to WiringPlugin.cpp.

#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>

#include <functional>
#include <optional>
#include <string>

namespace wiring {

// Description indexes of the hook parameters.
struct HookParameters {
    int32_t mNear = -1;
    int32_t mFar = -1;
    int32_t mAntiAliasing = -1;
};

struct State {
    std::string parametersJSON;
    HookParameters hooks;
    // Runs at the end of the manager's Init (handlers are registered here).
    std::function<void(nq::ParametersManagerBase&)> afterInit;
    nq::ParametersManagerBase* manager = nullptr;
    // The plug-in's answer to GetParametersManagerInitFlag, and what the
    // manager's Init was given.
    bool initFlagAnswer = false;
    // The plug-in's answer to GetHostEditor.
    nq::HostEditor hostEditor = nq::HostEditor::AE;
    struct InitArguments {
        nq::HostEditor host;
        bool flag;
        const nq::BinFileLoader* binFiles;
    };
    std::optional<InitArguments> initArguments;
};

State& Get();
void Reset();

class WiringManager final : public nq::ParametersManagerBase {
public:
    void Init(nq::HostEditor host, bool flag, const nq::BinFileLoader* binFiles) override;
    std::string GetParametersJSON() override { return Get().parametersJSON; }
};

class WiringPlugin final : public nq::PluginBase {
public:
    nq::Owner<nq::ParametersManagerBase> CreateParametersManager() override;
    bool GetParametersManagerInitFlag() const override { return Get().initFlagAnswer; }
    nq::HostEditor GetHostEditor() const override { return Get().hostEditor; }
    // Near and far from the current getter.
    ClipPlanes GetClipPlanes(nq::ParameterCurrentValueGetter& getter,
                             nq::ParameterTemporalValueGetter& temporalGetter) override;
    // The switch read through the temporal getter at the call's time.
    bool IsAntiAliasingEnabled(nq::ParameterCurrentValueGetter& getter,
                               nq::ParameterTemporalValueGetter& temporalGetter) override;
};

}  // namespace wiring
