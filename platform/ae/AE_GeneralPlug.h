/*
 * Declares the host's project-level plug-in interface: opaque handles for projects, items, comps,
 * layers, footage, effects, streams and memory, the value types that streams hold, and suites of
 * function pointers that act on them. Each suite function takes handles in, writes its results
 * through out-pointers and returns an A_Err. The id from AEGP_RegisterWithAEGP is passed to many
 * calls, among them those that create streams, effects, footage, names and memory handles, and
 * each GetNew… call here has a Dispose… call that takes the same handle type. AEGP_UtilitySuite6,
 * AEGP_ItemSuite9 and AEGP_CompSuite11 each repeat the older struct's members in the same order
 * and then append new ones.
 */
#pragma once

// The host's general plug-in layer (AEGP): opaque project references and the
// AEGP suites, acquired through the basic suite. One struct per suite; its
// name string and version sit right above it.

#include "A.h"
#include "AE_Effect.h"
#include "SPBasic.h"

// Assigned by AEGP_RegisterWithAEGP below; a plug-in keeps it and passes it back as the plugin id
// argument of later calls.
typedef A_long AEGP_PluginID;

// Each handle points to a struct declared only by name, so its fields stay hidden, it can't be
// dereferenced, and handles of different kinds don't convert into one another without a cast.
typedef struct _AEGP_ProjectH* AEGP_ProjectH;
typedef struct _AEGP_ItemH* AEGP_ItemH;
typedef struct _AEGP_CompH* AEGP_CompH;
typedef struct _AEGP_FootageH* AEGP_FootageH;
typedef struct _AEGP_LayerH* AEGP_LayerH;
typedef struct _AEGP_EffectRefH* AEGP_EffectRefH;
typedef struct _AEGP_StreamRefH* AEGP_StreamRefH;
typedef struct _AEGP_MaskRefH* AEGP_MaskRefH;
typedef struct _AEGP_MemHandle* AEGP_MemHandle;

// A layer ID is a plain number, unlike AEGP_LayerH; AEGP_GetLayerID produces it, and
// AEGP_GetLayerFromLayerID turns it back into a handle within a given comp.
typedef A_long AEGP_LayerIDVal;
typedef A_long AEGP_ItemType;
typedef A_long AEGP_LTimeMode;

// Passed as time_mode to the layer and stream calls that read times or values, choosing whether
// the A_Time given or returned is in the layer's time or the comp's time.
enum {
    AEGP_LTimeMode_LayerTime = 0,
    AEGP_LTimeMode_CompTime = 1,
};

typedef struct _AEGP_GlobalRefcon* AEGP_GlobalRefcon;

// Utility suite: registration of an effect with the AEGP layer, which hands
// back the plug-in id that the AEGP calls carry.
#define kAEGPUtilitySuite "AEGP Utility Suite"
// The value 7 is what the acquire call must ask for; the 3 in the macro's name matches the struct
// AEGP_UtilitySuite3, not this value. Several other version macros here differ the same way, e.g.
// kAEGPCompSuiteVersion11 is 25.
#define kAEGPUtilitySuiteVersion3 7

typedef struct {
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
} AEGP_UtilitySuite3;

// ---------------------------------------------------------------------------
// Project-object values

typedef A_long AEGP_MaskIDVal;
typedef A_long AEGP_ObjectType;
typedef A_long AEGP_LightType;
typedef A_long AEGP_CameraType;
typedef A_long AEGP_LayerFlags;
typedef A_long AEGP_LayerStream;
typedef A_long AEGP_DynStreamFlags;
typedef A_long AEGP_StreamType;
typedef A_long AEGP_InterpretationStyle;
typedef A_long AEGP_MemFlag;
typedef A_u_longlong AEGP_MemSize;

// AEGP_GetItemType writes one of these, so a walk over the project can pick out comps (2) or
// folders (1) before calling comp- or folder-specific functions.
enum {
    AEGP_ItemType_NONE = 0,
    AEGP_ItemType_FOLDER = 1,
    AEGP_ItemType_COMP = 2,
    AEGP_ItemType_SOLID = 3,
    AEGP_ItemType_FOOTAGE = 4,
};

