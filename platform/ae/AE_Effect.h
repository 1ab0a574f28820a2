/*
 * Declares the effect API a plug-in compiles against: scalar typedefs, command selectors, error
 * codes, flag sets, pixel and world records, per-type parameter records, and the in_data, out_data
 * and extra records passed to the entry point. Flags are distinct bits combined with |, and
 * rectangles and points use 32-bit longs. Several unions reuse storage whose meaning depends on a
 * selector such as param_type, which_function or the command.
 */
#pragma once

// Effect interface of the host SDK stand-in: command selectors, flags, error
// codes, the records the host passes to EffectMain (PF_InData, PF_OutData,
// PF_ParamDef, worlds) and the smart-render and arbitrary-data extras.
//
// Written from what the plug-in calls. Where the plug-in fixes a value it is
// used here; every other value is this stand-in's own choice and lives in
// this header (or beside its suite), nowhere else.

#include "A.h"
#include "SPBasic.h"

// ---------------------------------------------------------------------------
// Scalars

typedef A_long PF_Err;
// The first argument of PF_EffectMainFunc, one of the PF_Cmd_ values below.
typedef A_long PF_Cmd;
// One unit is 65536, so 1.5 is stored as 98304; shifting right by 16 gives the integer part.
typedef A_long PF_Fixed;  // 16.16 fixed point
typedef A_u_char PF_Boolean;
typedef A_FpLong PF_FpLong;
typedef A_FpShort PF_FpShort;
// PF_ArbitraryH and the data handles in PF_InData and PF_OutData all use this double-pointer type.
typedef void** PF_Handle;
typedef PF_Handle PF_ArbitraryH;
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamValue;
typedef A_long PF_ParamType;
typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_ChangeFlags;
typedef A_long PF_ValueDisplayFlags;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_InFlags;
typedef A_long PF_Quality;
typedef A_long PF_Field;
typedef A_long PF_WorldFlags;
typedef A_long PF_PixelFormat;
typedef A_long PF_FunctionSelector;
typedef A_long PF_ArbCompareResult;
typedef A_long PF_ChannelMask;
typedef A_long PF_RenderOutputFlags;
typedef A_long PF_GPU_Framework;
typedef A_long PF_PathID;
typedef A_long PF_Stage;

// Opaque: the struct is never defined, so effect code only passes the pointer back to host
// callbacks.
typedef struct _PF_ProgressInfo* PF_ProgPtr;
typedef struct _PF_PathOutline* PF_PathOutlinePtr;
typedef struct _PF_PathSegPrep* PF_PathSegPrepPtr;

// Lengths exclude the terminator, and the arrays below add one byte, so an effect name holds 31
// characters in 32 bytes.
#define PF_MAX_EFFECT_NAME_LEN 31
#define PF_MAX_EFFECT_PARAM_NAME_LEN 31
#define PF_MAX_PARAM_DESCRIPTION_LEN 31
// return_msg is PF_MAX_EFFECT_MSG_LEN + 1 bytes, and AEFX_SuiteHelper writes its terminator at
// index 255.
#define PF_MAX_EFFECT_MSG_LEN 255

// Effect API version this plug-in is written against.
#define PF_PLUG_IN_VERSION 13
#define PF_PLUG_IN_SUBVERS 29

// Four-character code: the characters read as one big-endian 32-bit number.
#define PF_FOURCC(a, b, c, d) \
    ((A_long)(((A_u_long)(a) << 24) | ((A_u_long)(b) << 16) | ((A_u_long)(c) << 8) | (A_u_long)(d)))

// Built with PF_FOURCC, which puts the first character in bits 24 to 31 and the last in bits 0 to
// 7.
#define PF_Kind_EFFECT PF_FOURCC('e', 'F', 'K', 'T')
#define PF_APPL_ID_PREMIERE PF_FOURCC('P', 'r', 'M', 'r')
#define PF_APPL_ID_AFTER_EFFECTS PF_FOURCC('F', 'X', 'T', 'C')

// ---------------------------------------------------------------------------
// Versions: the plug-in's version word (out_data->my_version, PiPL eVER).

enum {
    // The stage occupies two bits of the version word, so these four values use its whole range.
    PF_Stage_DEVELOP = 0,
    PF_Stage_ALPHA = 1,
    PF_Stage_BETA = 2,
    PF_Stage_RELEASE = 3,
};

