#include <PluginBase/Misc/ShellOpen.h>

#include "../ShellOpenSystem.h"

#include <thread>
#include <utility>
#include <vector>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace nq {

std::vector<std::string> ShellOpenCommand(std::string_view target) {
    std::string argument(target);
    if (!argument.empty() && argument.front() == '-') {
        argument = "./" + argument;
    }
    return {"xdg-open", std::move(argument)};
}

namespace detail {

// Starts the opener without a shell, so no character of the target is
// interpreted. The child is reaped in the background; its result is not
// checked.
void OpenWithSystem(const std::string& target) {
    std::vector<std::string> command = ShellOpenCommand(target);
    std::vector<char*> argv;
    for (std::string& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return;
    }
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
}

}  // namespace detail

}  // namespace nq
