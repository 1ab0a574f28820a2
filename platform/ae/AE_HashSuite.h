#pragma once

// The host's hash: 16-byte digests of memory blocks, started from one block
// and extended by mixing further blocks in.

#include "A.h"
#include "AE_ComputeCacheSuite.h"

#define kAEGPHashSuite "AEGP Hash Suite"
#define kAEGPHashSuiteVersion1 1

typedef struct AEGP_HashSuite1 {
    A_Err (*AEGP_CreateHashFromPtr)(A_u_longlong buf_sizeLu, const void* bufPV, AEGP_GUID* hashP);
    A_Err (*AEGP_HashMixInPtr)(A_u_longlong buf_sizeLu, const void* bufPV, AEGP_GUID* hashP);
} AEGP_HashSuite1;
