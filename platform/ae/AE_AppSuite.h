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

#define kPFAppSuiteVersion6 6

// A colour of the host's user interface, 16 bits per channel.
typedef struct {
    A_u_short red, green, blue;
} PF_App_Color;

// Which colour of the user interface; values the host does not know give its
// default colour.
typedef A_long PF_App_ColorType;
enum {
    PF_App_Color_NONE = -1,
    PF_App_Color_FRAME = 0,
    PF_App_Color_FILL = 1,
    PF_App_Color_TEXT = 2,
    PF_App_Color_HILITE = 5,
    PF_App_Color_TEXT_DISABLED = 26,
};

typedef struct PF_AppSuite6 {
    PF_Err (*PF_AppGetBgColor)(PF_App_Color* bg_colorP);
    PF_Err (*PF_AppGetColor)(PF_App_ColorType color_type, PF_App_Color* app_colorP);
} PF_AppSuite6;