// Bit layout of the version word: build in bits 0 to 8, stage in 9 to 10, bug fix in 11 to 14,
// sub-version in 15 to 18, the low three bits of the major version in 19 to 21 and its next four
// bits in 26 to 29.
#define PF_VERS_BITS 0x7
#define PF_VERS_HI_BITS 0xF
#define PF_VERS_SHIFT 19
#define PF_VERS_HI_SHIFT 26
#define PF_SUBVERS_BITS 0xF
#define PF_SUBVERS_SHIFT 15
#define PF_BUGFIX_BITS 0xF
#define PF_BUGFIX_SHIFT 11
#define PF_STAGE_BITS 0x3
#define PF_STAGE_SHIFT 9
#define PF_BUILD_BITS 0x1FF
#define PF_BUILD_SHIFT 0

// Each field is masked before shifting, so an oversized value wraps instead of spilling into a
// neighbour. PF_VERSION(1, 2, 3, PF_Stage_RELEASE, 4) gives 0x80000 + 0x10000 + 0x1800 + 0x600 + 4
// = 0x91E04, and a major version of 13 puts 1 in the high field and 5 in the low one.
#define PF_VERSION(VERS, SUBVERS, BUGVERS, STAGE, BUILD)                                                   \
    ((A_u_long)((((A_u_long)(VERS) >> 3) & PF_VERS_HI_BITS) << PF_VERS_HI_SHIFT) |                         \
     ((((A_u_long)(VERS)) & PF_VERS_BITS) << PF_VERS_SHIFT) |                                              \
     ((((A_u_long)(SUBVERS)) & PF_SUBVERS_BITS) << PF_SUBVERS_SHIFT) |                                     \
     ((((A_u_long)(BUGVERS)) & PF_BUGFIX_BITS) << PF_BUGFIX_SHIFT) |                                       \
     ((((A_u_long)(STAGE)) & PF_STAGE_BITS) << PF_STAGE_SHIFT) | ((((A_u_long)(BUILD)) & PF_BUILD_BITS) << PF_BUILD_SHIFT))

// ---------------------------------------------------------------------------
// Command selectors (the cmd argument of EffectMain).

enum {
    // Values run consecutively from 0, with reserved and unused slots kept so later commands keep
    // their numbers.
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_UNUSED_0 = 2,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_FRAME_SETUP = 10,
    PF_Cmd_RENDER = 11,
    PF_Cmd_FRAME_SETDOWN = 12,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
    PF_Cmd_COMPLETELY_GENERAL = 17,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
    PF_Cmd_AUDIO_RENDER = 19,
    PF_Cmd_AUDIO_SETUP = 20,
    PF_Cmd_AUDIO_SETDOWN = 21,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
    PF_Cmd_RESERVED1 = 25,
    PF_Cmd_RESERVED2 = 26,
    PF_Cmd_RESERVED3 = 27,
    // The last command; PF_Cmd_NUM_CMDS after it equals 29, one past it, and can size a table
    // indexed by command.
    PF_Cmd_GET_FLATTENED_SEQUENCE_DATA = 28,
    PF_Cmd_NUM_CMDS
};

// ---------------------------------------------------------------------------
// Error codes (EffectMain's result and the callbacks' results).

enum {
    // Zero is success; every other value, including the cancel code below, reports something other
    // than plain success.
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
    PF_Err_INVALID_CALLBACK = 515,
    PF_Err_BAD_CALLBACK_PARAM = 516,
    // Shares the error numbering, so a result of 517 means a cancel, not a bad argument.
    PF_Interrupt_CANCEL = 517,
    PF_Err_CANNOT_PARSE_KEYFRAME_TEXT = 518,
};

// ---------------------------------------------------------------------------
// Output flags (out_data->out_flags, PiPL eGLO).

