#include "AEFX_SuiteHelper.h"

#include <cstring>

namespace {

void ReportSuiteFailure(PF_OutData* out_data, const char* text) {
    if (out_data == nullptr || text == nullptr) {
        return;
    }
    if (out_data->return_msg[0] == 0) {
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
    const SPBasicSuite* basic = in_data != nullptr ? in_data->pica_basicP : nullptr;
    const void* acquired = nullptr;
    if (basic == nullptr || basic->AcquireSuite(name, version, &acquired) != kSPNoError) {
        ReportSuiteFailure(out_data, error_stringPC);
        return PF_Err_BAD_CALLBACK_PARAM;
    }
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
