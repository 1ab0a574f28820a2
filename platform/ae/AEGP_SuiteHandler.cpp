#include "AEGP_SuiteHandler.h"

#include <cstring>

AEGP_SuiteHandler::AEGP_SuiteHandler(const SPBasicSuite* pica_basicP) : mBasic(pica_basicP) {}

AEGP_SuiteHandler::~AEGP_SuiteHandler() {
    // Latest first, so that a suite acquired while using another goes first.
    for (auto it = mAcquired.rbegin(); it != mAcquired.rend(); ++it) {
        mBasic->ReleaseSuite(it->name, it->version);
    }
}

const void* AEGP_SuiteHandler::Acquire(const char* name, int32_t version) const {
    for (const Acquired& entry : mAcquired) {
        if (entry.version == version && std::strcmp(entry.name, name) == 0) {
            return entry.suite;
        }
    }
    const void* suite = nullptr;
    if (mBasic == nullptr) {
        MissingSuiteError();
        return nullptr;
    }
    const SPErr err = mBasic->AcquireSuite(name, version, &suite);
    if (err != kSPNoError || suite == nullptr) {
        if (err == kSPNoError) {
            // Acquired without a suite: it still counts as acquired.
            mBasic->ReleaseSuite(name, version);
        }
        MissingSuiteError();
        return nullptr;
    }
    mAcquired.push_back({name, version, suite});
    return suite;
}