enum {
    // Each flag is a separate bit; bits 23 and 24 are not assigned here.
    PF_OutFlag_NONE = 0,
    PF_OutFlag_KEEP_RESOURCE_OPEN = 1 << 0,
    PF_OutFlag_WIDE_TIME_INPUT = 1 << 1,
    PF_OutFlag_NON_PARAM_VARY = 1 << 2,
    PF_OutFlag_RESERVED6 = 1 << 3,
    PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 1 << 4,
    PF_OutFlag_I_DO_DIALOG = 1 << 5,
    PF_OutFlag_USE_OUTPUT_EXTENT = 1 << 6,
    PF_OutFlag_SEND_DO_DIALOG = 1 << 7,
    // Goes with text in return_msg; AEFX_SuiteHelper sets it whenever it records a suite failure
    // message.
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1 << 8,
    PF_OutFlag_I_EXPAND_BUFFER = 1 << 9,
    PF_OutFlag_PIX_INDEPENDENT = 1 << 10,
    PF_OutFlag_I_WRITE_INPUT_BUFFER = 1 << 11,
    PF_OutFlag_I_SHRINK_BUFFER = 1 << 12,
    PF_OutFlag_WORKS_IN_PLACE = 1 << 13,
    PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES = 1 << 14,
    PF_OutFlag_CUSTOM_UI = 1 << 15,
    PF_OutFlag_RESERVED3 = 1 << 16,
    PF_OutFlag_I_USE_SHUTTER_ANGLE = 1 << 17,
    PF_OutFlag_I_USE_AUDIO = 1 << 18,
    PF_OutFlag_I_AM_OBSOLETE = 1 << 19,
    PF_OutFlag_FORCE_RERENDER = 1 << 20,
    PF_OutFlag_PiPL_OVERRIDES_OUTDATA_OUTFLAGS = 1 << 21,
    PF_OutFlag_REFRESH_UI = 1 << 22,
    PF_OutFlag_DEEP_COLOR_AWARE = 1 << 25,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1 << 26,
};

// Output flags 2 (out_data->out_flags2, PiPL eGL2).
enum {
    // Bits 9, 11, 16, 22 and 26 are not assigned here.
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 1 << 0,
    PF_OutFlag2_I_USE_3D_CAMERA = 1 << 1,
    PF_OutFlag2_I_USE_3D_LIGHTS = 1 << 2,
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1 << 3,
    PF_OutFlag2_I_AM_THREADSAFE = 1 << 4,
    PF_OutFlag2_CAN_COMBINE_WITH_DESTINATION = 1 << 5,
    PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS = 1 << 6,
    PF_OutFlag2_REVEALS_ZERO_ALPHA = 1 << 7,
    PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS = 1 << 8,
    PF_OutFlag2_SUPPORTS_SMART_RENDER = 1 << 10,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 1 << 12,
    PF_OutFlag2_I_USE_COLORSPACE_ENUMERATION = 1 << 13,
    PF_OutFlag2_I_AM_DEPRECATED = 1 << 14,
    PF_OutFlag2_PPRO_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER = 1 << 15,
    PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT = 1 << 17,
    PF_OutFlag2_I_USE_TIMECODE = 1 << 18,
    PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS = 1 << 19,
    PF_OutFlag2_OUTPUT_IS_WATERMARKED = 1 << 20,
    PF_OutFlag2_I_MIX_GUID_DEPENDENCIES = 1 << 21,
    PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA = 1 << 23,
    PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER = 1 << 24,
    PF_OutFlag2_SUPPORTS_GPU_RENDER_F32 = 1 << 25,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1 << 27,
    PF_OutFlag2_MUTABLE_RENDER_SEQUENCE_DATA_SLOWER = 1 << 28,
};

// Input flags (in_data->in_flags).
enum {
    PF_InFlag_NONE = 0,
    PF_InFlag_PROJECT_IS_RENDER_ONLY = 1 << 0,
};

// ---------------------------------------------------------------------------
// Parameters

enum {
    // Stored in PF_ParamDef::param_type, where it selects the live member of PF_ParamDefUnion; 16
    // and 17 are reserved, and POINT_3D follows at 18.
    PF_Param_RESERVED = -1,
    PF_Param_LAYER = 0,
    PF_Param_SLIDER = 1,
    PF_Param_FIX_SLIDER = 2,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_CUSTOM = 8,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_PATH = 12,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
    PF_Param_BUTTON = 15,
    PF_Param_RESERVED2 = 16,
    PF_Param_RESERVED3 = 17,
    PF_Param_POINT_3D = 18,
};

