#pragma once

// Acquire and release one suite through in_data's basic suite. On failure
// the optional text goes into the host message (display flag set) and
// PF_Err_BAD_CALLBACK_PARAM is returned.

#include "AE_Effect.h"
#include "DrawbotSuite.h"

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC, void** suite);

PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC);

// The four DrawBot suites at version 1, acquired together: all of them or,
// on a failure, none (those acquired are released again and the suite
// pointers are null).
PF_Err AEFX_AcquireDrawbotSuites(PF_InData* in_data, PF_OutData* out_data, DRAWBOT_Suites* suitesP);

// Releases the four suites of AEFX_AcquireDrawbotSuites; the first failure
// is returned after trying all four.
PF_Err AEFX_ReleaseDrawbotSuites(PF_InData* in_data, PF_OutData* out_data);
