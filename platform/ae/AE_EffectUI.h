/*
 * Describes what the host passes a plug-in during a custom-UI event and what the plug-in sets up
 * front to get such events. PF_CustomUIInfo, sent with PF_REGISTER_UI, chooses windows through
 * PF_CustomEFlag_ bits and sizes the comp, layer and preview areas. Each event then arrives as a
 * PF_EventExtra that names its context and its type, and holds a union of per-event details plus
 * host callbacks for converting points. The plug-in answers by setting PF_EO_ bits in
 * evt_out_flags, and draws through the reference that PF_GetDrawingReference yields for the
 * context.
 */
#pragma once

// Custom-UI interface: the EVENT command's extra record, its window context
// and the registration record of PF_REGISTER_UI.

#include "AE_Effect.h"
#include "DrawbotSuite.h"

typedef A_long PF_EventType;
typedef A_long PF_WindowType;
typedef A_long PF_EffectArea;
typedef A_long PF_Modifiers;
typedef A_long PF_EventInFlags;
typedef A_long PF_EventOutFlags;
typedef A_long PF_CursorType;
typedef A_long PF_CustomEventFlags;
typedef A_long PF_UIAlignment;

// PF_EventExtra.e_type holds one of these; u is a union, so its members share storage and only one
// of them is meaningful for a given event.
enum {
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE = 1,
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAG = 3,
    PF_Event_DRAW = 4,
    PF_Event_DEACTIVATE = 5,
    PF_Event_CLOSE_CONTEXT = 6,
    PF_Event_IDLE = 7,
    PF_Event_KEYDOWN = 8,
    PF_Event_ADJUST_CURSOR = 9,
    PF_Event_KEYUP = 10,
    PF_Event_MOUSE_EXITED = 11,
};

// The kind of window an event belongs to (the context's w_type).
enum {
    PF_Window_COMP = 0,
    PF_Window_LAYER = 1,
    PF_Window_EFFECT = 2,
    PF_Window_PREVIEW = 3,
};

enum {
    PF_EA_NONE = 0,
    PF_EA_PARAM_TITLE = 1,
    PF_EA_CONTROL = 2,
};

// Modifier bits combine by OR and leave the low byte clear; shift with option/alt gives 0x200 |
// 0x800 = 0xA00.
enum {
    PF_Mod_NONE = 0,
    PF_Mod_CMD_CTRL_KEY = 0x100,
    PF_Mod_SHIFT_KEY = 0x200,
    PF_Mod_CAPS_LOCK_KEY = 0x400,
    PF_Mod_OPT_ALT_KEY = 0x800,
    PF_Mod_MAC_CONTROL_KEY = 0x1000,
};

enum {
    PF_EI_NONE = 0,
    PF_EI_DONT_DRAW = 1,
};

enum {
    PF_EO_NONE = 0,
    // Single bits, so several can be returned at once, e.g. HANDLED_EVENT | UPDATE_NOW = 0x9.
    PF_EO_HANDLED_EVENT = 1 << 0,
    PF_EO_ALWAYS_UPDATE = 1 << 1,
    PF_EO_NEVER_UPDATE = 1 << 2,
    PF_EO_UPDATE_NOW = 1 << 3,
};

enum {
    PF_CustomEFlag_NONE = 0,
    // Bits for PF_CustomUIInfo.events; asking for comp and effect windows gives 0x1 | 0x4 = 0x5.
    PF_CustomEFlag_COMP = 1 << 0,
    PF_CustomEFlag_LAYER = 1 << 1,
    PF_CustomEFlag_EFFECT = 1 << 2,
    PF_CustomEFlag_PREVIEW = 1 << 3,
};

enum {
    PF_Cursor_NONE = 0,
    PF_Cursor_CUSTOM = 1,
    PF_Cursor_ARROW = 2,
};

// The host's per-window context; plugin_state belongs to the plug-in.
typedef struct PF_Context {
    A_u_long magic;
    PF_WindowType w_type;
    A_long reserved_flt;
    A_intptr_t plugin_state[4];
    void* reserved_drawref;
    void* reserved_paneP;
} PF_Context;