enum {
    PF_ParamFlag_RESERVED1 = 1 << 0,
    PF_ParamFlag_CANNOT_TIME_VARY = 1 << 1,
    PF_ParamFlag_CANNOT_INTERP = 1 << 2,
    PF_ParamFlag_RESERVED2 = 1 << 3,
    PF_ParamFlag_RESERVED3 = 1 << 4,
    PF_ParamFlag_COLLAPSE_TWIRLY = 1 << 5,
    PF_ParamFlag_SUPERVISE = 1 << 6,
    // The same bit as COLLAPSE_TWIRLY, so testing either name tests bit 5.
    PF_ParamFlag_START_COLLAPSED = PF_ParamFlag_COLLAPSE_TWIRLY,
    // Shares bit 7 with LAYER_PARAM_IS_TRACKMATTE, so a test of that bit matches both names.
    PF_ParamFlag_USE_VALUE_FOR_OLD_PROJECTS = 1 << 7,
    PF_ParamFlag_LAYER_PARAM_IS_TRACKMATTE = 1 << 7,
    PF_ParamFlag_EXCLUDE_FROM_HAVE_INPUTS_CHANGED = 1 << 8,
    PF_ParamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 1 << 9,
};

enum {
    PF_PUI_NONE = 0,
    PF_PUI_TOPIC = 1 << 0,
    // UIWindow lays out a panel row only for parameters with this bit, sized by ui_width and
    // ui_height.
    PF_PUI_CONTROL = 1 << 1,
    PF_PUI_STD_CONTROL_ONLY = 1 << 2,
    PF_PUI_NO_ECW_UI = 1 << 3,
    PF_PUI_ECW_SEPARATOR = 1 << 4,
    PF_PUI_DISABLED = 1 << 5,
    PF_PUI_DONT_ERASE_TOPIC = 1 << 6,
    PF_PUI_DONT_ERASE_CONTROL = 1 << 7,
    PF_PUI_RADIO_BUTTON = 1 << 8,
    PF_PUI_INVISIBLE = 1 << 9,
};

enum {
    PF_ChangeFlag_NONE = 0,
    // Reported through PF_ParamDef::uu.change_flags.
    PF_ChangeFlag_CHANGED_VALUE = 1 << 0,
    PF_ChangeFlag_RESERVED = 1 << 1,
    PF_ChangeFlag_SET_TO_VARY = 1 << 2,
    PF_ChangeFlag_SET_TO_CONSTANT = 1 << 3,
};

enum {
    PF_ValueDisplayFlag_NONE = 0,
    PF_ValueDisplayFlag_PERCENT = 1 << 0,
    PF_ValueDisplayFlag_PIXEL = 1 << 1,
    PF_ValueDisplayFlag_RESERVED1 = 1 << 2,
};

enum {
    PF_FSliderFlag_NONE = 0,
    // A bit for the float slider's fs_flags field.
    PF_FSliderFlag_WANT_PHASE = 1 << 0,
};

// ---------------------------------------------------------------------------
// Geometry and pixels

typedef struct {
    A_long left, top, right, bottom;
} PF_LRect;

// A rectangle of longs; UIWindow reads its right and bottom edges as exclusive.
typedef PF_LRect PF_Rect;
typedef PF_Rect PF_UnionableRect;

typedef struct {
    // h is horizontal and v vertical; UIWindow's Inside compares h with left and right and v with
    // top and bottom.
    A_long h, v;
} PF_Point;

typedef struct {
    // Both coordinates are 16.16 fixed point, so UIWindow's coordinate callbacks scale them by the
    // zoom without converting.
    PF_Fixed x, y;
} PF_FixedPoint;

typedef struct {
    PF_FpLong x, y;
} PF_FloatPoint;

typedef struct {
    // A ratio of num over den; den is unsigned, so any sign lives in num. WorldStore gives its
    // worlds 1/1.
    A_long num;
    A_u_long den;
} PF_RationalScale;

typedef struct {
    // Alpha comes first in memory, then red, green and blue, one byte each.
    A_u_char alpha, red, green, blue;
} PF_Pixel;
typedef PF_Pixel PF_Pixel8;
typedef PF_Pixel PF_UnionablePixel;

typedef struct {
    // The same channel order as PF_Pixel, at 16 bits per channel.
    A_u_short alpha, red, green, blue;
} PF_Pixel16;

typedef struct {
    PF_FpShort alpha, red, green, blue;
} PF_PixelFloat, PF_Pixel32;

// Typed as an 8-bit pixel even for deep worlds; WorldStore stores raw bytes of any format through
// it, so code steps by rowbytes and the format, not by sizeof(PF_Pixel).
typedef PF_Pixel* PF_PixelPtr;

