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
#include "AE_PathSuites.h"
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
    NQ_AEGP_SUITE_ACCESSOR(UtilitySuite3, AEGP_UtilitySuite3, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion3)
    NQ_AEGP_SUITE_ACCESSOR(PFInterfaceSuite1, AEGP_PFInterfaceSuite1, kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1)
    NQ_AEGP_SUITE_ACCESSOR(UtilitySuite5, AEGP_UtilitySuite5, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5)
    NQ_AEGP_SUITE_ACCESSOR(UtilitySuite6, AEGP_UtilitySuite6, kAEGPUtilitySuite, kAEGPUtilitySuiteVersion6)
    NQ_AEGP_SUITE_ACCESSOR(ProjSuite6, AEGP_ProjSuite6, kAEGPProjSuite, kAEGPProjSuiteVersion6)
    NQ_AEGP_SUITE_ACCESSOR(ItemSuite6, AEGP_ItemSuite6, kAEGPItemSuite, kAEGPItemSuiteVersion6)
    NQ_AEGP_SUITE_ACCESSOR(ItemSuite9, AEGP_ItemSuite9, kAEGPItemSuite, kAEGPItemSuiteVersion9)
    NQ_AEGP_SUITE_ACCESSOR(CompSuite4, AEGP_CompSuite4, kAEGPCompSuite, kAEGPCompSuiteVersion4)
    NQ_AEGP_SUITE_ACCESSOR(CompSuite11, AEGP_CompSuite11, kAEGPCompSuite, kAEGPCompSuiteVersion11)
    NQ_AEGP_SUITE_ACCESSOR(LayerSuite8, AEGP_LayerSuite8, kAEGPLayerSuite, kAEGPLayerSuiteVersion8)
    NQ_AEGP_SUITE_ACCESSOR(CameraSuite2, AEGP_CameraSuite2, kAEGPCameraSuite, kAEGPCameraSuiteVersion2)
    NQ_AEGP_SUITE_ACCESSOR(LightSuite2, AEGP_LightSuite2, kAEGPLightSuite, kAEGPLightSuiteVersion2)
    NQ_AEGP_SUITE_ACCESSOR(FootageSuite5, AEGP_FootageSuite5, kAEGPFootageSuite, kAEGPFootageSuiteVersion5)
    NQ_AEGP_SUITE_ACCESSOR(StreamSuite2, AEGP_StreamSuite2, kAEGPStreamSuite, kAEGPStreamSuiteVersion2)
    NQ_AEGP_SUITE_ACCESSOR(StreamSuite4, AEGP_StreamSuite4, kAEGPStreamSuite, kAEGPStreamSuiteVersion4)
    NQ_AEGP_SUITE_ACCESSOR(StreamSuite5, AEGP_StreamSuite5, kAEGPStreamSuite, kAEGPStreamSuiteVersion5)
    NQ_AEGP_SUITE_ACCESSOR(DynamicStreamSuite4, AEGP_DynamicStreamSuite4, kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion4)
    NQ_AEGP_SUITE_ACCESSOR(MemorySuite1, AEGP_MemorySuite1, kAEGPMemorySuite, kAEGPMemorySuiteVersion1)
    NQ_AEGP_SUITE_ACCESSOR(EffectSuite2, AEGP_EffectSuite2, kAEGPEffectSuite, kAEGPEffectSuiteVersion2)
    NQ_AEGP_SUITE_ACCESSOR(PathQuerySuite1, PF_PathQuerySuite1, kPFPathQuerySuite, kPFPathQuerySuiteVersion1)
    NQ_AEGP_SUITE_ACCESSOR(PathDataSuite1, PF_PathDataSuite1, kPFPathDataSuite, kPFPathDataSuiteVersion1)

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
