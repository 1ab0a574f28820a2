#pragma once

// The suite handler: acquires host suites through the basic suite on first
// use, keeps them for its own lifetime and releases every one of them when
// it is destroyed. A suite that cannot be acquired (the host reports an
// error or hands back no suite) goes to MissingSuiteError, which the
// plug-in defines and which must not return normally (it throws).
//
// Adding a suite: declare its struct, name and version in its suite header,
// include that header here and add one accessor line to the list below.

#include "AE_EffectCBSuites.h"
#include "AE_EffectSuites.h"
#include "AE_GeneralPlug.h"
#include "SPBasic.h"

#include <cstdint>
#include <vector>

// One accessor: `Accessor()` returns the suite `Type` named `name` at `version`.
#define NQ_AEGP_SUITE_ACCESSOR(Accessor, Type, name, version) \
    Type* Accessor() const { return static_cast<Type*>(const_cast<void*>(Acquire(name, version))); }

class AEGP_SuiteHandler {
public:
    explicit AEGP_SuiteHandler(const SPBasicSuite* pica_basicP);
    ~AEGP_SuiteHandler();

    AEGP_SuiteHandler(const AEGP_SuiteHandler&) = delete;
    AEGP_SuiteHandler& operator=(const AEGP_SuiteHandler&) = delete;

    const SPBasicSuite* Pica() const { return mBasic; }

    NQ_AEGP_SUITE_ACCESSOR(HandleSuite1, PF_HandleSuite1, kPFHandleSuite, kPFHandleSuiteVersion1)
    NQ_AEGP_SUITE_ACCESSOR(WorldSuite2, PF_WorldSuite2, kPFWorldSuite, kPFWorldSuiteVersion2)
    NQ_AEGP_SUITE_ACCESSOR(ParamUtilsSuite3, PF_ParamUtilsSuite3, kPFParamUtilsSuite, kPFParamUtilsSuiteVersion3)

private:
    struct Acquired {
        const char* name;
        int32_t version;
        const void* suite;
    };

    // Returns the suite, acquiring it on first use; MissingSuiteError when
    // the host cannot give it.
    const void* Acquire(const char* name, int32_t version) const;

    // Defined by the plug-in.
    void MissingSuiteError() const;

    const SPBasicSuite* mBasic;
    mutable std::vector<Acquired> mAcquired;
};