// Pixel formats of host worlds: four-character codes whose little-endian
// bytes spell the text in the comment.
enum {
    PF_PixelFormat_ARGB32 = 0x62677261,     // "argb"
    PF_PixelFormat_ARGB64 = 0x36316561,     // "ae16"
    PF_PixelFormat_ARGB128 = 0x32336561,    // "ae32"
    PF_PixelFormat_BGRA32 = 0x61726762,     // "bgra"
    PF_PixelFormat_VUYA32 = 0x61797576,     // "vuya"
    PF_PixelFormat_NTSCDV25 = 0x61444340,
    PF_PixelFormat_PALDV25 = 0x41444340,
    PF_PixelFormat_NTSCDV50 = 0x326E7664,   // "dvn2"
    PF_PixelFormat_PALDV50 = 0x32707664,    // "dvp2"
    PF_PixelFormat_INVALID = 0x66646162,    // "badf"
};

enum {
    // WorldStore sets DEEP for any format other than ARGB32, and WRITEABLE on every world it
    // allocates.
    PF_WorldFlag_DEEP = 1 << 0,
    PF_WorldFlag_WRITEABLE = 1 << 1,
};

// A host image: the layer of a layer parameter, the output, a checked-out
// input. Rows are rowbytes apart (may exceed width * pixel size).
typedef struct PF_LayerDef {
    void* reserved0;
    void* reserved1;
    PF_WorldFlags world_flags;
    // The first byte of the first row.
    PF_PixelPtr data;
    // Row y starts at data plus y times rowbytes; a WorldStore world 100 pixels wide in ARGB32
    // with no padding has 400.
    A_long rowbytes;
    A_long width;
    A_long height;
    // PF_UnionableRect is an alias of PF_Rect, so the same exclusive right and bottom edges apply.
    PF_UnionableRect extent_hint;
    void* platform_ref;
    A_long reserved_long1;
    void* reserved_long4;
    PF_RationalScale pix_aspect_ratio;
    void* reserved_long2;
    A_long origin_x;
    A_long origin_y;
    A_long reserved_long3;
    PF_ParamValue dephault;  // layer parameter: PF_LayerDefault_*
} PF_LayerDef;

// The same record under another name; the world callbacks take it.
typedef PF_LayerDef PF_EffectWorld;

enum {
    // Values for the dephault field of a layer parameter.
    PF_LayerDefault_MYSELF = -1,
    PF_LayerDefault_NONE = 0,
};

// ---------------------------------------------------------------------------
// Parameter records, one per control type.

