/*
 * Acquires and releases host suites through the basic suite found in in_data, and reports failures
 * into out_data's message. The DrawBot pair works from a fixed table of four suites, so the
 * release walks the same names and versions the acquire used.
 */
#include "AEFX_SuiteHelper.h"

#include <cstring>

namespace {

// The first message wins: a later failure leaves an existing return_msg alone but still sets the
// display flag. A null text skips both, which is the case for every DrawBot call here.
void ReportSuiteFailure(PF_OutData* out_data, const char* text) {
    if (out_data == nullptr || text == nullptr) {
        return;
    }
    if (out_data->return_msg[0] == 0) {
        // strncpy leaves a 255-character text unterminated, so the last byte of the 256-byte
        // buffer is cleared explicitly.
        std::strncpy(out_data->return_msg, text, PF_MAX_EFFECT_MSG_LEN);
        out_data->return_msg[PF_MAX_EFFECT_MSG_LEN] = 0;
    }
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
}

}  // namespace

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC, void** suite) {
    if (suite == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *suite = nullptr;
    // *suite was nulled above, so every failure below leaves the caller holding null.
    const SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
    const void* acquired = nullptr;
    if (basic == nullptr || basic->AcquireSuite(name, version, &acquired) != kSPNoError) {
        ReportSuiteFailure(out_data, error_stringPC);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // An acquire that succeeds but hands back no suite still holds a reference, so it is released
    // once before the failure is reported.
    if (acquired == nullptr) {
        basic->ReleaseSuite(name, version);
        ReportSuiteFailure(out_data, error_stringPC);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *suite = const_cast<void*>(acquired);
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC) {
    const SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
    if (basic == nullptr || basic->ReleaseSuite(name, version) != kSPNoError) {
        ReportSuiteFailure(out_data, error_stringPC);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    return PF_Err_NONE;
}

namespace {

struct DrawbotSuiteName {
    const char* name;
    int32_t version;
};

constexpr DrawbotSuiteName kDrawbotSuites[] = {
    {kDRAWBOT_DrawSuite, kDRAWBOT_DrawSuite_Version1},
    {kDRAWBOT_SupplierSuite, kDRAWBOT_SupplierSuite_Version1},
    {kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version1},
    {kDRAWBOT_PathSuite, kDRAWBOT_PathSuite_Version1},
};

}  // namespace

PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP) {
    if (suitesP == nullptr) {
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    *suitesP = DRAWBOT_Suites{};
    void* acquired[4] = {};
    // On a failure at suite i, only suites 0 to i-1 were acquired; they are released newest first,
    // and suitesP stays zeroed.
    for (int i = 0; i < 4; ++i) {
        const PF_Err err =
            AEFX_AcquireSuite(in_data, out_data, kDrawbotSuites[i].name, kDrawbotSuites[i].version, nullptr, &acquired[i]);
        if (err != PF_Err_NONE) {
            for (int j = i - 1; j >= 0; --j) {
                AEFX_ReleaseSuite(in_data, out_data, kDrawbotSuites[j].name, kDrawbotSuites[j].version, nullptr);
            }
            return err;
        }
    }
    suitesP->drawbot_suiteP = static_cast<DRAWBOT_DrawbotSuite1*>(acquired[0]);
    suitesP->supplier_suiteP = static_cast<DRAWBOT_SupplierSuite1*>(acquired[1]);
    suitesP->surface_suiteP = static_cast<DRAWBOT_SurfaceSuite1*>(acquired[2]);
    suitesP->path_suiteP = static_cast<DRAWBOT_PathSuite1*>(acquired[3]);
    return PF_Err_NONE;
}

PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data) {
    PF_Err first = PF_Err_NONE;
    for (const DrawbotSuiteName& suite : kDrawbotSuites) {
        const PF_Err err = AEFX_ReleaseSuite(in_data, out_data, suite.name, suite.version, nullptr);
        // Keeps the first error while still attempting every release.
        if (first == PF_Err_NONE) {
            first = err;
        }
    }
    return first;
}
