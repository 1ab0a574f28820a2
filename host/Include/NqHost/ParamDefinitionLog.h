#pragma once

// What the host learns at parameter setup, recorded as the host application
// takes it: every PF_ParamDef the plug-in adds, with the texts its pointers
// refer to copied at the moment of the call (the plug-in's strings may be
// temporaries), and every custom-UI registration. Added definitions are
// passed on to the instance's ParamStore when one is given, with pointers
// into the log's own copies.
//
// Installs add_param and register_ui in the instance's in_data settings for
// its lifetime. Thread-safe.

#include <NqHost/EffectInstance.h>

#include <AE_Effect.h>
#include <AE_EffectUI.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nq::host {

class ParamStore;

class ParamDefinitionLog {
public:
    struct Added {
        PF_ParamIndex index = 0;  // as the plug-in passed it (-1: at the end)
        PF_ParamDef def{};        // text pointers refer to the copies below
        std::string names;        // popup choices, button text or checkbox text
    };

    ParamDefinitionLog(EffectInstance& instance, ParamStore* store = nullptr);
    ~ParamDefinitionLog();
    ParamDefinitionLog(const ParamDefinitionLog&) = delete;
    ParamDefinitionLog& operator=(const ParamDefinitionLog&) = delete;

    std::vector<Added> Definitions() const;
    std::vector<PF_CustomUIInfo> CustomUIRegistrations() const;
    // Problems found while recording: a name without its terminator inside
    // the field, a null definition.
    std::vector<std::string> Problems() const;
    void Clear();

    PF_Err Add(PF_ParamIndex index, const PF_ParamDef* def);
    PF_Err RegisterUI(const PF_CustomUIInfo* info);

private:
    EffectInstance& mInstance;
    ParamStore* mStore;
    mutable std::mutex mMutex;
    std::deque<Added> mAdded;  // stable addresses: defs point into their own entry
    std::vector<PF_CustomUIInfo> mRegistrations;
    std::vector<std::string> mProblems;
};

}  // namespace nq::host
