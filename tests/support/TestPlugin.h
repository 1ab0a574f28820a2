#pragma once

// A plug-in object for driving EffectMain in tests: every operation is
// logged and then runs the test's behaviour, if one is set. The framework's
// CreatePlugin and name getters resolve to this file in the test programs.

#include <PluginBase/PluginBase.h>

#include <functional>
#include <string>
#include <vector>

namespace testplugin {

struct CallInfo {
    std::string op;
    PF_ParamDef** params = nullptr;
    void* extra = nullptr;
};

struct State {
    std::vector<std::string> log;
    int constructed = 0;
    int destroyed = 0;
    bool createThrows = false;
    bool createEmpty = false;
    std::function<void(const CallInfo&)> behaviour;
};

// The shared state; Reset before each test.
State& Get();
void Reset();

class TestPlugin : public nq::PluginBase {
public:
    TestPlugin();
    ~TestPlugin() override;

    void GlobalSetup() override { Run("GlobalSetup"); }
    void GlobalSetdown() override { Run("GlobalSetdown"); }
    void ParamsSetup() override { Run("ParamsSetup"); }
    void SequenceSetup() override { Run("SequenceSetup"); }
    void SequenceResetup() override { Run("SequenceResetup"); }
    void SequenceFlatten() override { Run("SequenceFlatten"); }
    void SequenceSetdown() override { Run("SequenceSetdown"); }
    void GetFlattenedSequenceData() override { Run("GetFlattenedSequenceData"); }
    void UserChangedParam(PF_ParamDef* params[], const PF_UserChangedParamExtra* extra) override {
        Run("UserChangedParam", params, const_cast<PF_UserChangedParamExtra*>(extra));
    }
    void UpdateParamsUI(PF_ParamDef* params[]) override { Run("UpdateParamsUI", params); }
    void Event(PF_ParamDef* params[], PF_EventExtra* extra) override { Run("Event", params, extra); }
    void ArbitraryCallback(PF_ArbParamsExtra* extra) override { Run("ArbitraryCallback", nullptr, extra); }
    void PreRender(PF_PreRenderExtra* extra) override { Run("PreRender", nullptr, extra); }
    void SmartRender(PF_SmartRenderExtra* extra) override { Run("SmartRender", nullptr, extra); }

    // Gives the plug-in a parameters manager that the test keeps owning, so
    // a behaviour can run the base's own parameter commands over it.
    void LendParametersManager(nq::ParametersManagerBase* manager) {
        mParametersManager = nq::Owner<nq::ParametersManagerBase>(manager, [](nq::ParametersManagerBase*) {});
    }

private:
    void Run(const char* op, PF_ParamDef** params = nullptr, void* extra = nullptr);
};

}  // namespace testplugin
