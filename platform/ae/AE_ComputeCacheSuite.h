#pragma once

// The host's compute cache: values computed by a plug-in's callbacks, keyed
// by a 16-byte key that the plug-in derives from its options, shared between
// threads and effect instances, and evicted by the host when no checkout
// receipt holds them.

#include "A.h"
#include "AE_GeneralPlug.h"

#define kAEGPComputeCacheSuite "AEGP Compute Cache"
#define kAEGPComputeCacheSuiteVersion1 1

// The host's answer to a cached-value checkout of a key it does not hold.
enum { A_Err_NOT_IN_CACHE = 22 };

// 16 bytes: a cache key or a hash.
typedef struct AEGP_GUID {
    A_long bytes[4];
} AEGP_GUID;

typedef struct _AEGP_CCCheckoutReceipt* AEGP_CCCheckoutReceiptP;
typedef void* AEGP_CCComputeOptionsRefcon;  // the plug-in's request record
typedef void* AEGP_CCComputeValueRefcon;    // one computed value, owned by the host
typedef AEGP_GUID* AEGP_CCComputeKeyP;

// The four callbacks of one registered class, in the host's order. A
// non-zero result of generate_key or compute fails the request.
typedef struct AEGP_ComputeCacheCallbacks {
    A_Err (*generate_key)(AEGP_CCComputeOptionsRefcon options, AEGP_CCComputeKeyP out_key);
    A_Err (*compute)(AEGP_CCComputeOptionsRefcon options, AEGP_CCComputeValueRefcon* out_valueP);
    size_t (*approx_size_value)(AEGP_CCComputeValueRefcon value);
    void (*delete_compute_value)(AEGP_CCComputeValueRefcon value);
} AEGP_ComputeCacheCallbacks;

typedef struct AEGP_ComputeCacheSuite1 {
    A_Err (*AEGP_ClassRegister)(const A_char* class_id, const AEGP_ComputeCacheCallbacks* callbacks);
    A_Err (*AEGP_ClassUnregister)(const A_char* class_id);
    // Checks the key's value out, computing it when missing. With
    // wait_for_other_threads a request for a key being computed elsewhere
    // waits for that computation and shares its value; without it the
    // request comes back with no receipt.
    A_Err (*AEGP_ComputeIfNeededAndCheckout)(const A_char* class_id, AEGP_CCComputeOptionsRefcon options,
                                             bool wait_for_other_threads, AEGP_CCCheckoutReceiptP* out_receiptP);
    // Checks out a value only when it is already computed; A_Err_NOT_IN_CACHE otherwise.
    A_Err (*AEGP_CheckoutCached)(const A_char* class_id, AEGP_CCComputeOptionsRefcon options,
                                 AEGP_CCCheckoutReceiptP* out_receiptP);
    A_Err (*AEGP_GetReceiptComputeValue)(AEGP_CCCheckoutReceiptP receipt, AEGP_CCComputeValueRefcon* out_valueP);
    A_Err (*AEGP_CheckinComputeReceipt)(AEGP_CCCheckoutReceiptP receipt);
} AEGP_ComputeCacheSuite1;
