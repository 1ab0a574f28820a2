/*
 * Builds the PF handle suite as a table of C function pointers. Each entry forwards to the current
 * host's handle store through detail::SuiteCall, so every call is counted by name and anything
 * thrown becomes a default or error result instead of leaving the C function. On an injected
 * fault, allocation and lock return null, while unlock, dispose and size still run their body.
 * Resize returns the injected code, which is SuiteCall's default.
 */
#include "HandleSuiteImpl.h"

#include "SuiteCall.h"

#include <NqHost/Host.h>

namespace nq::host {

namespace {

// A faulted allocation or lock returns no memory; unlock, dispose and size
// have no way to fail, so they are counted and run whatever is injected.
constexpr auto kNoMemory = [](int32_t, Host&) { return nullptr; };

template <class Body>
auto CountedOnly(const char* name, Body&& body) {
    // The fault handler ignores the code and runs the same body, so a faulted call is counted but
    // behaves as if no fault had been set.
    return detail::SuiteCall(name, body, [&](int32_t, Host& host) { return body(host); });
}

PF_Handle NewHandle(A_HandleSize size) {
    return detail::SuiteCall("host_new_handle", [&](Host& host) { return host.Handles().New(size); }, kNoMemory);
}

void* LockHandle(PF_Handle handle) {
    return detail::SuiteCall("host_lock_handle", [&](Host& host) { return host.Handles().Lock(handle); },
                             kNoMemory);
}

void UnlockHandle(PF_Handle handle) {
    CountedOnly("host_unlock_handle", [&](Host& host) { host.Handles().Unlock(handle); });
}

void DisposeHandle(PF_Handle handle) {
    CountedOnly("host_dispose_handle", [&](Host& host) { host.Handles().Dispose(handle); });
}

A_HandleSize GetHandleSize(PF_Handle handle) {
    return CountedOnly("host_get_handle_size", [&](Host& host) { return host.Handles().GetSize(handle); });
}

PF_Err ResizeHandle(A_HandleSize size, PF_Handle* handle) {
    // No fault handler is given, so an injected fault comes back as the PF_Err result without
    // resizing.
    return detail::SuiteCall("host_resize_handle", [&](Host& host) { return host.Handles().Resize(size, handle); });
}

}  // namespace

PF_HandleSuite1 MakeHandleSuite() {
    PF_HandleSuite1 suite{};
    suite.host_new_handle = &NewHandle;
    suite.host_lock_handle = &LockHandle;
    suite.host_unlock_handle = &UnlockHandle;
    suite.host_dispose_handle = &DisposeHandle;
    suite.host_get_handle_size = &GetHandleSize;
    suite.host_resize_handle = &ResizeHandle;
    return suite;
}

}  // namespace nq::host
