/*
 * Opens a target through a replaceable handler kept in a function-local static under one mutex.
 * With no handler set, the target goes to the system opener.
 */
#include <PluginBase/Misc/ShellOpen.h>

#include "ShellOpenSystem.h"

#include <mutex>
#include <utility>

namespace nq {

namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

ShellOpenHandler& Handler() {
    static ShellOpenHandler handler;
    return handler;
}

}  // namespace

ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler) {
    std::lock_guard lock(HandlerMutex());
    // The old handler is returned so the caller can restore it.
    ShellOpenHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void ShellOpen(std::string_view target) {
    ShellOpenHandler handler;
    {
        std::lock_guard lock(HandlerMutex());
        // The handler is copied and then called outside the lock, so a handler may call
        // SetShellOpenHandler without deadlock.
        handler = Handler();
    }
    const std::string text(target);
    if (handler) {
        handler(text);
    } else {
        detail::OpenWithSystem(text);
    }
}

}  // namespace nq
