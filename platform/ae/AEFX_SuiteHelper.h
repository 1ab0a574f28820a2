#pragma once

// Acquire and release one suite through in_data's basic suite. On failure
// the optional text goes into the host message (display flag set) and
// PF_Err_BAD_CALLBACK_PARAM is returned.

#include "AE_Effect.h"

PF_Err AEFX_AcquireSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC, void** suite);

PF_Err AEFX_ReleaseSuite(PF_InData* in_data, PF_OutData* out_data, const char* name, int32_t version,
                         const char* error_stringPC);
