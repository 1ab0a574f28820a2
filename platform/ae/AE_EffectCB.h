/*
 * Each interaction macro expands to a call through IN_DATA's inter table and puts IN_DATA's
 * effect_ref first, so callers pass only the call-specific values and the host is told which
 * effect instance is calling. The ANSI table gives plug-in code math and string routines as
 * function pointers, reached as in_data->utils->ansi.
 */
#pragma once

// Utility callbacks that the host hands over in in_data->utils, and the
// call macros over in_data's interaction callbacks.

#include "AE_Effect.h"

// The C runtime functions the host lends to plug-ins.
typedef struct {
    A_FpLong (*atan)(A_FpLong);
    A_FpLong (*atan2)(A_FpLong y, A_FpLong x);
    A_FpLong (*ceil)(A_FpLong);
    A_FpLong (*cos)(A_FpLong);
    A_FpLong (*exp)(A_FpLong);
    A_FpLong (*fabs)(A_FpLong);
    A_FpLong (*floor)(A_FpLong);
    A_FpLong (*fmod)(A_FpLong x, A_FpLong y);
    A_FpLong (*hypot)(A_FpLong x, A_FpLong y);
    A_FpLong (*log)(A_FpLong);
    A_FpLong (*log10)(A_FpLong);
    A_FpLong (*pow)(A_FpLong x, A_FpLong y);
    A_FpLong (*sin)(A_FpLong);
    A_FpLong (*sqrt)(A_FpLong);
    A_FpLong (*tan)(A_FpLong);
    int (*sprintf)(A_char* buffer, const A_char* format, ...);
    A_char* (*strcpy)(A_char* dest, const A_char* src);
    A_FpLong (*asin)(A_FpLong);
    A_FpLong (*acos)(A_FpLong);
    A_long ansi_procs[1];
} PF_ANSICallbacks;

struct _PF_UtilCallbacks {
    PF_ANSICallbacks ansi;
    void* reserved[16];
};

// Every macro argument is wrapped in parentheses, so an expression such as i + 1 passed as INDEX
// expands intact.
#define PF_ADD_PARAM(IN_DATA, INDEX, DEF) ((IN_DATA)->inter.add_param((IN_DATA)->effect_ref, (INDEX), (DEF)))

#define PF_CHECKOUT_PARAM(IN_DATA, INDEX, TIME, STEP, SCALE, PARAM) \
    ((IN_DATA)->inter.checkout_param((IN_DATA)->effect_ref, (INDEX), (TIME), (STEP), (SCALE), (PARAM)))

#define PF_CHECKIN_PARAM(IN_DATA, PARAM) ((IN_DATA)->inter.checkin_param((IN_DATA)->effect_ref, (PARAM)))

#define PF_REGISTER_UI(IN_DATA, CUST_INFO) ((IN_DATA)->inter.register_ui((IN_DATA)->effect_ref, (CUST_INFO)))

#define PF_ABORT(IN_DATA) ((IN_DATA)->inter.abort((IN_DATA)->effect_ref))

#define PF_PROGRESS(IN_DATA, CURRENT, TOTAL) ((IN_DATA)->inter.progress((IN_DATA)->effect_ref, (CURRENT), (TOTAL)))

// Unlike the macros above, this one takes no IN_DATA argument and names in_data directly, so it
// only compiles where a variable with that exact name is in scope.
#define PF_STRCPY(DST, SRC) in_data->utils->ansi.strcpy((DST), (SRC))
