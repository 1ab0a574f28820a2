/*
 * Builds the SPBasicSuite handed to plug-ins. Each function finds the current Host and enters a
 * named call of its call monitor, so tests can make it fail by name. Suite acquire and release go
 * to the host's suite registry; blocks come from malloc, with the host's live-block count kept in
 * step.
 */
#include "BasicSuiteImpl.h"

#include <NqHost/Host.h>

#include <cstdlib>
#include <cstring>

namespace nq::host {

namespace {

SPErr AcquireSuite(const char* name, int32_t version, const void** suite) {
    Host& host = Host::Current();
    // On a fault, *suite is cleared so a plug-in that tests the pointer sees no suite.
    if (const auto fault = host.Calls().Enter("AcquireSuite")) {
        if (suite != nullptr) {
            *suite = nullptr;
        }
        return *fault;
    }
    return host.Suites().Acquire(name, version, suite);
}

SPErr ReleaseSuite(const char* name, int32_t version) {
    Host& host = Host::Current();
    if (const auto fault = host.Calls().Enter("ReleaseSuite")) {
        // A failed release still gives the suite back: the fault is in the
        // result only, so that teardown checks stay meaningful.
        host.Suites().Release(name, version);
        return *fault;
    }
    return host.Suites().Release(name, version);
}

SPBoolean IsEqual(const char* token1, const char* token2) {
    // A null token never compares equal, not even to another null.
    return token1 != nullptr && token2 != nullptr && std::strcmp(token1, token2) == 0;
}

SPErr AllocateBlock(size_t size, void** block) {
    Host& host = Host::Current();
    // This check runs before the named call, so a null out pointer is rejected without reaching
    // any fault.
    if (block == nullptr) {
        return kSPBadParameterError;
    }
    *block = nullptr;
    if (const auto fault = host.Calls().Enter("AllocateBlock")) {
        return *fault;
    }
    *block = std::malloc(size == 0 ? 1 : size);
    if (*block == nullptr) {
        return kSPOutOfMemoryError;
    }
    host.AddLiveBlocks(1);
    return kSPNoError;
}

SPErr FreeBlock(void* block) {
    Host& host = Host::Current();
    // A fault here is ignored: the block is still freed and kSPNoError is returned. A null block
    // leaves the count unchanged.
    host.Calls().Enter("FreeBlock");
    if (block != nullptr) {
        std::free(block);
        host.AddLiveBlocks(-1);
    }
    return kSPNoError;
}

SPErr ReallocateBlock(void* block, size_t newSize, void** newBlock) {
    Host& host = Host::Current();
    if (newBlock == nullptr) {
        return kSPBadParameterError;
    }
    if (const auto fault = host.Calls().Enter("ReallocateBlock")) {
        *newBlock = nullptr;
        return *fault;
    }
    void* moved = std::realloc(block, newSize == 0 ? 1 : newSize);
    if (moved == nullptr) {
        *newBlock = nullptr;
        return kSPOutOfMemoryError;
    }
    // Only a null block makes realloc a new allocation. A resized block keeps its count, and a
    // failed resize leaves the old block allocated and counted.
    if (block == nullptr) {
        host.AddLiveBlocks(1);
    }
    *newBlock = moved;
    return kSPNoError;
}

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