enum {
    // NONE is -1 while 0 is AV; the light and camera enums below do the same, so a zero-filled
    // variable reads as a real kind (AV, parallel light, perspective camera), not as NONE.
    AEGP_ObjectType_NONE = -1,
    AEGP_ObjectType_AV = 0,
    AEGP_ObjectType_LIGHT = 1,
    AEGP_ObjectType_CAMERA = 2,
    AEGP_ObjectType_TEXT = 3,
    AEGP_ObjectType_VECTOR = 4,
};

enum {
    AEGP_LightType_NONE = -1,
    AEGP_LightType_PARALLEL = 0,
    AEGP_LightType_SPOT = 1,
    AEGP_LightType_POINT = 2,
    AEGP_LightType_AMBIENT = 3,
};

enum {
    AEGP_CameraType_NONE = -1,
    AEGP_CameraType_PERSPECTIVE = 0,
    AEGP_CameraType_ORTHOGRAPHIC = 1,
};

// One bit each; bit 0 is the layer's video switch.
enum {
    // AEGP_GetLayerFlags returns all bits OR-ed together, e.g. a visible 3D layer gives 0x1 |
    // 0x800 = 0x801, tested with flags & AEGP_LayerFlag_LAYER_IS_3D; AEGP_SetLayerFlag changes one
    // bit per call.
    AEGP_LayerFlag_NONE = 0,
    AEGP_LayerFlag_VIDEO_ACTIVE = 1 << 0,
    AEGP_LayerFlag_AUDIO_ACTIVE = 1 << 1,
    AEGP_LayerFlag_EFFECTS_ACTIVE = 1 << 2,
    AEGP_LayerFlag_MOTION_BLUR = 1 << 3,
    AEGP_LayerFlag_FRAME_BLENDING = 1 << 4,
    AEGP_LayerFlag_LOCKED = 1 << 5,
    AEGP_LayerFlag_SHY = 1 << 6,
    AEGP_LayerFlag_COLLAPSE = 1 << 7,
    AEGP_LayerFlag_AUTO_ORIENT_ROTATION = 1 << 8,
    AEGP_LayerFlag_ADJUSTMENT_LAYER = 1 << 9,
    AEGP_LayerFlag_TIME_REMAPPING = 1 << 10,
    AEGP_LayerFlag_LAYER_IS_3D = 1 << 11,
    AEGP_LayerFlag_LOOK_AT_CAMERA = 1 << 12,
    AEGP_LayerFlag_LOOK_AT_POI = 1 << 13,
    AEGP_LayerFlag_SOLO = 1 << 14,
    AEGP_LayerFlag_MARKERS_LOCKED = 1 << 15,
    AEGP_LayerFlag_NULL_LAYER = 1 << 16,
};

// The transform, camera and light properties of a layer.
enum {
    AEGP_LayerStream_ANCHORPOINT = 0,
    AEGP_LayerStream_POSITION = 1,
    AEGP_LayerStream_SCALE = 2,
    AEGP_LayerStream_ROTATION = 3,  // about z
    AEGP_LayerStream_OPACITY = 4,
    AEGP_LayerStream_AUDIO = 5,
    AEGP_LayerStream_MARKER = 6,
    AEGP_LayerStream_TIME_REMAP = 7,
    AEGP_LayerStream_ROTATE_X = 8,
    AEGP_LayerStream_ROTATE_Y = 9,
    AEGP_LayerStream_ORIENTATION = 10,
    AEGP_LayerStream_ZOOM = 11,
    AEGP_LayerStream_DEPTH_OF_FIELD = 12,
    AEGP_LayerStream_FOCUS_DISTANCE = 13,
    AEGP_LayerStream_APERTURE = 14,
    AEGP_LayerStream_BLUR_LEVEL = 15,
    AEGP_LayerStream_INTENSITY = 16,
    AEGP_LayerStream_COLOR = 17,
    AEGP_LayerStream_CONE_ANGLE = 18,
    AEGP_LayerStream_CONE_FEATHER = 19,
    // The values jump from 19 to 40; they are passed to the host as they stand, so none of them
    // may be renumbered to close the gap.
    AEGP_LayerStream_LIGHT_FALLOFF_TYPE = 40,
    AEGP_LayerStream_LIGHT_FALLOFF_START = 41,
    AEGP_LayerStream_LIGHT_FALLOFF_DISTANCE = 42,
};

