/*
 * Implements the same handle suite with the fault checks written out per function. Each function
 * looks up the current host and enters the call by name. On an injected fault, new and lock return
 * null and resize returns the code, while unlock, dispose and size ignore the fault and run.
 * Nothing here catches exceptions from Host::Current or the store.
 */
#include "HandleSuiteImpl.h"

#include <NqHost/Host.h>

namespace nq::host {

namespace {

PF_Handle NewHandle(A_HandleSize size) {
    Host& host = Host::Current();
    if (host.Calls().Enter("host_new_handle")) {
        return nullptr;
    }
    return host.Handles().New(size);
}

void* LockHandle(PF_Handle handle) {
    Host& host = Host::Current();
    if (host.Calls().Enter("host_lock_handle")) {
        return nullptr;
    }
    return host.Handles().Lock(handle);
}

void UnlockHandle(PF_Handle handle) {
    Host& host = Host::Current();
    // Enter's result is discarded, so this call is counted but cannot be faulted.
    host.Calls().Enter("host_unlock_handle");
    host.Handles().Unlock(handle);
}

void DisposeHandle(PF_Handle handle) {
    Host& host = Host::Current();
    host.Calls().Enter("host_dispose_handle");
    host.Handles().Dispose(handle);
}

A_HandleSize GetHandleSize(PF_Handle handle) {
    Host& host = Host::Current();
    host.Calls().Enter("host_get_handle_size");
    return host.Handles().GetSize(handle);
}

PF_Err ResizeHandle(A_HandleSize size, PF_Handle* handle) {
    Host& host = Host::Current();
    if (const auto fault = host.Calls().Enter("host_resize_handle")) {
        // The injected code becomes the PF_Err result and the handle is left untouched.
        return *fault;
    }
    return host.Handles().Resize(size, handle);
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
