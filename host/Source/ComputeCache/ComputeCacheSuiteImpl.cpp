/*
 * Plain C entry points of the compute cache and hash suites, each run through detail::SuiteCall
 * under its suite name so the call monitor can count it or make it fail. The compute cache
 * functions forward to the ComputeCacheStore of the Host that SuiteCall hands in. The hash
 * functions compute 128-bit FNV-1a over the caller's bytes into an AEGP_GUID, either from a fresh
 * start or continuing from the key's current bytes. MakeComputeCacheSuite and MakeHashSuite fill
 * the tables handed to plug-ins.
 */
#include "ComputeCacheSuiteImpl.h"

#include "Core/SuiteCall.h"

#include <NqHost/Host.h>

#include <cstring>

namespace nq::host {

namespace {

A_Err ClassRegister(const A_char* classId, const AEGP_ComputeCacheCallbacks* callbacks) {
    // The name passed to SuiteCall is the one CallMonitor::FailCall matches when a fault is
    // injected.
    return detail::SuiteCall("AEGP_ClassRegister", [&](Host& host) { return host.ComputeCache().RegisterClass(classId, callbacks); });
}

A_Err ClassUnregister(const A_char* classId) {
    return detail::SuiteCall("AEGP_ClassUnregister", [&](Host& host) { return host.ComputeCache().UnregisterClass(classId); });
}

A_Err ComputeIfNeededAndCheckout(const A_char* classId, AEGP_CCComputeOptionsRefcon options,
                                 bool waitForOtherThreads, AEGP_CCCheckoutReceiptP* outReceipt) {
    return detail::SuiteCall("AEGP_ComputeIfNeededAndCheckout", [&](Host& host) { return host.ComputeCache().ComputeIfNeededAndCheckout(classId, options, waitForOtherThreads, outReceipt); });
}

A_Err CheckoutCached(const A_char* classId, AEGP_CCComputeOptionsRefcon options,
                     AEGP_CCCheckoutReceiptP* outReceipt) {
    return detail::SuiteCall("AEGP_CheckoutCached", [&](Host& host) { return host.ComputeCache().CheckoutCached(classId, options, outReceipt); });
}

A_Err GetReceiptComputeValue(AEGP_CCCheckoutReceiptP receipt, AEGP_CCComputeValueRefcon* outValue) {
    return detail::SuiteCall("AEGP_GetReceiptComputeValue", [&](Host& host) { return host.ComputeCache().GetReceiptValue(receipt, outValue); });
}

A_Err CheckinComputeReceipt(AEGP_CCCheckoutReceiptP receipt) {
    return detail::SuiteCall("AEGP_CheckinComputeReceipt", [&](Host& host) { return host.ComputeCache().Checkin(receipt); });
}

// 128-bit FNV-1a.
using Hash128 = unsigned __int128;

// The 128-bit FNV prime, built as 2^88 plus 0x13B.
constexpr Hash128 kFnvPrime = (Hash128(1) << 88) | 0x13B;
// The 128-bit FNV offset basis: the state of a fresh hash before any byte.
constexpr Hash128 kFnvOffset = (Hash128(0x6C62272E07BB0142ull) << 64) | 0x62B821756295C58Dull;

// Each byte is XORed in before multiplying (the 1a order); unsigned arithmetic wraps modulo 2^128.
// Zero bytes return hash unchanged.
Hash128 Fnv(Hash128 hash, const void* data, A_u_longlong size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (A_u_longlong i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
    return hash;
}

// When continuing, the key's current bytes replace start, so creating from block A and then mixing
// in B gives the same key as creating from A followed by B.
A_Err HashBlock(const char* call, Hash128 start, bool continueFromKey, A_u_longlong size, const void* data,
                AEGP_GUID* key) {
    return detail::SuiteCall(call, [&](Host&) -> A_Err {
        // A null data pointer is accepted only with size 0.
        if (!key || (size > 0 && !data)) {
            return PF_Err_BAD_CALLBACK_PARAM;
        }
        static_assert(sizeof(Hash128) == sizeof(AEGP_GUID));
        Hash128 hash = start;
        if (continueFromKey) {
            // memcpy moves the state between the GUID and the integer in the host's native byte
            // order.
            std::memcpy(&hash, key, sizeof(hash));
        }
        hash = Fnv(hash, data, size);
        std::memcpy(key, &hash, sizeof(hash));
        return A_Err_NONE;
    });
}

A_Err CreateHashFromPtr(A_u_longlong size, const void* data, AEGP_GUID* key) {
    return HashBlock("AEGP_CreateHashFromPtr", kFnvOffset, false, size, data, key);
}

A_Err HashMixInPtr(A_u_longlong size, const void* data, AEGP_GUID* key) {
    // The start value here is not used because the hash continues from the key.
    return HashBlock("AEGP_HashMixInPtr", kFnvOffset, true, size, data, key);
}

}  // namespace

// The table is zero-initialised, so any member not set here is null.
AEGP_ComputeCacheSuite1 MakeComputeCacheSuite() {
    AEGP_ComputeCacheSuite1 suite{};
    suite.AEGP_ClassRegister = &ClassRegister;
    suite.AEGP_ClassUnregister = &ClassUnregister;
    suite.AEGP_ComputeIfNeededAndCheckout = &ComputeIfNeededAndCheckout;
    suite.AEGP_CheckoutCached = &CheckoutCached;
    suite.AEGP_GetReceiptComputeValue = &GetReceiptComputeValue;
    suite.AEGP_CheckinComputeReceipt = &CheckinComputeReceipt;
    return suite;
}

AEGP_HashSuite1 MakeHashSuite() {
    AEGP_HashSuite1 suite{};
    suite.AEGP_CreateHashFromPtr = &CreateHashFromPtr;
    suite.AEGP_HashMixInPtr = &HashMixInPtr;
    return suite;
}

}  // namespace nq::host