enum {
    // The bits are not contiguous; AEGP_SetDynamicStreamFlag takes one of them per call as
    // one_flag, while AEGP_GetDynamicStreamFlags returns them OR-ed together.
    AEGP_DynStreamFlag_ACTIVE_EYEBALL = 1 << 0,
    AEGP_DynStreamFlag_HIDDEN = 1 << 1,
    AEGP_DynStreamFlag_DISABLED = 1 << 4,
    AEGP_DynStreamFlag_ELIDED = 1 << 5,
    AEGP_DynStreamFlag_SHOWN_WHEN_EMPTY = 1 << 10,
    AEGP_DynStreamFlag_SKIP_REVEAL_WHEN_UNHIDDEN = 1 << 16,
};

// AEGP_GetLayerStreamValue can report one of these beside the value, telling the caller which
// member of the AEGP_StreamVal2 union to read.
enum {
    AEGP_StreamType_NO_DATA = 0,
    AEGP_StreamType_ThreeD_SPATIAL = 1,
    AEGP_StreamType_ThreeD = 2,
    AEGP_StreamType_TwoD_SPATIAL = 3,
    AEGP_StreamType_TwoD = 4,
    AEGP_StreamType_OneD = 5,
    AEGP_StreamType_COLOR = 6,
    AEGP_StreamType_ARB = 7,
    AEGP_StreamType_LAYER_ID = 10,
    AEGP_StreamType_MASK_ID = 11,
};

enum {
    AEGP_InterpretationStyle_NO_DIALOG_GUESS = 0,
    AEGP_InterpretationStyle_DIALOG_OK = 1,
    AEGP_InterpretationStyle_NO_DIALOG_NO_GUESS = 2,
};

enum {
    AEGP_MemFlag_NONE = 0,
    // CLEAR and QUIET are separate bits, so both can be requested as 1 | 2 = 3 in the flags of
    // AEGP_NewMemHandle.
    AEGP_MemFlag_CLEAR = 1,
    AEGP_MemFlag_QUIET = 2,
};

typedef struct {
    A_FpLong x, y;
} AEGP_TwoDVal;

typedef struct {
    A_FpLong x, y, z;
} AEGP_ThreeDVal;

typedef A_FpLong AEGP_OneDVal;

// Components run alpha, red, green, blue, so a brace initializer lists alpha first: opaque red is
// {1, 1, 0, 0}.
typedef struct {
    A_FpLong alphaF, redF, greenF, blueF;
} AEGP_ColorVal;

// Members overlap in storage, so writing one replaces the others; only the member matching the
// stream's type holds a meaningful value, and arbH is a host handle rather than inline data.
typedef union {
    AEGP_TwoDVal two_d;
    AEGP_ThreeDVal three_d;
    AEGP_OneDVal one_d;
    AEGP_ColorVal color;
    PF_Handle arbH;
    AEGP_LayerIDVal layer_id;
    AEGP_MaskIDVal mask_id;
} AEGP_StreamVal2;

// Carries the stream it was read from together with the value; AEGP_GetNewStreamValue fills one,
// AEGP_SetStreamValue takes one, and AEGP_DisposeStreamValue takes it back after a read.
typedef struct {
    AEGP_StreamRefH streamH;
    AEGP_StreamVal2 val;
} AEGP_StreamValue2;

// Which layer of a layered file a footage item is made from.
typedef struct {
    A_long layer_idL;
    A_long layer_draw_style;
    // A fixed 64-byte array, so a layer name copied in must fit in 63 characters plus the
    // terminating zero.
    A_char nameAC[64];
} AEGP_FootageLayerKey;

// Import options of a numbered file sequence.
typedef struct {
    A_Boolean all_in_folderB;
    A_Boolean force_alphabeticalB;
    A_long start_frameL;
    A_long end_frameL;
} AEGP_FileSequenceImportOptions;

// ---------------------------------------------------------------------------
// AEGP suites. Every function returns the host's result (0 on success).

// The effect instance as a project object.
#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1