typedef struct {
    PF_ParamValue value;
    // Text of PF_MAX_PARAM_DESCRIPTION_LEN + 1 bytes: at most 31 characters plus the terminator.
    A_char value_str[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_ParamValue valid_min, valid_max;
    PF_ParamValue slider_min, slider_max;
    PF_ParamValue dephault;
} PF_SliderDef;

typedef struct {
    PF_Fixed value;
    A_char value_str[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_Fixed valid_min, valid_max;
    PF_Fixed slider_min, slider_max;
    PF_Fixed dephault;
    A_short precision;
    A_short display_flags;
} PF_FixedSliderDef;

typedef struct {
    PF_FpLong value;
    PF_FpLong phase;
    A_char value_desc[PF_MAX_PARAM_DESCRIPTION_LEN + 1];
    PF_FpShort valid_min, valid_max;
    PF_FpShort slider_min, slider_max;
    PF_FpShort dephault;
    A_short precision;
    A_short display_flags;
    A_long fs_flags;
    PF_FpShort curve_tolerance;
    PF_FpShort reserved;
} PF_FloatSliderDef;

typedef struct {
    // 90 degrees is stored as 90 << 16, that is 5898240.
    PF_Fixed value;  // degrees, 16.16 fixed point
    PF_Fixed dephault;
    PF_Fixed valid_min, valid_max;
} PF_AngleDef;

typedef struct {
    // Held as a long, even though the default is a one-byte boolean.
    PF_ParamValue value;
    PF_Boolean dephault;
    A_char reserved;
    A_short reserved1;
    union {
        const A_char* nameptr;  // text beside the box
    } u;
} PF_CheckBoxDef;

typedef struct {
    PF_Pixel value;
    PF_Pixel dephault;
} PF_ColorDef;

typedef struct {
    PF_Fixed x_value;  // pixels, 16.16 fixed point
    PF_Fixed y_value;
    A_char reserved[3];
    PF_Boolean restrict_bounds;
    PF_Fixed x_dephault;  // percent of the layer size, 16.16 fixed point
    PF_Fixed y_dephault;
} PF_PointDef;

typedef struct {
    PF_FpLong x_value, y_value, z_value;
    PF_FpLong x_dephault, y_dephault, z_dephault;  // percent of the layer size
    A_char reserved[80];
} PF_Point3DDef;

typedef struct {
    PF_ParamValue value;  // 1-based choice
    // With namesptr "A|B|C", num_choices is 3 and value ranges from 1 to 3.
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;  // choices separated by '|'
    } u;
} PF_PopupDef;

typedef struct {
    A_long id;
    A_short pad;
    PF_ArbitraryH dephault;
    // Both handles are PF_ArbitraryH; the arbitrary callbacks below create, copy and dispose of
    // them.
    PF_ArbitraryH value;
    void* refconPV;  // handed back with every arbitrary-data callback
} PF_ArbitraryDef;

typedef struct {
    PF_PathID path_id;
    A_long reserved0;
    PF_ParamValue dephault;
} PF_PathDef;

typedef struct {
    PF_ParamValue value;
    union {
        const A_char* namesptr;  // text on the button
    } u;
} PF_ButtonDef;

// Only the member matching param_type is live; reading another reinterprets the same bytes.
typedef union {
    PF_LayerDef ld;
    PF_SliderDef sd;
    PF_FixedSliderDef fd;
    PF_AngleDef ad;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PointDef td;
    PF_PopupDef pd;
    PF_FloatSliderDef fs_d;
    PF_ArbitraryDef arb_d;
    PF_PathDef path_d;
    PF_ButtonDef button_d;
    PF_Point3DDef point3d_d;
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
    // id and change_flags share storage, so once change flags are written the id can no longer be
    // read here.
    union {
        A_long id;                    // at definition: the parameter's stable id
        PF_ChangeFlags change_flags;  // after USER_CHANGED_PARAM and UPDATE_PARAMS_UI
    } uu;
    PF_ParamUIFlags ui_flags;
    // The pixel size of a custom control; UIWindow turns these into the control rectangle below
    // the title.
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long unused;
    PF_ParamDefUnion u;
} PF_ParamDef;

typedef PF_ParamDef* PF_ParamDefPtr;
// An array of parameter-definition pointers, the shape of EffectMain's params argument.
typedef PF_ParamDef** PF_ParamList;

// ---------------------------------------------------------------------------
// Host callbacks carried in in_data (the interaction callbacks) and the
// custom-UI registration record they take.

typedef struct PF_CustomUIInfo PF_CustomUIInfo;
typedef struct _PF_UtilCallbacks PF_UtilCallbacks;

typedef struct {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    PF_Err (*abort)(PF_ProgPtr effect_ref);
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* cust_info);
    // Padding after the six callbacks.
    void* reserved[8];
} PF_InteractCallbacks;

typedef struct {
    A_short major;
    A_short minor;
} PF_SpecVersion;

// ---------------------------------------------------------------------------
// The records of every EffectMain call.

typedef struct PF_InData {
    // Callbacks available on every call, each taking effect_ref as its first argument.
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    PF_Quality quality;
    PF_SpecVersion version;
    A_long serial_num;
    A_long appl_id;  // four-character code of the host application
    A_long num_params;
    A_long reserved;
    A_long what_cpu;
    A_long what_fpu;
    // Times count time_scale units: a current_time of 48 with a time_scale of 24 is 2 seconds.
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    PF_Field field;
    PF_Fixed shutter_angle;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    // Per-axis scale factors, each num over den.
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    PF_InFlags in_flags;
    // Handles the plug-in keeps between calls at global, sequence and frame scope.
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    A_long start_sampL;
    A_long dur_sampL;
    A_long total_sampL;
    // The basic suite AEFX_AcquireSuite uses to reach every other suite; when it is null, those
    // helpers fail with PF_Err_BAD_CALLBACK_PARAM.
    SPBasicSuite* pica_basicP;
    A_long pre_effect_source_origin_x;
    A_long pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
} PF_InData;

