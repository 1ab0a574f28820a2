#include <PluginBase/Misc/ShellOpen.h>

#include <mutex>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace nq {

namespace {

// Starts xdg-open with the target as its only argument, without a shell, so
// no character of the target is interpreted. The child is reaped in the
// background; its result is not checked.
void OpenWithSystem(const std::string& target) {
    // A target that looks like an option is made an explicit relative path.
    std::string argument = !target.empty() && target.front() == '-' ? "./" + target : target;
    std::vector<char*> argv{const_cast<char*>("xdg-open"), argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
        return;
    }
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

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
    ShellOpenHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void ShellOpen(std::string_view target) {
    ShellOpenHandler handler;
    {
        std::lock_guard lock(HandlerMutex());
        handler = Handler();
    }
    const std::string text(target);
    if (handler) {
        handler(text);
    } else {
        OpenWithSystem(text);
    }
}

}  // namespace nq