// Bridges from an effect's effect_ref to project objects: its layer, an effect handle, comp time
// and a camera layer.
typedef struct AEGP_PFInterfaceSuite1 {
    A_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layerPH);
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID aegp_plugin_id, PF_ProgPtr effect_ref,
                                        AEGP_EffectRefH* effectPH);
    // Converts the effect-side time what_timeL, counted at time_scaleLu, into an A_Time in comp
    // time, the form that AEGP_GetEffectCamera takes.
    A_Err (*AEGP_ConvertEffectToCompTime)(PF_ProgPtr effect_ref, A_long what_timeL, A_u_long time_scaleLu,
                                          A_Time* comp_timePT);
    A_Err (*AEGP_GetEffectCamera)(PF_ProgPtr effect_ref, const A_Time* comp_timePT, AEGP_LayerH* camera_layerPH);
} AEGP_PFInterfaceSuite1;

// Undo groups and scripting.
#define kAEGPUtilitySuiteVersion5 11
// Both versions are acquired under the kAEGPUtilitySuite name string defined above, with 11 for
// AEGP_UtilitySuite5 and 13 for AEGP_UtilitySuite6.
#define kAEGPUtilitySuiteVersion6 13

typedef struct AEGP_UtilitySuite5 {
    A_Err (*AEGP_StartUndoGroup)(const A_char* undo_nameZ);
    A_Err (*AEGP_EndUndoGroup)(void);
    // The script's result, and its error text, come back in new memory
    // handles that the caller frees.
    A_Err (*AEGP_ExecuteScript)(AEGP_PluginID plugin_id, const A_char* scriptZ, A_Boolean platform_encodingB,
                                AEGP_MemHandle* resultPH0, AEGP_MemHandle* error_stringPH0);
} AEGP_UtilitySuite5;

typedef struct AEGP_UtilitySuite6 {
    A_Err (*AEGP_StartUndoGroup)(const A_char* undo_nameZ);
    A_Err (*AEGP_EndUndoGroup)(void);
    // resultPH0 and error_stringPH0 end in 0, the same suffix as durationPT0 below, where a null
    // pointer is accepted.
    A_Err (*AEGP_ExecuteScript)(AEGP_PluginID plugin_id, const A_char* scriptZ, A_Boolean platform_encodingB,
                                AEGP_MemHandle* resultPH0, AEGP_MemHandle* error_stringPH0);
    // Only version 6 has this query, so code that acquired AEGP_UtilitySuite5 can't ask it before
    // running a script.
    A_Err (*AEGP_IsScriptingAvailable)(A_Boolean* outAvailablePB);
} AEGP_UtilitySuite6;

#define kAEGPProjSuite "AEGP Proj Suite"
#define kAEGPProjSuiteVersion6 9

typedef struct AEGP_ProjSuite6 {
    A_Err (*AEGP_GetNumProjects)(A_long* num_projPL);
    A_Err (*AEGP_GetProjectByIndex)(A_long proj_indexL, AEGP_ProjectH* projPH);
    // The root folder comes back as an AEGP_ItemH, so it can serve as the folder argument of
    // AEGP_AddFootageToProject or AEGP_CreateNewFolder.
    A_Err (*AEGP_GetProjectRootFolder)(AEGP_ProjectH projH, AEGP_ItemH* root_folderPH);
} AEGP_ProjSuite6;

#define kAEGPItemSuite "AEGP Item Suite"
#define kAEGPItemSuiteVersion6 10
#define kAEGPItemSuiteVersion9 14

typedef struct AEGP_ItemSuite6 {
    A_Err (*AEGP_GetFirstProjItem)(AEGP_ProjectH projH, AEGP_ItemH* itemPH);
    // Takes the previous item, so a walk starts with AEGP_GetFirstProjItem and feeds each result
    // back in.
    A_Err (*AEGP_GetNextProjItem)(AEGP_ProjectH projH, AEGP_ItemH itemH, AEGP_ItemH* next_itemPH);
    A_Err (*AEGP_GetItemType)(AEGP_ItemH itemH, AEGP_ItemType* item_typeP);
    A_Err (*AEGP_GetItemParentFolder)(AEGP_ItemH itemH, AEGP_ItemH* parent_folder_itemPH);
    A_Err (*AEGP_GetItemDimensions)(AEGP_ItemH itemH, A_long* widthPL, A_long* heightPL);
} AEGP_ItemSuite6;

