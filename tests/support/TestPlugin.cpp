/*
 * Every TestPlugin and CreatePlugin share one function-local State: constructions and destructions
 * are counted, each operation's name is logged under a mutex before the test's behaviour runs, and
 * CreatePlugin's result follows the state's flags.
 */
#include "TestPlugin.h"

#include <mutex>
#include <stdexcept>

namespace testplugin {

namespace {
std::mutex gLogMutex;
}

State& Get() {
    static State state;
    return state;
}

void Reset() {
    // Assigning a fresh State clears the log, counters, flags and behaviour at once.
    Get() = State{};
}

TestPlugin::TestPlugin() {
    ++Get().constructed;
}

TestPlugin::~TestPlugin() {
    ++Get().destroyed;
}

void TestPlugin::Run(const char* op, PF_ParamDef** params, void* extra) {
    {
        std::lock_guard lock(gLogMutex);
        Get().log.emplace_back(op);
    }
    // The behaviour runs outside the lock, so it may itself trigger further logged operations.
    if (Get().behaviour) {
        Get().behaviour(CallInfo{op, params, extra});
    }
}

}  // namespace testplugin

nq::PluginOwner CreatePlugin() {
    // createThrows is checked first, so with both flags set the call throws.
    if (testplugin::Get().createThrows) {
        throw std::runtime_error("plug-in refused");
    }
    if (testplugin::Get().createEmpty) {
        return {};
    }
    return nq::PluginOwner(new testplugin::TestPlugin(),
                           [](nq::PluginBase* plugin) { delete static_cast<testplugin::TestPlugin*>(plugin); });
}

const char* GetPluginName() {
    return "TestPlugin";
}

const char* GetPluginMatchName() {
    return "test TestPlugin";
}

const char* GetPluginCategory() {
    return "test";
}
