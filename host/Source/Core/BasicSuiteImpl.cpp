/*
 * Builds the SPBasicSuite table handed to plug-ins; each function runs through detail::SuiteCall
 * under its own name. Where a second lambda is given, it handles an injected failure and receives
 * its code, so each function decides what a failed call still does: acquire nulls its output,
 * release still releases, and freeing still frees. Allocations adjust the host's live block count.
 */
#include "BasicSuiteImpl.h"

#include "SuiteCall.h"

#include <NqHost/Host.h>

#include <cstdlib>
#include <cstring>

namespace nq::host {

namespace {

// On a failed call *suite is set to null, so the plug-in gets no suite pointer with the error.
SPErr AcquireSuite(const char* name, int32_t version, const void** suite) {
    return detail::SuiteCall(
        "AcquireSuite", [&](Host& host) { return host.Suites().Acquire(name, version, suite); },
        [&](int32_t code, Host&) {
            if (suite != nullptr) {
                *suite = nullptr;
            }
            return code;
        });
}

SPErr ReleaseSuite(const char* name, int32_t version) {
    // A failed release still gives the suite back: the fault is in the
    // result only, so that teardown checks stay meaningful.
    return detail::SuiteCall(
        "ReleaseSuite", [&](Host& host) { return host.Suites().Release(name, version); },
        [&](int32_t code, Host& host) {
            // Releasing on the failure path keeps acquires and releases balanced for teardown
            // checks.
            host.Suites().Release(name, version);
            return code;
        });
}

// A null token is never equal to anything, not even another null.
SPBoolean IsEqual(const char* token1, const char* token2) {
    return token1 != nullptr && token2 != nullptr && std::strcmp(token1, token2) == 0;
}

SPErr AllocateBlock(size_t size, void** block) {
    if (block == nullptr) {
        return kSPBadParameterError;
    }
    *block = nullptr;
    return detail::SuiteCall("AllocateBlock", [&](Host& host) -> SPErr {
        *block = std::malloc(size == 0 ? 1 : size);
        if (*block == nullptr) {
            return kSPOutOfMemoryError;
        }
        host.AddLiveBlocks(1);
        return kSPNoError;
    });
}

// Freeing cannot fail: counted, and run whatever is injected.
SPErr FreeBlock(void* block) {
    const auto free = [&](Host& host) -> SPErr {
        // Freeing null does nothing and leaves the live count unchanged.
        if (block != nullptr) {
            std::free(block);
            host.AddLiveBlocks(-1);
        }
        return kSPNoError;
    };
    // The same lambda runs on the failure path, so an injected fault still frees and still returns
    // kSPNoError.
    return detail::SuiteCall("FreeBlock", free, [&](int32_t, Host& host) { return free(host); });
}

SPErr ReallocateBlock(void* block, size_t newSize, void** newBlock) {
    if (newBlock == nullptr) {
        return kSPBadParameterError;
    }
    // On an injected fault the old block is untouched and *newBlock is null.
    return detail::SuiteCall(
        "ReallocateBlock",
        [&](Host& host) -> SPErr {
            // realloc with a null block allocates, counted as a new live block; if realloc fails,
            // the old block stays valid and the count is unchanged.
            void* moved = std::realloc(block, newSize == 0 ? 1 : newSize);
            if (moved == nullptr) {
                *newBlock = nullptr;
                return kSPOutOfMemoryError;
            }
            if (block == nullptr) {
                host.AddLiveBlocks(1);
            }
            *newBlock = moved;
            return kSPNoError;
        },
        [&](int32_t code, Host&) {
            *newBlock = nullptr;
            return code;
        });
}

// Entry for the suite's Undefined slot; it always reports kSPUnimplementedError.
SPErr Undefined() {
    return kSPUnimplementedError;
}

}  // namespace

SPBasicSuite MakeBasicSuite() {
    SPBasicSuite suite{};
    suite.AcquireSuite = &AcquireSuite;
    suite.ReleaseSuite = &ReleaseSuite;
    suite.IsEqual = &IsEqual;
    suite.AllocateBlock = &AllocateBlock;
    suite.FreeBlock = &FreeBlock;
    suite.ReallocateBlock = &ReallocateBlock;
    suite.Undefined = &Undefined;
    return suite;
}

}  // namespace nq::host