typedef struct AEGP_ItemSuite9 {
    A_Err (*AEGP_GetFirstProjItem)(AEGP_ProjectH projH, AEGP_ItemH* itemPH);
    A_Err (*AEGP_GetNextProjItem)(AEGP_ProjectH projH, AEGP_ItemH itemH, AEGP_ItemH* next_itemPH);
    A_Err (*AEGP_GetItemType)(AEGP_ItemH itemH, AEGP_ItemType* item_typeP);
    A_Err (*AEGP_GetItemParentFolder)(AEGP_ItemH itemH, AEGP_ItemH* parent_folder_itemPH);
    A_Err (*AEGP_GetItemDimensions)(AEGP_ItemH itemH, A_long* widthPL, A_long* heightPL);
    // UTF-16 name, zero-terminated, in a new memory handle the caller frees.
    A_Err (*AEGP_GetItemName)(AEGP_PluginID pluginID, AEGP_ItemH itemH, AEGP_MemHandle* unicode_namePH);
    A_Err (*AEGP_CreateNewFolder)(const A_UTF16Char* nameZ, AEGP_ItemH parent_folderH0, AEGP_ItemH* new_folderPH);
} AEGP_ItemSuite9;

#define kAEGPCompSuite "AEGP Comp Suite"
#define kAEGPCompSuiteVersion4 9
#define kAEGPCompSuiteVersion11 25

typedef struct AEGP_CompSuite4 {
    A_Err (*AEGP_GetCompFromItem)(AEGP_ItemH itemH, AEGP_CompH* compPH);
    A_Err (*AEGP_GetItemFromComp)(AEGP_CompH compH, AEGP_ItemH* itemPH);
} AEGP_CompSuite4;

typedef struct AEGP_CompSuite11 {
    A_Err (*AEGP_GetCompFromItem)(AEGP_ItemH itemH, AEGP_CompH* compPH);
    A_Err (*AEGP_GetItemFromComp)(AEGP_CompH compH, AEGP_ItemH* itemPH);
    // A null duration leaves the layer's length to the host.
    A_Err (*AEGP_CreateNullInComp)(const A_UTF16Char* nameZ, AEGP_CompH compH, const A_Time* durationPT0,
                                   AEGP_LayerH* new_null_solidPH);
} AEGP_CompSuite11;

#define kAEGPLayerSuite "AEGP Layer Suite"
#define kAEGPLayerSuiteVersion8 14

typedef struct AEGP_LayerSuite8 {
    A_Err (*AEGP_GetCompNumLayers)(AEGP_CompH compH, A_long* num_layersPL);
    A_Err (*AEGP_GetCompLayerByIndex)(AEGP_CompH compH, A_long layer_indexL, AEGP_LayerH* layerPH);
    // The ID is looked up within parent_compH, so the comp holding the layer must be known;
    // AEGP_GetLayerParentComp gives it for a layer handle.
    A_Err (*AEGP_GetLayerFromLayerID)(AEGP_CompH parent_compH, AEGP_LayerIDVal id, AEGP_LayerH* layerPH);
    A_Err (*AEGP_GetLayerIndex)(AEGP_LayerH layerH, A_long* layer_indexPL);
    A_Err (*AEGP_ReorderLayer)(AEGP_LayerH layerH, A_long layer_indexL);
    A_Err (*AEGP_GetLayerName)(AEGP_PluginID pluginID, AEGP_LayerH layerH, AEGP_MemHandle* layer_namePH0,
                               AEGP_MemHandle* source_namePH0);
    A_Err (*AEGP_GetLayerFlags)(AEGP_LayerH layerH, AEGP_LayerFlags* layer_flagsP);
    A_Err (*AEGP_SetLayerFlag)(AEGP_LayerH layerH, AEGP_LayerFlags single_flag, A_Boolean valueB);
    A_Err (*AEGP_GetLayerID)(AEGP_LayerH layerH, AEGP_LayerIDVal* id);
    A_Err (*AEGP_GetLayerParentComp)(AEGP_LayerH layerH, AEGP_CompH* compPH);
    A_Err (*AEGP_GetLayerSourceItem)(AEGP_LayerH layerH, AEGP_ItemH* source_itemPH);
    A_Err (*AEGP_GetLayerObjectType)(AEGP_LayerH layerH, AEGP_ObjectType* object_type);
    A_Err (*AEGP_GetLayerInPoint)(AEGP_LayerH layerH, AEGP_LTimeMode time_mode, A_Time* in_pointPT);
    A_Err (*AEGP_GetLayerDuration)(AEGP_LayerH layerH, AEGP_LTimeMode time_mode, A_Time* durationPT);
    A_Err (*AEGP_GetLayerToWorldXform)(AEGP_LayerH aegp_layerH, const A_Time* comp_timeP, A_Matrix4* transform);
    // Takes the same item and comp as AEGP_AddLayer, so a caller can ask it first and skip
    // AEGP_AddLayer when validPB comes back false.
    A_Err (*AEGP_IsAddLayerValid)(AEGP_ItemH item_to_addH, AEGP_CompH into_compH, A_Boolean* validPB);
    A_Err (*AEGP_AddLayer)(AEGP_ItemH item_to_addH, AEGP_CompH into_compH, AEGP_LayerH* added_layerPH);
} AEGP_LayerSuite8;

