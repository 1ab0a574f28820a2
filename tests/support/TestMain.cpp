// The main of every test program: GoogleTest and GoogleMock, with the
// validation policy's listener.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ValidationPolicy.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdint>
#include <cstdio>
#endif

// Test programs that link the framework without a plug-in of their own still
// reach code that names the plug-in (the Vulkan application name, the
// settings folder); they get this name. A program that defines its own
// GetPluginName (a test plug-in, the effect) overrides it, this definition
// being weak. It sits beside main so that it is always linked in.
const char* GetPluginName();
__attribute__((weak)) const char* GetPluginName() {
    return "Mirvo Test";
}

#ifdef _WIN32
namespace {

// A fault no code handles ends the program at once with a failure that names
// the exception, where it happened and on which thread. Left to Wine, it
// would start its debugger, whose crash dialog waits on the display for ever
// (and without the dialog, the debugger ends the program with status 0). The
// text is written without the C runtime's streams or heap, which the fault
// may have left broken.
LONG WINAPI EndOnUnhandledException(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    char module[MAX_PATH] = "unknown module";
    HMODULE handle = nullptr;
    uintptr_t base = 0;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(record->ExceptionAddress), &handle) &&
        GetModuleFileNameA(handle, module, sizeof module) != 0) {
        base = reinterpret_cast<uintptr_t>(handle);
    }
    char text[MAX_PATH + 160];
    const int length = std::snprintf(
        text, sizeof text, "Unhandled exception 0x%08lx at %p (%s+0x%llx) on thread %lu\n",
        static_cast<unsigned long>(record->ExceptionCode), record->ExceptionAddress, module,
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record->ExceptionAddress) - base),
        GetCurrentThreadId());
    DWORD written = 0;
    if (length > 0) {
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
    }
    TerminateProcess(GetCurrentProcess(), record->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    SetUnhandledExceptionFilter(&EndOnUnhandledException);
#endif
    ::testing::InitGoogleMock(&argc, argv);
    nq::test::InstallValidationPolicy();
    return RUN_ALL_TESTS();
}