typedef PF_Context* PF_ContextPtr;
// Events and callbacks carry this double-pointer form, so context fields are read through two
// dereferences, as (*contextH)->w_type.
typedef PF_Context** PF_ContextH;

typedef struct {
    A_u_long when;
    PF_Point screen_point;
    PF_Modifiers modifiers;
    A_intptr_t continue_refcon[4];
    PF_Boolean send_drag;
    PF_Boolean last_time;
    A_short num_clicks;
} PF_DoClickEventInfo;

typedef struct {
    PF_Rect update_rect;
    A_long depth;
} PF_DrawEventInfo;

typedef struct {
    A_u_long when;
    PF_Point screen_point;
    PF_Modifiers modifiers;
    A_long key_code;
} PF_KeyDownEvent;

typedef struct {
    PF_Point screen_point;
    PF_Modifiers modifiers;
    PF_CursorType set_cursor;
} PF_AdjustCursorEventInfo;

typedef union {
    PF_DoClickEventInfo do_click;
    PF_DrawEventInfo draw;
    PF_KeyDownEvent key_down;
    PF_AdjustCursorEventInfo adjust_cursor;
} PF_EventUnion;

typedef struct {
    PF_ParamIndex index;  // host index of the parameter whose control is drawn
    PF_EffectArea area;
    PF_UnionableRect current_frame;
    PF_UnionableRect param_title_frame;
    A_long horiz_offset;
} PF_EffectWindowInfo;

typedef struct {
    // Every callback takes this refcon back as its first argument, as in
    // cbs.layer_to_comp(cbs.refcon, contextH, time, scale, &pt); the point goes in by non-const
    // pointer, so the converted value can be written into it.
    void* refcon;
    PF_Err (*layer_to_comp)(void* refcon, PF_ContextH context, A_long curr_time, A_long time_scale,
                            PF_FixedPoint* pt);
    PF_Err (*comp_to_layer)(void* refcon, PF_ContextH context, A_long curr_time, A_long time_scale,
                            PF_FixedPoint* pt);
    PF_Err (*get_comp2layer_xform)(void* refcon, PF_ContextH context, A_long curr_time, A_long time_scale,
                                   A_long* exists, A_Matrix3* comp2layer);
    PF_Err (*get_layer2comp_xform)(void* refcon, PF_ContextH context, A_long curr_time, A_long time_scale,
                                   A_Matrix3* layer2comp);
    PF_Err (*source_to_frame)(void* refcon, PF_ContextH context, PF_FixedPoint* pt);
    PF_Err (*frame_to_source)(void* refcon, PF_ContextH context, PF_FixedPoint* pt);
    void* reserved[8];
} PF_EventCallbacks;

typedef struct {
    PF_ContextH contextH;
    PF_EventType e_type;
    PF_EventUnion u;
    PF_EffectWindowInfo effect_win;
    PF_EventCallbacks cbs;
    PF_EventInFlags evt_in_flags;
    PF_EventOutFlags evt_out_flags;
} PF_EventExtra;

struct PF_CustomUIInfo {
    A_long reserved;
    PF_CustomEventFlags events;
    A_long comp_ui_width;
    A_long comp_ui_height;
    PF_UIAlignment comp_ui_alignment;
    A_long layer_ui_width;
    A_long layer_ui_height;
    PF_UIAlignment layer_ui_alignment;
    A_long preview_ui_width;
    A_long preview_ui_height;
    PF_UIAlignment preview_ui_alignment;
};

// The drawing reference of a context during its draw event.
#define kPFEffectCustomUISuite "PF Effect Custom UI Suite"
#define kPFEffectCustomUISuiteVersion2 2

typedef struct PF_EffectCustomUISuite2 {
    PF_Err (*PF_GetDrawingReference)(const PF_ContextH effect_contextH, DRAWBOT_DrawRef* referenceP0);
} PF_EffectCustomUISuite2;
