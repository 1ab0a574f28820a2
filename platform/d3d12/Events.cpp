// Event objects and waits of the Windows stand-in: a handle is an Event
// allocated here, closed by CloseHandle.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <windows.h>

namespace {

struct Event {
    std::mutex mutex;
    std::condition_variable changed;
    bool set = false;
    bool manualReset = false;
};

Event* ToEvent(HANDLE handle) { return static_cast<Event*>(handle); }

// Waits until the event is set or the time is up; consumes an auto-reset
// event's signal. Called with the lock held.
bool WaitLocked(Event& event, std::unique_lock<std::mutex>& lock, DWORD milliseconds) {
    const auto isSet = [&event] { return event.set; };
    if (milliseconds == INFINITE) {
        event.changed.wait(lock, isSet);
    } else if (!event.changed.wait_for(lock, std::chrono::milliseconds(milliseconds), isSet)) {
        return false;
    }
    if (!event.manualReset) {
        event.set = false;
    }
    return true;
}

}  // namespace

HANDLE CreateEventExA(SECURITY_ATTRIBUTES* /*attributes*/, LPCSTR name, DWORD flags, DWORD /*desiredAccess*/) {
    if (name != nullptr) {
        return nullptr;
    }
    auto* event = new Event;
    event->manualReset = (flags & CREATE_EVENT_MANUAL_RESET) != 0;
    event->set = (flags & CREATE_EVENT_INITIAL_SET) != 0;
    return event;
}

BOOL SetEvent(HANDLE handle) {
    Event* event = ToEvent(handle);
    if (!event) {
        return FALSE;
    }
    {
        std::lock_guard lock(event->mutex);
        event->set = true;
    }
    event->changed.notify_all();
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    Event* event = ToEvent(handle);
    if (!event) {
        return FALSE;
    }
    std::lock_guard lock(event->mutex);
    event->set = false;
    return TRUE;
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL /*alertable*/) {
    Event* event = ToEvent(handle);
    if (!event) {
        return WAIT_FAILED;
    }
    std::unique_lock lock(event->mutex);
    return WaitLocked(*event, lock, milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) { return WaitForSingleObjectEx(handle, milliseconds, FALSE); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || handles == nullptr) {
        return WAIT_FAILED;
    }
    if (count == 1) {
        return WaitForSingleObjectEx(handles[0], milliseconds, FALSE);
    }
    if (waitAll) {
        // Waiting for several events at once is not needed by the backend.
        return WAIT_FAILED;
    }
    // Any of several: poll in short steps.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        for (DWORD i = 0; i < count; ++i) {
            if (WaitForSingleObjectEx(handles[i], 0, FALSE) == WAIT_OBJECT_0) {
                return WAIT_OBJECT_0 + i;
            }
        }
        if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) {
            return WAIT_TIMEOUT;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

BOOL CloseHandle(HANDLE handle) {
    Event* event = ToEvent(handle);
    if (!event) {
        return FALSE;
    }
    delete event;
    return TRUE;
}

BOOL FreeLibrary(HMODULE /*module*/) { return FALSE; }
