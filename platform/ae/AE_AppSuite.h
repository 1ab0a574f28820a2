#pragma once

// The host application's own dialogs offered to effects.

#include "AE_Effect.h"

#define kPFAppSuite "PF AE App Suite"
#define kPFAppSuiteVersion1 1

typedef struct PF_AppSuite1 {
    // Result 517 (PF_Interrupt_CANCEL) when the user cancels.
    PF_Err (*PF_AppColorPickerDialog)(const A_char* dialog_titleZ0, const PF_PixelFloat* sample_colorP,
                                      PF_Boolean use_ws_to_monitor_xformB, PF_PixelFloat* result_colorP);
} PF_AppSuite1;