typedef struct PF_OutData {
    // A word laid out as PF_VERSION builds it.
    A_u_long my_version;
    A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Point origin;
    // Bits from the PF_OutFlag_ set; ReportSuiteFailure ORs in the display flag without clearing
    // the others.
    PF_OutFlags out_flags;
    // Paired with PF_OutFlag_DISPLAY_ERROR_MESSAGE; AEFX_SuiteHelper writes the two together.
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL;
    A_long dur_sampL;
    PF_OutFlags2 out_flags2;
} PF_OutData;

// ---------------------------------------------------------------------------
// Smart pre-render and smart render extras.

typedef struct {
    PF_LRect rect;
    PF_Field field;
    // Bits from PF_ChannelMask_; PF_ChannelMask_ARGB is all four, 1 + 2 + 4 + 8 = 15.
    PF_ChannelMask channel_mask;
    PF_Boolean preserve_rgb_of_zero_alpha;
    A_char unused[3];
    A_long reserved[4];
} PF_RenderRequest;

enum {
    PF_ChannelMask_ALPHA = 0x1,
    PF_ChannelMask_RED = 0x2,
    PF_ChannelMask_GREEN = 0x4,
    PF_ChannelMask_BLUE = 0x8,
    PF_ChannelMask_ARGB = 0xF,
};

enum {
    // Distinct bits combined in PF_PreRenderOutput::flags.
    PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS = 0x1,
    PF_RenderOutputFlag_GPU_RENDER_POSSIBLE = 0x2,
    PF_RenderOutputFlag_RESERVED1 = 0x4,
};

enum {
    // Selects the framework that gpu_data and device_index refer to.
    PF_GPU_Framework_NONE = 0,
    PF_GPU_Framework_OPENCL = 1,
    PF_GPU_Framework_METAL = 2,
    PF_GPU_Framework_CUDA = 3,
    PF_GPU_Framework_DIRECTX = 4,
};

typedef struct {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_RationalScale par;
    A_long solid;
    PF_Boolean reserved;
    A_long ref_width;
    A_long ref_height;
} PF_CheckoutResult;

// Receives the pre_render_data pointer to free it.
typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

typedef struct {
    PF_RenderRequest output_request;
    A_short bitdepth;
    const void* gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
} PF_PreRenderInput;

typedef struct {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    PF_Boolean solid;
    PF_Boolean reserved;
    PF_RenderOutputFlags flags;
    // Plug-in data that reaches smart render through PF_SmartRenderInput::pre_render_data; the
    // function beside it deletes it.
    void* pre_render_data;
    PF_DeletePreRenderDataFunc delete_pre_render_data_func;
} PF_PreRenderOutput;

typedef struct {
    // checkout_id ties this request to the later checkout_layer_pixels and checkin_layer_pixels
    // calls that use the same id.
    PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                             const PF_RenderRequest* req, A_long what_time, A_long time_step, A_u_long time_scale,
                             PF_CheckoutResult* checkout_result);
    PF_Err (*GuidMixInPtr)(PF_ProgPtr effect_ref, A_u_long buf_sizeLu, const void* buf);
} PF_PreRenderCallbacks;

typedef struct {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    PF_PreRenderCallbacks* cb;
} PF_PreRenderExtra;

typedef struct {
    PF_RenderRequest output_request;
    A_short bitdepth;
    void* pre_render_data;
    const void* gpu_data;
    PF_GPU_Framework what_gpu;
    A_u_long device_index;
} PF_SmartRenderInput;

typedef struct {
    // Hands back a world pointer through the pointer argument, so the callee supplies the world.
    PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels);
    PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id);
    PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
} PF_SmartRenderCallbacks;

typedef struct {
    PF_SmartRenderInput* input;
    PF_SmartRenderCallbacks* cb;
} PF_SmartRenderExtra;

// ---------------------------------------------------------------------------
// USER_CHANGED_PARAM extra: which parameter the user changed.

typedef struct {
    // The index of the parameter the user changed.
    PF_ParamIndex param_index;
} PF_UserChangedParamExtra;

// ---------------------------------------------------------------------------
// Arbitrary-data callback extra (PF_Cmd_ARBITRARY_CALLBACK).

