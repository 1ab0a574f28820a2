#pragma once

// The basic suite: the one suite every plug-in receives directly (in_data's
// pica_basicP and PluginDataEntryFunction's argument). Every other suite is
// reached through it by name and version.

#include "SPTypes.h"

#include <cstddef>

#define kSPBasicSuite "SP Basic Suite"
#define kSPBasicSuiteVersion 4

typedef struct SPBasicSuite {
    // Acquires the suite `name` at `version`; on success *suite points at the
    // suite's function table. Every successful acquire is paired with one
    // ReleaseSuite of the same name and version.
    SPAPI SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPAPI SPErr (*ReleaseSuite)(const char* name, int32_t version);
    SPAPI SPBoolean (*IsEqual)(const char* token1, const char* token2);
    SPAPI SPErr (*AllocateBlock)(size_t size, void** block);
    SPAPI SPErr (*FreeBlock)(void* block);
    SPAPI SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
    SPAPI SPErr (*Undefined)(void);
} SPBasicSuite;
