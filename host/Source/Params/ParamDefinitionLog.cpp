/*
 * Records the parameter definitions and custom UI registrations an effect instance makes through
 * its interact callbacks, and forwards each definition to a ParamStore when one is given. A
 * process-wide map from effect reference to log lets the plain C callbacks find their log. The
 * constructor registers the log and installs the callbacks, and the destructor removes both. Text
 * pointers in definitions are copied into the log so stored records outlive the plug-in's call.
 */
#include <NqHost/ParamDefinitionLog.h>

#include <NqHost/ParamStore.h>

#include "Core/SuiteCall.h"

#include <cstring>
#include <map>
#include <stdexcept>

namespace nq::host {

namespace {

// Function-local statics are built on first use, whatever order files are initialized in.
std::mutex& LogsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<PF_ProgPtr, ParamDefinitionLog*>& Logs() {
    static std::map<PF_ProgPtr, ParamDefinitionLog*> logs;
    return logs;
}

ParamDefinitionLog* Find(PF_ProgPtr effectRef) {
    std::lock_guard lock(LogsMutex());
    const auto found = Logs().find(effectRef);
    return found == Logs().end() ? nullptr : found->second;
}

// The callbacks run as the host's calls of the same names as the parameter
// store's (detail::SuiteCall), once each: the store's entry point they pass
// definitions on to is not counted again.
PF_Err LogAddCallback(PF_ProgPtr effectRef, PF_ParamIndex index, PF_ParamDefPtr def) {
    // An effect reference with no log makes Find return null, and SuiteCallOn then refuses with
    // PF_Err_BAD_CALLBACK_PARAM without counting the call.
    return detail::SuiteCallOn("PF_ADD_PARAM", Find(effectRef),
                               [&](ParamDefinitionLog* log, Host&) { return log->Add(index, def); });
}

PF_Err LogRegisterUICallback(PF_ProgPtr effectRef, PF_CustomUIInfo* info) {
    return detail::SuiteCallOn("PF_REGISTER_UI", Find(effectRef),
                               [&](ParamDefinitionLog* log, Host&) { return log->RegisterUI(info); });
}

std::string Copy(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

ParamDefinitionLog::ParamDefinitionLog(EffectInstance& instance, ParamStore* store) : mInstance(instance), mStore(store) {
    {
        std::lock_guard lock(LogsMutex());
        // A duplicate effect reference throws before the callbacks are installed, leaving the
        // existing log registered.
        if (!Logs().emplace(instance.GetEffectRef(), this).second) {
            throw std::logic_error("the effect instance already has a parameter definition log");
        }
    }
    PF_InteractCallbacks& inter = instance.InDataSettings().inter;
    inter.add_param = &LogAddCallback;
    inter.register_ui = &LogRegisterUICallback;
}

ParamDefinitionLog::~ParamDefinitionLog() {
    PF_InteractCallbacks& inter = mInstance.InDataSettings().inter;
    // The callbacks are cleared before the map entry goes.
    inter.add_param = nullptr;
    inter.register_ui = nullptr;
    std::lock_guard lock(LogsMutex());
    Logs().erase(mInstance.GetEffectRef());
}

PF_Err ParamDefinitionLog::Add(PF_ParamIndex index, const PF_ParamDef* def) {
    const PF_ParamDef* stored = nullptr;
    {
        // The lock covers only recording; the store is called after it is released.
        std::lock_guard lock(mMutex);
        if (def == nullptr) {
            mProblems.push_back("PF_ADD_PARAM with a null definition");
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        Added& added = mAdded.emplace_back();
        added.index = index;
        added.def = *def;
        // A name with no NUL anywhere in its array gets its last byte forced to 0 in the copy. The
        // problem is numbered by count, so the third definition added reads "parameter 3".
        if (std::memchr(def->name, 0, sizeof(def->name)) == nullptr) {
            mProblems.push_back("parameter " + std::to_string(mAdded.size()) + " has a name without terminator");
            added.def.name[sizeof(added.def.name) - 1] = 0;
        }
        // The texts behind the pointers are the plug-in's, valid only during
        // the call: copy them now and point at the copies.
        switch (def->param_type) {
        case PF_Param_POPUP:
            // A null pointer becomes an empty string, so the stored pointer then points at ""
            // rather than null.
            added.names = Copy(def->u.pd.u.namesptr);
            added.def.u.pd.u.namesptr = added.names.c_str();
            break;
        case PF_Param_BUTTON:
            added.names = Copy(def->u.button_d.u.namesptr);
            added.def.u.button_d.u.namesptr = added.names.c_str();
            break;
        case PF_Param_CHECKBOX:
            added.names = Copy(def->u.bd.u.nameptr);
            added.def.u.bd.u.nameptr = added.names.c_str();
            break;
        default: break;
        }
        stored = &added.def;
    }
    // With no store, every recorded definition reports success.
    return mStore != nullptr ? mStore->AddParam(index, stored) : PF_Err_NONE;
}

PF_Err ParamDefinitionLog::RegisterUI(const PF_CustomUIInfo* info) {
    std::lock_guard lock(mMutex);
    if (info == nullptr) {
        mProblems.push_back("PF_REGISTER_UI with a null record");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    mRegistrations.push_back(*info);
    return PF_Err_NONE;
}

std::vector<ParamDefinitionLog::Added> ParamDefinitionLog::Definitions() const {
    std::lock_guard lock(mMutex);
    // Copied strings live at new addresses, so the copied definitions would otherwise point at the
    // log's own strings.
    std::vector<Added> result(mAdded.begin(), mAdded.end());
    // Copies point at their own strings.
    for (Added& added : result) {
        switch (added.def.param_type) {
        case PF_Param_POPUP: added.def.u.pd.u.namesptr = added.names.c_str(); break;
        case PF_Param_BUTTON: added.def.u.button_d.u.namesptr = added.names.c_str(); break;
        case PF_Param_CHECKBOX: added.def.u.bd.u.nameptr = added.names.c_str(); break;
        default: break;
        }
    }
    return result;
}

std::vector<PF_CustomUIInfo> ParamDefinitionLog::CustomUIRegistrations() const {
    std::lock_guard lock(mMutex);
    return mRegistrations;
}

std::vector<std::string> ParamDefinitionLog::Problems() const {
    std::lock_guard lock(mMutex);
    return mProblems;
}

// Clears the records only; the log stays registered and its callbacks stay installed.
void ParamDefinitionLog::Clear() {
    std::lock_guard lock(mMutex);
    mAdded.clear();
    mRegistrations.clear();
    mProblems.clear();
}

}  // namespace nq::host
