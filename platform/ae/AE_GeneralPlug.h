#pragma once

// The host's general plug-in layer (AEGP): opaque project references and the
// AEGP suites, acquired through the basic suite. One struct per suite; its
// name string and version sit right above it.

#include "A.h"
#include "AE_Effect.h"
#include "SPBasic.h"

typedef A_long AEGP_PluginID;

typedef struct _AEGP_ProjectH* AEGP_ProjectH;
typedef struct _AEGP_ItemH* AEGP_ItemH;
typedef struct _AEGP_CompH* AEGP_CompH;
typedef struct _AEGP_FootageH* AEGP_FootageH;
typedef struct _AEGP_LayerH* AEGP_LayerH;
typedef struct _AEGP_EffectRefH* AEGP_EffectRefH;
typedef struct _AEGP_StreamRefH* AEGP_StreamRefH;
typedef struct _AEGP_MaskRefH* AEGP_MaskRefH;
typedef struct _AEGP_MemHandle* AEGP_MemHandle;

typedef A_long AEGP_LayerIDVal;
typedef A_long AEGP_ItemType;
typedef A_long AEGP_LTimeMode;

enum {
    AEGP_LTimeMode_LayerTime = 0,
    AEGP_LTimeMode_CompTime = 1,
};