enum {
    // Values of PF_ArbParamsExtra::which_function; each one names the union member to use.
    PF_Arbitrary_NEW_FUNC = 0,
    PF_Arbitrary_DISPOSE_FUNC = 1,
    PF_Arbitrary_COPY_FUNC = 2,
    PF_Arbitrary_FLAT_SIZE_FUNC = 3,
    PF_Arbitrary_FLATTEN_FUNC = 4,
    PF_Arbitrary_UNFLATTEN_FUNC = 5,
    PF_Arbitrary_INTERP_FUNC = 6,
    PF_Arbitrary_COMPARE_FUNC = 7,
    PF_Arbitrary_PRINT_SIZE_FUNC = 8,
    PF_Arbitrary_PRINT_FUNC = 9,
    PF_Arbitrary_SCAN_FUNC = 10,
};

enum {
    // Results written through compare_func_params.compareP.
    PF_ArbCompare_EQUAL = 0,
    PF_ArbCompare_LESS = 1,
    PF_ArbCompare_MORE = 2,
    PF_ArbCompare_NOT_EQUAL = 3,
};

typedef A_long PF_ArbPrintFlags;

typedef struct {
    PF_FunctionSelector which_function;
    PF_ParamIndex id;
    A_long padding;
    void* refconPV;
    // Only the member named by which_function is meaningful, for example copy_func_params for
    // PF_Arbitrary_COPY_FUNC.
    union {
        struct {
            PF_ArbitraryH* arbPH;
        } new_func_params;
        struct {
            PF_ArbitraryH arbH;
        } dispose_func_params;
        struct {
            PF_ArbitraryH src_arbH;
            PF_ArbitraryH* dst_arbPH;
        } copy_func_params;
        struct {
            PF_ArbitraryH arbH;
            A_u_long* flat_data_sizePLu;
        } flat_size_func_params;
        struct {
            PF_ArbitraryH arbH;
            A_u_long buf_sizeLu;
            void* flat_dataPV;
        } flatten_func_params;
        struct {
            A_u_long buf_sizeLu;
            const void* flat_dataPV;
            PF_ArbitraryH* arbPH;
        } unflatten_func_params;
        struct {
            void* interp_refconPV;
            PF_ArbitraryH left_arbH;
            PF_ArbitraryH right_arbH;
            PF_FpLong tF;
            PF_ArbitraryH* interpPH;
        } interp_func_params;
        struct {
            PF_ArbitraryH a_arbH;
            PF_ArbitraryH b_arbH;
            PF_ArbCompareResult* compareP;
        } compare_func_params;
        struct {
            PF_ArbPrintFlags print_flags;
            PF_ArbitraryH arbH;
            A_u_long* print_sizePLu;
        } print_size_func_params;
        struct {
            PF_ArbPrintFlags print_flags;
            PF_ArbitraryH arbH;
            A_u_long print_sizeLu;
            A_char* print_bufferPC;
        } print_func_params;
        struct {
            void* refconPV;
            const A_char* bufPC;
            A_u_long bytes_to_scanLu;
            PF_ArbitraryH* arbPH;
        } scan_func_params;
    } u;
} PF_ArbParamsExtra;

// ---------------------------------------------------------------------------
// Entry points of an effect library.

typedef PF_Err (*PF_EffectMainFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                    PF_LayerDef* output, void* extra);

// Registration at scan time: PluginDataEntryFunction calls the host's
// callback once with the effect's names, entry point, kind and API version.
typedef void* PF_PluginDataPtr;
// The host's registration callback; names arrive as unsigned-char strings, and the kind is a
// four-character code such as PF_Kind_EFFECT.
typedef PF_Err (*PF_PluginDataCB)(PF_PluginDataPtr inPtr, const A_u_char* inNameZ, const A_u_char* inMatchNameZ,
                                  const A_u_char* inCategoryZ, const A_u_char* inEntryPointNameZ, A_long inKind,
                                  A_long inApiVersionMajor, A_long inApiVersionMinor, A_long inReservedInfo);
// inPtr is passed back unchanged as the first argument of the callback.
typedef PF_Err (*PF_PluginDataEntryFunc)(PF_PluginDataPtr inPtr, PF_PluginDataCB inPluginDataCallBackPtr,
                                         SPBasicSuite* inSPBasicSuitePtr, const char* inHostName,
                                         const char* inHostVersion);

#if defined(_WIN32)
// Marks entry points for export: dllexport on Windows, default visibility elsewhere.
#define DllExport __declspec(dllexport)
#else
#define DllExport __attribute__((visibility("default")))
#endif