#define kAEGPCameraSuite "AEGP Camera Suite"
#define kAEGPCameraSuiteVersion2 2

// The layer handle can come from AEGP_GetEffectCamera; AEGP_GetLayerObjectType tells whether a
// layer is a camera (2) or a light (1) before these suites are used.
typedef struct AEGP_CameraSuite2 {
    A_Err (*AEGP_GetCameraType)(AEGP_LayerH aegp_layerH, AEGP_CameraType* camera_type);
} AEGP_CameraSuite2;

#define kAEGPLightSuite "AEGP Light Suite"
#define kAEGPLightSuiteVersion2 2

typedef struct AEGP_LightSuite2 {
    A_Err (*AEGP_GetLightType)(AEGP_LayerH aegp_layerH, AEGP_LightType* light_type);
} AEGP_LightSuite2;

#define kAEGPFootageSuite "AEGP Footage Suite"
#define kAEGPFootageSuiteVersion5 11

typedef struct AEGP_FootageSuite5 {
    A_Err (*AEGP_GetMainFootageFromItem)(AEGP_ItemH itemH, AEGP_FootageH* footagePH);
    // layer_infoP0 and sequence_optionsP0 take the optional layer and file-sequence records
    // defined above; the AEGP_FootageH written here is what AEGP_AddFootageToProject and
    // AEGP_DisposeFootage take.
    A_Err (*AEGP_NewFootage)(AEGP_PluginID aegp_plugin_id, const A_UTF16Char* pathZ,
                             const AEGP_FootageLayerKey* layer_infoP0,
                             const AEGP_FileSequenceImportOptions* sequence_optionsP0,
                             AEGP_InterpretationStyle interp_style, void* reserved, AEGP_FootageH* footagePH);
    // On success the project owns the footage.
    A_Err (*AEGP_AddFootageToProject)(AEGP_FootageH footageH, AEGP_ItemH folderH, AEGP_ItemH* added_itemH0);
    A_Err (*AEGP_DisposeFootage)(AEGP_FootageH footageH);
    A_Err (*AEGP_GetFootageNumFiles)(AEGP_FootageH footageH, A_long* num_filesPL0, A_long* files_per_framePL0);
    // UTF-16 path, zero-terminated, in a new memory handle the caller frees.
    A_Err (*AEGP_GetFootagePath)(AEGP_FootageH footageH, A_long frame_numL, A_long file_indexL,
                                 AEGP_MemHandle* unicode_pathPH);
} AEGP_FootageSuite5;

#define kAEGPStreamSuite "AEGP Stream Suite"
// AEGP_StreamSuite2 and AEGP_StreamSuite4 have identical members, so only the version value passed
// when acquiring, 7 or 9, tells them apart.
#define kAEGPStreamSuiteVersion2 7
#define kAEGPStreamSuiteVersion4 9
#define kAEGPStreamSuiteVersion5 10

typedef struct AEGP_StreamSuite2 {
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                            PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH streamH);
} AEGP_StreamSuite2;

typedef struct AEGP_StreamSuite4 {
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                            PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH streamH);
} AEGP_StreamSuite4;

// Unlike the item and comp pairs, this version puts AEGP_GetNewLayerStream first, so its layout
// doesn't begin with AEGP_StreamSuite4's and a pointer to one can't be read as the other.
typedef struct AEGP_StreamSuite5 {
    // which_stream takes an AEGP_LayerStream value such as AEGP_LayerStream_POSITION (1); the
    // stream handle written here goes later to AEGP_DisposeStream.
    A_Err (*AEGP_GetNewLayerStream)(AEGP_PluginID aegp_plugin_id, AEGP_LayerH layerH, AEGP_LayerStream which_stream,
                                    AEGP_StreamRefH* streamPH);
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID aegp_plugin_id, AEGP_EffectRefH effect_refH,
                                            PF_ParamIndex param_index, AEGP_StreamRefH* streamPH);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH streamH);
    // UTF-16 name, zero-terminated, in a new memory handle the caller frees.
    A_Err (*AEGP_GetStreamName)(AEGP_PluginID pluginID, AEGP_StreamRefH streamH, A_Boolean force_englishB,
                                AEGP_MemHandle* utf_stream_namePH);
    A_Err (*AEGP_GetNewStreamValue)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH, AEGP_LTimeMode time_mode,
                                    const A_Time* timePT, A_Boolean pre_expressionB, AEGP_StreamValue2* valueP);
    A_Err (*AEGP_DisposeStreamValue)(AEGP_StreamValue2* valueP);
    A_Err (*AEGP_SetStreamValue)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH, AEGP_StreamValue2* valueP);
    // Reads a layer property directly by layer and which_stream, without first getting and later
    // disposing of an AEGP_StreamRefH; stream_typeP0 reports which union member was filled.
    A_Err (*AEGP_GetLayerStreamValue)(AEGP_LayerH layerH, AEGP_LayerStream which_stream, AEGP_LTimeMode time_mode,
                                      const A_Time* timePT, A_Boolean pre_expressionB, AEGP_StreamVal2* stream_valP,
                                      AEGP_StreamType* stream_typeP0);
    A_Err (*AEGP_SetExpressionState)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH, A_Boolean enabledB);
    A_Err (*AEGP_SetExpression)(AEGP_PluginID aegp_plugin_id, AEGP_StreamRefH streamH,
                                const A_UTF16Char* expressionP);
} AEGP_StreamSuite5;

#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion4 5

typedef struct AEGP_DynamicStreamSuite4 {
    A_Err (*AEGP_GetDynamicStreamFlags)(AEGP_StreamRefH streamH, AEGP_DynStreamFlags* flagsP);
    A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH streamH, AEGP_DynStreamFlags one_flag, A_Boolean undoableB,
                                       A_Boolean setB);
    A_Err (*AEGP_SetStreamName)(AEGP_StreamRefH streamH, const A_UTF16Char* nameZ);
} AEGP_DynamicStreamSuite4;

// Memory handles through which the host hands texts back.
#define kAEGPMemorySuite "AEGP Memory Suite"
#define kAEGPMemorySuiteVersion1 1

// Texts such as item, layer, stream and footage names arrive in these handles: the caller locks
// one to get its address through ptr_to_ptr, reads the zero-terminated UTF-16 text, unlocks it and
// frees it with AEGP_FreeMemHandle.
typedef struct AEGP_MemorySuite1 {
    // whatZ is a zero-terminated label, size is an AEGP_MemSize, and flags take the AEGP_MemFlag
    // bits above.
    A_Err (*AEGP_NewMemHandle)(AEGP_PluginID plugin_id, const A_char* whatZ, AEGP_MemSize size, AEGP_MemFlag flags,
                               AEGP_MemHandle* memPH);
    A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle memH);
    A_Err (*AEGP_LockMemHandle)(AEGP_MemHandle memH, void** ptr_to_ptr);
    A_Err (*AEGP_UnlockMemHandle)(AEGP_MemHandle memH);
    A_Err (*AEGP_GetMemHandleSize)(AEGP_MemHandle memH, AEGP_MemSize* sizeP);
} AEGP_MemorySuite1;

#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion2 2

typedef struct AEGP_EffectSuite2 {
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effectH);
} AEGP_EffectSuite2;
